#pragma once
// "Upload water orders to OVRA": sends the week that the opening orders
// window lists (day and night orders or flow rate orders) to the scheme's
// folder on the FTP server, reporting every step in its log.

#include "exchange/exchange_window.h"
#include "exchange/upload_format.h"

#include <QDateTime>

namespace fbsql {
class Query;
}
class QLineEdit;

class Tuploadf : public TExchangeForm {
    Q_OBJECT
public:
    explicit Tuploadf(QWidget *parent = nullptr);
    ~Tuploadf() override;

    // Set by the opening window before the window is shown.
    ovra::UploadKind UploadKind = ovra::UploadKind::DayNightOrders;
    // The opening window's list (rows in their listed order) and the text of
    // its week filter. The list is not owned.
    void SetSource(fbsql::Query *list, const QString &weekText);

    QLineEdit *WeekBox = nullptr;
    QLineEdit *SchemeBox = nullptr;
    QLineEdit *YearBox = nullptr;
    QPushButton *UploadBtn = nullptr;

    void FormShow() override;
    void UploadBtnClick();
    void HelpBtnClick();

    // The name of the last file uploaded (or attempted).
    QString LastFileName() const { return m_lastFileName; }

private:
    fbsql::Query *m_list = nullptr;
    QString m_weekText;
    QString m_lastFileName;
};

// The Upload button of an orders window: "Specify a week first." while the
// week filter is "*ALL*"; otherwise the upload window, modal, for that list.
void OpenUploadWindow(QWidget *parent, ovra::UploadKind kind, fbsql::Query &list,
                      const QString &weekText);
