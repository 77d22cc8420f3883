#pragma once
// "Upload water orders to OVRA": sends the week that the opening orders
// window lists (day and night orders or flow rate orders) to the scheme's
// folder on the FTP server, reporting every step in its log.

#include "exchange/exchange_window.h"
#include "exchange/order_upload.h"
#include "exchange/upload_format.h"

#include <QDateTime>

#include <optional>

class QLineEdit;

class Tuploadf : public TExchangeForm {
    Q_OBJECT
public:
    explicit Tuploadf(QWidget *parent = nullptr);
    ~Tuploadf() override;

    // Set by the opening window before the window is shown.
    ovra::UploadKind UploadKind = ovra::UploadKind::DayNightOrders;
    // The opening window's filters: the week and the rows the upload reads
    // for it when Upload is pressed.
    void SetFilter(const ovra::UploadFilter &filter);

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
    std::optional<ovra::UploadFilter> m_filter;
    QString m_lastFileName;
};

// The Upload button of an orders window: "Specify a week first." while the
// list shows every week; otherwise the upload window, modal, for its filters.
void OpenUploadWindow(QWidget *parent, ovra::UploadKind kind, const ovra::UploadFilter &filter);
