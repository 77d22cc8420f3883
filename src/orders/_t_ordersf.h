#pragma once
// "Water orders (Day & Night)": the day and night orders of the current
// scheme and water year, filtered by week, user, order type and water type,
// with capture, copy, delete, print, upload and download. While it is open
// it is the one orders window of the program: the upload reads its list and
// week filter, the import writes through its row buffer and WriteRecord, and
// the print preview keeps its paging here.

#include "order_rules/DayNightOrder.h"

#include "ui/browse.h"

#include "orders/_previewf.h"
#include "orders/orders_hooks.h"

#include <QPointer>
#include <functional>

namespace ovra {
class OrdersTable;
struct OrderListFilter;
}
class QAction;
class QComboBox;
class QLabel;
class QTabBar;
class Tcapt_ordersf;
class Tt_ordersf;

// The row buffer: the order that WriteRecord writes, the key that an update
// replaces, and the water year the list is read for.
struct OrderRowBuffer : ovra::DayNightOrder {
    int OLDSCHEME = 0;
    int OLDYR = 0;
    QString OLDUSERID;
    int OLDWEEKNO = 0;
    QString OLDORDERTYPE;
    QString OLDWATERTYPE;

    // Takes every written column of an order; the water year description
    // that the list is filtered by stays as it is.
    void SetOrder(const ovra::DayNightOrder &order);
    // The old key becomes the buffer's own key (an update in place).
    void SetOldKeyFromKey();
};

class Tt_ordersf : public TBrowseForm {
    Q_OBJECT
public:
    explicit Tt_ordersf(QWidget *parent = nullptr);
    ~Tt_ordersf() override;

    // The orders window that is open, or nullptr.
    static Tt_ordersf *OpenInstance();

    // Controls beyond the pattern's.
    QToolButton *ShowAllBtn = nullptr;
    QToolButton *UserBtn = nullptr;
    QToolButton *CopyBtn = nullptr;
    QToolButton *UploadBtn = nullptr;
    QToolButton *DownloadBtn = nullptr;
    QToolButton *WeekDemandBtn = nullptr;
    QToolButton *CanalWeekBtn = nullptr;
    QAction *Currentrecord1 = nullptr;
    QAction *Range1 = nullptr;
    QAction *Waterorders1 = nullptr;
    QAction *Upload1 = nullptr;
    QAction *Download1 = nullptr;
    QComboBox *WEEKNOBox = nullptr;
    QToolButton *WeekTimeTableBtn = nullptr;
    QComboBox *USERIDBox = nullptr;
    QComboBox *ORDERTYPEBox = nullptr;
    QLabel *StaticText1 = nullptr;
    QTabBar *TabControl1 = nullptr;

    OrderRowBuffer Buffer;
    OrderPaging Paging;

    // Handlers.
    void SortBoxChange(); // the refresh
    void InsertBtnClick() override;
    void EditBtnClick() override;
    void DeleteBtnClick() override; // the button only drops down its menu
    void PrintBtnClick() override;
    void HelpBtnClick() override; // the button only drops down its menu
    void Currentrecord1Click();
    void Range1Click();
    void CopyBtnClick();
    void ShowAllBtnClick();
    void UserBtnClick();
    void WeekTimeTableBtnClick();
    void UploadBtnClick();
    void DownloadBtnClick();
    void CanalWeekBtnClick(); // the week by canal of the week filter (or week 1)
    // A restricted order's dialog names its rates as ordered.
    void ShowRestriction(Tcapt_ordersf *d, const ovra::DayNightOrder &o);
    void WeekDemandBtnClick(); // the week demand of the week filter (or week 1)
    void Waterorders1Click();
    void Upload1Click();
    void Download1Click();

    // Window routines.
    void OpenList() override;
    void FillDialog(QDialog *dialog, ovra::WriteMode mode) override;
    void ReadDialog(QDialog *dialog) override;
    void WriteRecord(ovra::WriteMode mode) override;

    // Many writes in a row (the import of downloaded orders): while one
    // lives, WriteRecord keeps its insert and update statements prepared and
    // leaves the water used to the caller, who recalculates each user once.
    class BulkWrite {
    public:
        explicit BulkWrite(Tt_ordersf &window) : m_window(window) { m_window.m_bulk = true; }
        ~BulkWrite();
        BulkWrite(const BulkWrite &) = delete;
        BulkWrite &operator=(const BulkWrite &) = delete;

    private:
        Tt_ordersf &m_window;
    };

    // The flow-rate rule on the list's current row; warns when it fails.
    void CheckCurrentFlowRates();
    // The current row as an order (NULL slots stay NULL).
    ovra::DayNightOrder CurrentOrder() const;
    // Day titles of the flow rate columns for the scheme's start day.
    void SetDayTitles(bool weekStartsMonday);
    static QStringList DayTitles(bool weekStartsMonday);
    // Texts of the filters as the list reads them.
    QString WeekFilter() const;
    QString UserFilter() const;
    QString OrderTypeFilter() const;
    // The filters the list is read for (the upload's too).
    ovra::OrderListFilter ListFilter() const;

protected:
    std::unique_ptr<QDialog> CreateDialog() override;
    QStringList KeyFields() const override;
    std::vector<fbsql::Value> KeyValues() const override;
    void TakeOldKeyFromCurrentRow() override;
    void TakeKeyFromCurrentRow() override;
    std::optional<ovra::HistoryFilter> RowHistory(QString &title) override;
    QString HelpDocument() const override;
    bool CheckBeforeClosing(QDialog *dialog, std::function<void()> check) override;
    void FormShow() override;
    void FormClose() override;

private:
    std::vector<GridColumn> m_columns;
    // Filter texts of the last refresh that a filter change started.
    QString m_shownFilter;
    // The table's statements, kept prepared while a BulkWrite lives.
    bool m_bulk = false;
    std::unique_ptr<ovra::OrdersTable> m_kept;
    // The entry dialog's week box and texts, while its order is written: a
    // key the table already holds is refused there in the window's words.
    QPointer<QWidget> m_weekBox;
    QString m_orderTypeDescr;
    QString m_waterTypeDescr;

    void defineColumns();
    void buildToolBar();
    void buildFilterBar();
    void connectFilter(QComboBox *box);
    void filterChanged();
    QString filterSignature() const;
};

// Creates the orders window, shows it modally and frees it.
void OpenOrdersWindow(QWidget *parent);
