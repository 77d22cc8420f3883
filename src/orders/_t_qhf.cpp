/*
 * Runs the modal window that lists flow rate and hours water orders for one scheme and water year,
 * and starts their deletion, copying, printing and upload. FormShow fills the filter boxes from
 * State and does the first refresh. After that a changed box goes through FilterBoxChange, while
 * the tabs, the time table and Show all go straight to WEEKNOBoxChange. The list and its total are
 * both read through ListFilter, so they cover the same orders. m_row carries the scheme and year
 * for those reads and also the key of the row being worked on. FormClose hands the filters back to
 * State.
 */
#include "orders/_t_qhf.h"

#include "orders/_CapFromToWeekF.h"
#include "orders/_WeekRangeF.h"
#include "orders/_weeklookupf.h"
#include "core/State.h"
#include "ui/help.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "db/list_queries.h"
#include "db/flowrate_table.h"
#include "orders/dialog_support.h"
#include "orders/orders_hooks.h"
#include "orders/upper_case.h"
#include "ui/data_module.h"

#include "orders/_t_ordersf.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ovra;

namespace {
// One text serves as the week box entry, as the value WeekFilter and UploadBtnClick compare with,
// and as the entry ShowAllBtnClick looks up in the other boxes, so the lists must spell it exactly
// like this.
const QString kAll = QStringLiteral("*ALL*");
}

// Builds the widgets only; the boxes get their entries in FormShow. The signals are connected
// last, so adding the tabs, which already changes the current tab, starts no refresh on a
// half-built window.
Tt_qhf::Tt_qhf(QWidget *parent) : TBrowseForm(parent)
{
    setObjectName(QStringLiteral("t_qhf"));
    setWindowTitle(tr("Water orders (Flow rate & Hours)"));
    HideSort();

    // Toolbar: Insert, Edit, Delete, Print | Show all, Users, Copy, Upload | Help.
    DeleteMenu = new QMenu(this);
    Currentrecord1 = DeleteMenu->addAction(tr("Current record"));
    Currentrecord1->setObjectName(QStringLiteral("Currentrecord1"));
    Range1 = DeleteMenu->addAction(tr("Range"));
    Range1->setObjectName(QStringLiteral("Range1"));
    DeleteBtn->setMenu(DeleteMenu);
    // InstantPopup opens the menu on a press, so deleting starts from one of the two actions and
    // not from the button.
    DeleteBtn->setPopupMode(QToolButton::InstantPopup);
    AddToolSeparator();
    ShowAllBtn = AddToolButton(QStringLiteral("ShowAllBtn"), tr("Show all"),
                               style()->standardIcon(QStyle::SP_BrowserReload));
    ShowAllBtn->setToolTip(tr("Show all records"));
    UserBtn = AddToolButton(QStringLiteral("UserBtn"), tr("U&sers"),
                            style()->standardIcon(QStyle::SP_DirHomeIcon));
    CopyBtn = AddToolButton(QStringLiteral("CopyBtn"), tr("Copy"),
                            style()->standardIcon(QStyle::SP_FileDialogContentsView));
    UploadBtn = AddToolButton(QStringLiteral("UploadBtn"), tr("Upload"),
                              style()->standardIcon(QStyle::SP_ArrowUp));
    AddHistoryButton();
    HelpMenu = new QMenu(this);
    Waterorders1 = HelpMenu->addAction(tr("Water orders"));
    Waterorders1->setObjectName(QStringLiteral("Waterorders1"));
    Upload1 = HelpMenu->addAction(tr("Upload"));
    Upload1->setObjectName(QStringLiteral("Upload1"));
    HelpBtn->setMenu(HelpMenu);
    HelpBtn->setPopupMode(QToolButton::InstantPopup);

    // Filter panel: week with the time table button, user id, order type.
    QWidget *bar = FilterBar()->parentWidget();
    WEEKNOBox = new QComboBox(bar);
    WEEKNOBox->setObjectName(QStringLiteral("WEEKNOBox"));
    WEEKNOBox->setEditable(true);
    // With NoInsert a typed text filters the list but does not become a new entry of the box.
    WEEKNOBox->setInsertPolicy(QComboBox::NoInsert);
    WEEKNOBox->setMaxVisibleItems(20);
    WEEKNOBox->setMinimumContentsLength(5);
    AddFilter(tr("Week"), WEEKNOBox);
    WeekTimeTableBtn = new QToolButton(bar);
    WeekTimeTableBtn->setObjectName(QStringLiteral("WeekTimeTableBtn"));
    WeekTimeTableBtn->setToolTip(tr("Week time table"));
    WeekTimeTableBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    AddFilter(QString(), WeekTimeTableBtn);
    USERIDBox = new QComboBox(bar);
    USERIDBox->setObjectName(QStringLiteral("USERIDBox"));
    USERIDBox->setEditable(true);
    USERIDBox->setInsertPolicy(QComboBox::NoInsert);
    USERIDBox->setMaxVisibleItems(20);
    USERIDBox->setMinimumContentsLength(10);
    ForceUpperCase(USERIDBox);
    AddFilter(tr("&User id"), USERIDBox);
    ORDERTYPEBox = new QComboBox(bar);
    ORDERTYPEBox->setObjectName(QStringLiteral("ORDERTYPEBox"));
    ORDERTYPEBox->setMinimumContentsLength(10);
    AddFilter(tr("Order type"), ORDERTYPEBox);

    // Status line under the filters, then the water type tabs around the grid.
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setAlignment(Qt::AlignCenter);
    // Without the automatic fill the label would not paint the yellow Window colour set below.
    StaticText1->setAutoFillBackground(true);
    StaticText1->setContentsMargins(0, 3, 0, 3);
    QPalette yellow = StaticText1->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    StaticText1->setPalette(yellow);
    // The grid's place is remembered before it is taken out of the layout. If it stood at 2, the
    // status line goes in at 2 and the tab panel, which now holds the grid, at 3, with the stretch
    // that lets it take the spare height.
    const int gridAt = MainLayout()->indexOf(DBGrid1);
    MainLayout()->removeWidget(DBGrid1);
    auto *tabs = new QWidget(this);
    auto *tabsLayout = new QVBoxLayout(tabs);
    tabsLayout->setContentsMargins(4, 4, 4, 0);
    tabsLayout->setSpacing(0);
    TabControl1 = new QTabBar(tabs);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setExpanding(false);
    // The position of a tab is its meaning: ListFilter passes the index on as WaterTypeTab, so 0
    // is every water type and 1 to 3 are Quota, Extra and Flexy. Reordering the tabs changes what
    // they filter.
    for (const char *tab : {"*ALL*", "Quota", "Extra", "Flexy"})
        TabControl1->addTab(QLatin1String(tab));
    tabsLayout->addWidget(TabControl1);
    tabsLayout->addWidget(DBGrid1, 1);
    MainLayout()->insertWidget(gridAt, StaticText1);
    MainLayout()->insertWidget(gridAt + 1, tabs, 1);

    // The total volume of what is listed, at the bottom.
    auto *totals = new QWidget(this);
    auto *totalsRow = new QHBoxLayout(totals);
    totalsRow->setContentsMargins(8, 2, 8, 6);
    auto *totalLabel = new QLabel(tr("Total "), totals);
    TotalBox = new QLineEdit(totals);
    TotalBox->setObjectName(QStringLiteral("TotalBox"));
    TotalBox->setReadOnly(true);
    // The total is for display only, so the Tab key skips it.
    TotalBox->setFocusPolicy(Qt::NoFocus);
    TotalBox->setAlignment(Qt::AlignRight);
    TotalBox->setFixedWidth(160);
    totalLabel->setBuddy(TotalBox);
    totalsRow->addStretch();
    totalsRow->addWidget(totalLabel);
    totalsRow->addWidget(TotalBox);
    MainLayout()->addWidget(totals);

    // FormCreate: the grid columns.
    SetColumns(GridColumnsOf(ColumnsOf(ListKind::FlowRate), DBGrid1));
    SizeToScreen(0.95, 0.9);

    connect(Currentrecord1, &QAction::triggered, this, Guarded([this] { Currentrecord1Click(); }));
    connect(Range1, &QAction::triggered, this, Guarded([this] { Range1Click(); }));
    connect(CopyBtn, &QToolButton::clicked, this, Guarded([this] { CopyBtnClick(); }));
    connect(ShowAllBtn, &QToolButton::clicked, this, Guarded([this] { ShowAllBtnClick(); }));
    connect(UserBtn, &QToolButton::clicked, this, Guarded([this] { UserBtnClick(); }));
    connect(UploadBtn, &QToolButton::clicked, this, Guarded([this] { UploadBtnClick(); }));
    connect(WeekTimeTableBtn, &QToolButton::clicked, this,
            Guarded([this] { WeekTimeTableBtnClick(); }));
    connect(Waterorders1, &QAction::triggered, this, Guarded([this] { Waterorders1Click(); }));
    connect(Upload1, &QAction::triggered, this, Guarded([this] { Upload1Click(); }));
    // Every change of a filter box refreshes the list, picked or typed: typing
    // "9" lists week 9 at once.
    for (QComboBox *box : {WEEKNOBox, USERIDBox})
        connect(box, &QComboBox::currentTextChanged, this, Guarded([this] { FilterBoxChange(); }));
    // This box is not editable, so a change of index covers each way its value can change.
    connect(ORDERTYPEBox, &QComboBox::currentIndexChanged, this,
            Guarded([this] { FilterBoxChange(); }));
    // A tab change skips the week check and the comparison in FilterBoxChange and refreshes at
    // once.
    connect(TabControl1, &QTabBar::currentChanged, this, Guarded([this] { WEEKNOBoxChange(); }));
}

// ---------------------------------------------------------------- showing and closing

void Tt_qhf::FormShow()
{
    // Clearing and filling the boxes would otherwise fire a refresh per step, with filters only
    // partly set. The blockers last to the end of the method, so the call at the end does the one
    // refresh.
    const QSignalBlocker quietWeek(WEEKNOBox);
    const QSignalBlocker quietUser(USERIDBox);
    const QSignalBlocker quietType(ORDERTYPEBox);
    WEEKNOBox->clear();
    WEEKNOBox->addItem(kAll);
    for (int week = 1; week <= 53; ++week)
        WEEKNOBox->addItem(QString::number(week));

    // The scheme and year must be in m_row before the user list is read, because GetUsers is asked
    // for exactly these two.
    m_row.YR = Tdm::YearFromDescr(State.YearDescr);
    m_row.YRDESCR = State.YearDescr;
    m_row.SCHEME = State.SchemeId;

    USERIDBox->clear();
    USERIDBox->addItems(CommaTextToList(DataModule().GetUsers(m_row.SCHEME, m_row.YR, 1)));
    ORDERTYPEBox->clear();
    const QString orderTypes = DataModule().GetLookupStrItems(1, QStringLiteral("ORDERTYPES"));
    ORDERTYPEBox->addItems(CommaTextToList(orderTypes));

    // A default week that is none (stored by an older version) lists everything.
    SetBoxText(WEEKNOBox, orders::IsWeekFilter(State.DefWeek) ? State.DefWeek : kAll);
    SetBoxText(USERIDBox, State.DefUserId);
    // A stored order type the list no longer has shows everything.
    ORDERTYPEBox->setCurrentIndex(qMax(0, ORDERTYPEBox->findText(State.DefOrderType)));

    StaticText1->setText(State.SchemeName + QStringLiteral(": ") + State.YearDescr);
    WEEKNOBoxChange();
}

void Tt_qhf::FormClose()
{
    // The next orders window, and the settings file, start from these filters.
    State.DefWeek = orders::WeekFilterToKeep(WEEKNOBox, State.DefWeek);
    State.DefUserId = USERIDBox->currentText();
    State.DefOrderType = ORDERTYPEBox->currentText();
    // The query is closed before the model reloads, so the grid lets go of the rows that went with
    // it.
    List().close();
    Model().reload();
}

// ---------------------------------------------------------------- refresh

QString Tt_qhf::FilterSnapshot() const
{
    // The unit separator keeps neighbouring values apart: week 1 with user 23 and week 12 with
    // user 3 would both read 123 without it.
    return QStringList{WEEKNOBox->currentText(), USERIDBox->currentText(),
                       ORDERTYPEBox->currentText(), QString::number(TabControl1->currentIndex())}
        .join(QChar(0x1f));
}

// Two gates stand before the refresh: the week text must be acceptable, and the filters must
// differ from those last shown. A signal that leaves all four values as they were therefore costs
// no query.
void Tt_qhf::FilterBoxChange()
{
    // A week box being typed in waits for a week (or *ALL*).
    if (!orders::CheckWeekFilter(WEEKNOBox))
        return;
    if (FilterSnapshot() != m_filterShown)
        WEEKNOBoxChange();
}

// Refreshes without comparing, so callers such as Show all can re-read an unchanged filter. The
// snapshot is stored before the refresh, so later box signals with the same values are ignored by
// FilterBoxChange.
void Tt_qhf::WEEKNOBoxChange()
{
    m_filterShown = FilterSnapshot();
    Refresh();
}

// Gives 0 for all weeks and otherwise the number, so "9" becomes 9.
int Tt_qhf::WeekFilter() const
{
    const QString week = WEEKNOBox->currentText();
    return week == kAll ? 0 : fbsql::toInt(week);
}

// Week, user and order type travel as the texts shown in the boxes, the order type thus by its
// description, and the water type as a tab index.
OrderListFilter Tt_qhf::ListFilter() const
{
    OrderListFilter f;
    f.Week = WEEKNOBox->currentText();
    f.UserId = USERIDBox->currentText();
    f.OrderTypeDescr = ORDERTYPEBox->currentText();
    f.WaterTypeTab = TabControl1->currentIndex();
    return f;
}

// Opens the list and then its total. The week is converted first only for its failure: the result
// is dropped, but a bad text throws before the open query is touched.
void Tt_qhf::OpenList()
{
    // A week that is no number stops here, with the list as it was.
    WeekFilter();
    fbsql::Query &q = List();
    try {
        OpenOrderList(q, OrderList::FlowRate, m_row.SCHEME, m_row.YRDESCR, ListFilter());
        OpenTotal();
    } catch (...) {
        // This also runs when only the total fails; the error then goes on to the caller.
        Model().reload(); // the grid must not read rows that are gone
        throw;
    }
}

// The sum comes from a query of its own, so the list query stays open on its rows.
void Tt_qhf::OpenTotal()
{
    auto total = DataModule().NewQuery();
    m_row.TOTALVOL = FlowRateOrderTotal(*total, m_row.SCHEME, m_row.YRDESCR, ListFilter());
    TotalBox->setText(QString::number(m_row.TOTALVOL) + QStringLiteral(" m3"));
}

QStringList Tt_qhf::KeyFields() const
{
    return {QStringLiteral("USERID"), QStringLiteral("WEEKNO"), QStringLiteral("ORDERTYPE")};
}

// The values pair with KeyFields by position, so a change to one list needs the same change, in
// the same order, in the other.
std::vector<fbsql::Value> Tt_qhf::KeyValues() const
{
    return {fbsql::Value::text(m_row.USERID), fbsql::Value::int32(m_row.WEEKNO),
            fbsql::Value::text(m_row.ORDERTYPE)};
}

// Copies the row's stored key into the OLD fields and leaves the current key alone, so the two can
// differ once an order's key is edited. The list must stand on a row.
void Tt_qhf::TakeOldKeyFromCurrentRow()
{
    const fbsql::Query &row = List();
    m_row.OLDSCHEME = row.field(QStringLiteral("SCHEME")).asInt();
    m_row.OLDYR = row.field(QStringLiteral("YR")).asInt();
    m_row.OLDUSERID = row.field(QStringLiteral("USERID")).asString();
    m_row.OLDWEEKNO = row.field(QStringLiteral("WEEKNO")).asInt();
    m_row.OLDORDERTYPE = row.field(QStringLiteral("ORDERTYPE")).asString();
    m_row.OLDWATERTYPE = row.field(QStringLiteral("WATERTYPE")).asString();
}

// Overwrites the scheme and year in m_row with the row's own, but not YRDESCR, which the list is
// read by.
void Tt_qhf::TakeKeyFromCurrentRow()
{
    const fbsql::Query &row = List();
    m_row.SCHEME = row.field(QStringLiteral("SCHEME")).asInt();
    m_row.YR = row.field(QStringLiteral("YR")).asInt();
    m_row.USERID = row.field(QStringLiteral("USERID")).asString();
    m_row.WEEKNO = row.field(QStringLiteral("WEEKNO")).asInt();
    m_row.ORDERTYPE = row.field(QStringLiteral("ORDERTYPE")).asString();
    m_row.WATERTYPE = row.field(QStringLiteral("WATERTYPE")).asString();
}

std::optional<HistoryFilter> Tt_qhf::RowHistory(QString &title)
{
    // With no rows or no current row there is no order to show a history for, and the title stays
    // untouched.
    if (List().isEmpty() || CurrentRow() < 0)
        return std::nullopt;
    const fbsql::Query &row = List();
    HistoryFilter filter;
    filter.scheme = row.field(QStringLiteral("SCHEME")).asInt();
    filter.yr = row.field(QStringLiteral("YR")).asInt();
    filter.table = QStringLiteral("T_QH");
    filter.userId = row.field(QStringLiteral("USERID")).asString();
    filter.week = row.field(QStringLiteral("WEEKNO")).asInt();
    filter.orderType = row.field(QStringLiteral("ORDERTYPE")).asString();
    filter.waterType = row.field(QStringLiteral("WATERTYPE")).asString();
    // The last three texts go in through one arg call, so a percent sign with a digit inside a
    // description is not taken for a placeholder.
    title = tr("Flow rate order of %1, week %2 of %3, %4 %5")
                .arg(filter.userId)
                .arg(*filter.week)
                .arg(Tdm::YearToDescr(*filter.yr),
                     row.field(QStringLiteral("ORDERTYPEDESCR")).asString(),
                     row.field(QStringLiteral("WATERTYPEDESCR")).asString());
    return filter;
}

// ---------------------------------------------------------------- deleting and copying

void Tt_qhf::DeleteBtnClick()
{
    // The button only drops down "Current record" and "Range".
}

void Tt_qhf::Currentrecord1Click()
{
    if (!Messages().confirm(tr("Delete record?")))
        return;
    if (List().isEmpty())
        return; // nothing listed, nothing to delete
    // WriteRecord is given only the mode, so the key of the row to delete has to be in m_row
    // before the write starts.
    TakeKeyFromCurrentRow();
    WriteAndCommit([this] { WriteRecord(wmDelete); });
    Refresh();
}

void Tt_qhf::Range1Click()
{
    TWeekRangeF range(this);
    if (range.exec() != QDialog::Accepted)
        return;
    // The user is the one in the filter box, not that of the current row, and the question names
    // it before anything is deleted.
    const QString user = USERIDBox->currentText();
    const QString from = range.FromWeekBox->text();
    const QString to = range.ToWeekBox->text();
    if (!Messages().confirm(tr("Delete ") + user + tr(" water orders from week ") + from
                            + tr(" to ") + to + QStringLiteral("?")))
        return;
    // Every order type and water type of the user (or of all users) goes.
    const int toWeek = fbsql::toInt(to);
    // Both weeks become numbers before the write begins, so a text that is no number stops the
    // deletion before it touches the table.
    const int fromWeek = fbsql::toInt(from);
    WriteAndCommit([&] {
        FlowRateTable(DataModule())
            .DeleteRange(State.SchemeId, State.YearIndex, user, fromWeek, toWeek);
    });
    Refresh();
}

// Proposes copying the current row's week to the next one: on a row of week 12 the dialog opens
// with 12 and 13. With an empty list the source is left blank and the target is 1.
void Tt_qhf::CopyBtnClick()
{
    TCapFromToWeekF copy(this);
    if (List().isEmpty()) {
        copy.SetWeeks(QString(), QStringLiteral("1"));
    } else {
        const int week = List().field(QStringLiteral("WEEKNO")).asInt();
        copy.SetWeeks(QString::number(week), QString::number(week + 1));
    }
    if (copy.exec() != QDialog::Accepted)
        return;
    if (!Messages().confirm(tr("Any water orders for week ") + copy.ToText()
                            + tr(" will be overwritten?")))
        return;
    const int fromWeek = fbsql::toInt(copy.FromText());
    const int toWeek = fbsql::toInt(copy.ToText());
    // Every user's orders of the week, whatever the filters show.
    WriteAndCommit([&] {
        FlowRateTable(DataModule()).CopyWeek(State.SchemeId, State.YearIndex, fromWeek, toWeek);
    });
    Refresh();
}

// ---------------------------------------------------------------- the other buttons

void Tt_qhf::ShowAllBtnClick()
{
    SetBoxText(WEEKNOBox, kAll);
    SetBoxText(USERIDBox, kAll);
    {
        const QSignalBlocker quiet(ORDERTYPEBox);
        // findText gives -1 when the entry is absent, and qMax turns that into 0, the first entry,
        // instead of leaving the box with no selection.
        ORDERTYPEBox->setCurrentIndex(qMax(0, ORDERTYPEBox->findText(kAll)));
    }
    {
        const QSignalBlocker quiet(TabControl1);
        TabControl1->setCurrentIndex(0);
    }
    // Both blockers have ended with their blocks, and this one call refreshes for all four filters
    // together, even if none of them changed.
    WEEKNOBoxChange();
}

void Tt_qhf::WeekTimeTableBtnClick()
{
    bool isNumber = false;
    const int week = WEEKNOBox->currentText().toInt(&isNumber);
    // PickedWeek carries the week both ways: it is the start value for the picker and holds the
    // choice afterwards. A filter of "9" starts at 9, while *ALL* is no number and starts at 1.
    // Cancelling leaves the filter as it is.
    State.PickedWeek = isNumber ? week : 1;
    if (!PickWeek(this))
        return;
    SetBoxText(WEEKNOBox, QString::number(State.PickedWeek));
    WEEKNOBoxChange();
}

void Tt_qhf::UserBtnClick()
{
    // The users window is reached through a hook; while none is set, the button does nothing.
    if (OrdersHooks().UsersWindow)
        OrdersHooks().UsersWindow(this);
}

void Tt_qhf::UploadBtnClick()
{
    // An upload is for a definite week, so *ALL* is turned away before the hook is called.
    if (WEEKNOBox->currentText() == kAll) {
        Messages().information(tr("Specify a week first."));
        return;
    }
    if (OrdersHooks().FlowRateUpload)
        OrdersHooks().FlowRateUpload(*this);
}

void Tt_qhf::PrintReport()
{
    if (OrdersHooks().FlowRateListReport)
        OrdersHooks().FlowRateListReport(*this);
}

void Tt_qhf::HelpBtnClick()
{
    // The button only drops down its two documents.
}

QString Tt_qhf::HelpDocument() const
{
    return QLatin1String(HelpDoc::WaterOrdersQh);
}

void Tt_qhf::Waterorders1Click()
{
    ShowHelpDocument(QLatin1String(HelpDoc::WaterOrdersQh));
}

void Tt_qhf::Upload1Click()
{
    ShowHelpDocument(QLatin1String(HelpDoc::UploadWaterOrdersQh));
}

// The window lives on the stack: exec returns when it is closed, and it is destroyed right after.
void OpenFlowRateWindow(QWidget *parent)
{
    Tt_qhf window(parent);
    window.exec();
}
