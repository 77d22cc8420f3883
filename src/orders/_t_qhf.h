#pragma once
// "Water orders (Flow rate & Hours)": the flow rate orders of the current
// scheme and water year, filtered by week, user, order type and water type,
// with the total volume of what is listed. Orders are inserted and edited
// through the entry dialog, deleted one by one or by a range of weeks, and a
// week's orders are copied onto another week.

#include "ui/browse.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;

namespace ovra {
struct FlowRateOrder;
}
namespace ovra {
class FlowRateTable;
}
class Tt_qhf;
namespace ovra {
struct OrderListFilter;
}

class Tt_qhf : public TBrowseForm {
    Q_OBJECT
public:
    // The columns the write routine sends, the list's scheme and year, the
    // old key of an edit, and the total volume of the list.
    struct RowBuffer {
        int SCHEME = 0;
        int YR = 0;
        QString YRDESCR;
        QString USERID;
        int WEEKNO = 0;
        QString ORDERTYPE; // code
        QString WATERTYPE; // code
        int Q = 0;
        int H = 0;
        int OLDSCHEME = 0;
        int OLDYR = 0;
        QString OLDUSERID;
        int OLDWEEKNO = 0;
        QString OLDORDERTYPE;
        QString OLDWATERTYPE;
        qint64 TOTALVOL = 0;
    };

    explicit Tt_qhf(QWidget *parent = nullptr);

    QToolButton *ShowAllBtn = nullptr;
    QToolButton *UserBtn = nullptr;
    QToolButton *CopyBtn = nullptr;
    QToolButton *UploadBtn = nullptr;
    QMenu *DeleteMenu = nullptr;
    QAction *Currentrecord1 = nullptr;
    QAction *Range1 = nullptr;
    QMenu *HelpMenu = nullptr;
    QAction *Waterorders1 = nullptr;
    QAction *Upload1 = nullptr;
    QComboBox *WEEKNOBox = nullptr;
    QToolButton *WeekTimeTableBtn = nullptr;
    QComboBox *USERIDBox = nullptr;
    QComboBox *ORDERTYPEBox = nullptr;
    QLabel *StaticText1 = nullptr;
    QTabBar *TabControl1 = nullptr; // "*ALL*", "Quota", "Extra", "Flexy"
    QLineEdit *TotalBox = nullptr;

    RowBuffer &Row() { return m_row; }

    // Handlers.
    void WEEKNOBoxChange(); // the refresh, for every filter and the tabs
    void Currentrecord1Click();
    void Range1Click();
    void CopyBtnClick();
    void ShowAllBtnClick();
    void WeekTimeTableBtnClick();
    void UserBtnClick();
    void UploadBtnClick();
    void Waterorders1Click();
    void Upload1Click();
    void DeleteBtnClick() override; // only drops its menu down
    void HelpBtnClick() override;   // only drops its menu down

    // Window routines (the capture routines live with the entry dialog).
    void OpenList() override;
    void FillDialog(QDialog *dialog, ovra::WriteMode mode) override;
    void ReadDialog(QDialog *dialog) override;
    void WriteRecord(ovra::WriteMode mode) override;

    // The filters the list and its total are read for (the upload's too).
    ovra::OrderListFilter ListFilter() const;

protected:
    std::unique_ptr<QDialog> CreateDialog() override;
    QStringList KeyFields() const override;
    std::vector<fbsql::Value> KeyValues() const override;
    void TakeOldKeyFromCurrentRow() override;
    std::optional<EditedRow> RowEdited() const override;
    QString RowWords() const override;
    void TakeKeyFromCurrentRow() override;
    std::optional<ovra::HistoryFilter> RowHistory(QString &title) override;
    void PrintReport() override;
    QString HelpDocument() const override;
    void FormShow() override;
    void FormClose() override;

private:
    RowBuffer m_row;
    // The dialog's week box and descriptions, for a refusal in the clerk's words.
    QPointer<QWidget> m_weekBox;
    QString m_orderTypeDescr;
    QString m_waterTypeDescr;
    void writeFlowRate(ovra::FlowRateTable &table, ovra::WriteMode mode,
                       const ovra::FlowRateOrder &order);
    QString m_filterShown; // the filters of the last refresh
    QString FilterSnapshot() const;
    void FilterBoxChange(); // a box edited: refresh when the filters moved
    int WeekFilter() const; // the week text as a number; raises when it is none
    void OpenTotal();
};

// Opens the flow rate orders window modally and frees it afterwards.
void OpenFlowRateWindow(QWidget *parent);
