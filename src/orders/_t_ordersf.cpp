/*
 * Runs the window that lists day and night water orders and lets the user filter, capture, copy,
 * delete and print them. The filter boxes and water type tabs lead to SortBoxChange, which notes
 * the filters and refreshes the list that OpenList selects. Captured data passes through Buffer:
 * FillDialog loads the dialog, ReadDialog copies its boxes to Buffer and checks them, and
 * WriteRecord stores Buffer and has the water used recalculated. Updates and deletes find their
 * row by a key that must be in Buffer beforehand. State supplies the scheme, the year and the
 * default filters, and FormClose saves the filters back to it.
 */
#include "orders/_t_ordersf.h"

#include "orders/_CapFromToWeekF.h"
#include "orders/_WeekRangeF.h"
#include "orders/_capt_ordersf.h"
#include "orders/_weekdemandf.h"
#include "orders/_canalweekf.h"
#include "db/canals.h"
#include "orders/capture_checks.h"
#include "orders/dialog_support.h"
#include "orders/upper_case.h"
#include "ui/capture_checks.h"
#include "ui/data_module.h"

#include "core/State.h"
#include "ui/frozen_columns.h"
#include "ui/help.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "db/list_export.h"
#include "db/list_queries.h"
#include "db/orders_table.h"

#include "orders/_weeklookupf.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ovra;

using fbsql::Value;

namespace {

const QString All = QStringLiteral("*ALL*");

// The window built last, or nullptr. The constructor sets it and the destructor clears it;
// OpenInstance hands it out without ownership.
Tt_ordersf *g_open = nullptr;

// The order type's column and the first slot's, found by their fields.
int typeColumn()
{
    // Looked up once and kept for the life of the program, so the column order of this list must
    // not change while it runs.
    static const int column = ColumnIndex(ColumnsOf(ListKind::Orders),
                                          QStringLiteral("ORDERTYPEDESCR"));
    return column;
}

int firstSlotColumn()
{
    static const int column = ColumnIndex(ColumnsOf(ListKind::Orders),
                                          QString(SlotColumnNames[0].Q));
    return column;
}

// The "Type" cell keeps its order type colour on the selected row as well:
// the colour is painted over the grid's own drawing of the cell.
class OrderTypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QVariant fill = index.data(Qt::BackgroundRole);
        // Without a colour from the model the base drawing stands. With one, the fill covers the
        // base's text too, which is why the text is drawn again below.
        if (!fill.canConvert<QColor>())
            return;
        painter->save();
        painter->fillRect(option.rect, fill.value<QColor>());
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(2, 2, -1, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

// Slot cells are 40 and 20 pixels wide: their figures are drawn with the
// narrowest margins and, where they must, a smaller font, instead of being cut.
class SlotDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell(option);
        // Fills the copy with the cell's text, font and alignment; the text is taken out so that
        // the style draws all but the figures.
        initStyleOption(&cell, index);
        const QString text = cell.text;
        cell.text.clear(); // background, selection and focus only
        const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        const QRect room = option.rect.adjusted(2, 0, -2, 0);
        QFont font = cell.font;
        // Shrinks by half a point until the text fits or 6 points are reached. In a 40 pixel cell
        // the room is 36 pixels. A font sized in pixels reports -1 points, so it is left as it is.
        // Text still too wide at 6 points is clipped to the cell.
        while (QFontMetrics(font).horizontalAdvance(text) > room.width() && font.pointSizeF() > 6)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        const QPalette::ColorGroup group = cell.state & QStyle::State_Active ? QPalette::Active
                                                                             : QPalette::Inactive;
        painter->save();
        painter->setClipRect(option.rect);
        painter->setFont(font);
        painter->setPen(cell.palette.color(group, cell.state & QStyle::State_Selected
                                                      ? QPalette::HighlightedText
                                                      : QPalette::Text));
        painter->drawText(room, int(cell.displayAlignment), text);
        painter->restore();
    }
};

// Column titles that do not fit their section ("Wed N" over 40 pixels, "hrs"
// over 20) are drawn with the narrowest margins and, where they must, a
// smaller font, instead of being cut.
class FittingHeader : public QHeaderView {
public:
    explicit FittingHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // Uses the same test as paintSection: a title is drawn either by the base class or by
        // paintSection, not by both. If the two tests differed, a title could vanish or be drawn
        // twice.
        if (!fits(option->text, sectionSize(logicalIndex)))
            option->text.clear(); // drawn by paintSection
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        const QString title = titleOf(logicalIndex);
        // The base class has already drawn a title that fits; only the ones blanked in
        // initStyleOptionForIndex go on from here.
        if (title.isEmpty() || fits(title, rect.width()))
            return;
        const QRect room = rect.adjusted(1, 0, -1, 0);
        QFont font = painter->font();
        while (QFontMetrics(font).horizontalAdvance(title) > room.width() && font.pointSizeF() > 6)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        painter->save();
        painter->setFont(font);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->setClipRect(room);
        painter->drawText(room, Qt::AlignCenter, title);
        painter->restore();
    }

private:
    QString titleOf(int logicalIndex) const
    {
        // A header can be asked to paint before a model is set, and then has no titles.
        return model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    }
    bool fits(const QString &title, int width) const
    {
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        // The style's margin counts on both sides: with a margin of 4, a section of 40 pixels
        // takes a title of up to 32.
        return fontMetrics().horizontalAdvance(title) + 2 * margin <= width;
    }
};

} // namespace

// ---------------------------------------------------------------- row buffer

void OrderRowBuffer::SetOrder(const DayNightOrder &order)
{
    // Assigning the DayNightOrder part would overwrite the year's description, which OpenList
    // passes on to select the list, so it is carried across. What OrderRowBuffer adds to that
    // part, such as the old key, is not touched.
    const QString yrDescr = YRDESCR;
    static_cast<DayNightOrder &>(*this) = order;
    YRDESCR = yrDescr;
}

// Makes the present key the one an update searches by. WriteRecord finds the stored row by the OLD
// fields and writes the plain ones, so a key field can change in one update.
void OrderRowBuffer::SetOldKeyFromKey()
{
    OLDSCHEME = SCHEME;
    OLDYR = YR;
    OLDUSERID = USERID;
    OLDWEEKNO = WEEKNO;
    OLDORDERTYPE = ORDERTYPE;
    OLDWATERTYPE = WATERTYPE;
}

// ---------------------------------------------------------------- window

Tt_ordersf::Tt_ordersf(QWidget *parent) : TBrowseForm(parent)
{
    setObjectName(QStringLiteral("t_ordersf"));
    setWindowTitle(tr("Water orders (Day & Night)"));
    HideSort();
    buildToolBar();
    buildFilterBar();

    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setAutoFillBackground(true);
    StaticText1->setContentsMargins(0, 3, 0, 3);
    QPalette pal = StaticText1->palette();
    pal.setColor(QPalette::Window, Qt::yellow);
    pal.setColor(QPalette::WindowText, Qt::black);
    StaticText1->setPalette(pal);
    QFont status = StaticText1->font();
    status.setBold(true);
    StaticText1->setFont(status);
    MainLayout()->insertWidget(1, StaticText1);

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // The positions matter: ListFilter passes the index on as the water type filter, and
    // FillDialog maps 1, 2 and 3 to quota, extra and flexy. A new or moved tab must be matched
    // there.
    for (const QString &t : {All, QString(WaterType::QuotaDescr), QString(WaterType::ExtraDescr),
                             QString(WaterType::FlexyDescr)})
        TabControl1->addTab(t);
    TabControl1->setExpanding(false);
    TabControl1->setDrawBase(true);
    MainLayout()->insertWidget(MainLayout()->indexOf(DBGrid1), TabControl1);
    // Connected only after the tabs are added, because QTabBar reports a current tab as soon as it
    // gets its first one, and that would refresh a list that is not set up yet.
    connect(TabControl1, &QTabBar::currentChanged, this, Guarded([this] { SortBoxChange(); }));

    auto *header = new FittingHeader(DBGrid1);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(16);
    header->setStretchLastSection(true);
    DBGrid1->setHorizontalHeader(header);
    defineColumns();
    DBGrid1->setItemDelegateForColumn(typeColumn(), new OrderTypeDelegate(DBGrid1));
    // One delegate serves all slot columns. The view does not take ownership of it, so the grid is
    // made its parent.
    auto *slotCells = new SlotDelegate(DBGrid1);
    // Each slot has two neighbouring columns, its rate and its hours, hence 2 * SlotCount columns
    // counted from the first rate column.
    for (int c = firstSlotColumn(); c < firstSlotColumn() + 2 * SlotCount; ++c)
        DBGrid1->setItemDelegateForColumn(c, slotCells);
    // Week, user and type stay in sight while the slot columns scroll.
    new FrozenColumns(DBGrid1, typeColumn() + 1);
    // Colours only the type column, chosen by the text shown there. Any other type gets an empty
    // QVariant, and OrderTypeDelegate then leaves the cell to the normal drawing.
    Model().setBackground([this](int row, int column) -> QVariant {
        if (column != typeColumn())
            return QVariant();
        const QString type = Model().cellText(row, column);
        if (type == OrderType::OriginalDescr)
            return DBGrid1->palette().color(QPalette::Button);
        if (type == OrderType::AdditionalDescr || type == OrderType::CancelDescr)
            return Tcapt_ordersf::OrderTypeColor(type);
        return QVariant();
    });

    SizeToScreen(0.95, 0.90);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    g_open = this;
}

Tt_ordersf::~Tt_ordersf()
{
    // A window built later may have taken the pointer over; it must not be cleared for that one.
    if (g_open == this)
        g_open = nullptr;
}

Tt_ordersf *Tt_ordersf::OpenInstance()
{
    return g_open;
}

void Tt_ordersf::buildToolBar()
{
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
    DownloadBtn = AddToolButton(QStringLiteral("DownloadBtn"), tr("Download"),
                                style()->standardIcon(QStyle::SP_ArrowDown));
    WeekDemandBtn = AddToolButton(QStringLiteral("WeekDemandBtn"), tr("Week demand"),
                                  style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    WeekDemandBtn->setToolTip(tr("Flow rates and volumes of the week per half-day"));
    CanalWeekBtn = AddToolButton(QStringLiteral("CanalWeekBtn"), tr("Week by canal"),
                                 style()->standardIcon(QStyle::SP_FileDialogListView));
    CanalWeekBtn->setToolTip(tr("What the week asks of each canal, gate changes, restrictions"));
    AddHistoryButton();

    auto *deleteMenu = new QMenu(DeleteBtn);
    Currentrecord1 = deleteMenu->addAction(tr("Current record"));
    Currentrecord1->setObjectName(QStringLiteral("Currentrecord1"));
    Range1 = deleteMenu->addAction(tr("Range"));
    Range1->setObjectName(QStringLiteral("Range1"));
    DeleteBtn->setMenu(deleteMenu);
    // A click opens the menu at once and does not act as a button press, so the work hangs on the
    // menu's actions. The help button is set up the same way.
    DeleteBtn->setPopupMode(QToolButton::InstantPopup);

    auto *helpMenu = new QMenu(HelpBtn);
    Waterorders1 = helpMenu->addAction(tr("Water orders"));
    Waterorders1->setObjectName(QStringLiteral("Waterorders1"));
    Upload1 = helpMenu->addAction(tr("Upload"));
    Upload1->setObjectName(QStringLiteral("Upload1"));
    Download1 = helpMenu->addAction(tr("Download"));
    Download1->setObjectName(QStringLiteral("Download1"));
    HelpBtn->setMenu(helpMenu);
    HelpBtn->setPopupMode(QToolButton::InstantPopup);

    connect(ShowAllBtn, &QToolButton::clicked, this, Guarded([this] { ShowAllBtnClick(); }));
    connect(UserBtn, &QToolButton::clicked, this, Guarded([this] { UserBtnClick(); }));
    connect(CopyBtn, &QToolButton::clicked, this, Guarded([this] { CopyBtnClick(); }));
    connect(UploadBtn, &QToolButton::clicked, this, Guarded([this] { UploadBtnClick(); }));
    connect(DownloadBtn, &QToolButton::clicked, this, Guarded([this] { DownloadBtnClick(); }));
    connect(WeekDemandBtn, &QToolButton::clicked, this, Guarded([this] { WeekDemandBtnClick(); }));
    connect(CanalWeekBtn, &QToolButton::clicked, this, Guarded([this] { CanalWeekBtnClick(); }));
    connect(Currentrecord1, &QAction::triggered, this, Guarded([this] { Currentrecord1Click(); }));
    connect(Range1, &QAction::triggered, this, Guarded([this] { Range1Click(); }));
    connect(Waterorders1, &QAction::triggered, this, Guarded([this] { Waterorders1Click(); }));
    connect(Upload1, &QAction::triggered, this, Guarded([this] { Upload1Click(); }));
    connect(Download1, &QAction::triggered, this, Guarded([this] { Download1Click(); }));
}

void Tt_ordersf::buildFilterBar()
{
    QWidget *bar = FilterBar()->parentWidget();
    const auto combo = [&](const char *name, bool editable, int chars) {
        auto *box = new QComboBox(bar);
        box->setObjectName(QLatin1String(name));
        box->setEditable(editable);
        if (editable)
            box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(chars);
        box->setMaxVisibleItems(25);
        return box;
    };
    WEEKNOBox = combo("WEEKNOBox", true, 6);
    WeekTimeTableBtn = new QToolButton(bar);
    WeekTimeTableBtn->setObjectName(QStringLiteral("WeekTimeTableBtn"));
    WeekTimeTableBtn->setToolTip(tr("Week time table"));
    WeekTimeTableBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    WeekTimeTableBtn->setAutoRaise(true);
    USERIDBox = combo("USERIDBox", true, 10);
    ForceUpperCase(USERIDBox);
    ORDERTYPEBox = combo("ORDERTYPEBox", false, 10);

    AddFilter(tr("Week"), WEEKNOBox);
    AddFilter(QString(), WeekTimeTableBtn);
    AddFilter(tr("&User id"), USERIDBox);
    AddFilter(tr("Order type"), ORDERTYPEBox);

    // The connections come after all the boxes are built, because filterChanged reads every one of
    // them.
    connectFilter(WEEKNOBox);
    connectFilter(USERIDBox);
    connectFilter(ORDERTYPEBox);
    connect(WeekTimeTableBtn, &QToolButton::clicked, this,
            Guarded([this] { WeekTimeTableBtnClick(); }));
}

// Every change of a filter box refreshes the list, picked or typed: typing
// "9" lists week 9 at once.
void Tt_ordersf::connectFilter(QComboBox *box)
{
    connect(box, &QComboBox::currentTextChanged, this, Guarded([this] { filterChanged(); }));
}

// Joins the three box texts and the tab index into one string to compare with the list on show.
// The line breaks keep the parts apart: week 1 with user 23 must differ from week 12 with user 3.
QString Tt_ordersf::filterSignature() const
{
    return WEEKNOBox->currentText() + QLatin1Char('\n') + USERIDBox->currentText()
           + QLatin1Char('\n') + ORDERTYPEBox->currentText() + QLatin1Char('\n')
           + QString::number(TabControl1->currentIndex());
}

void Tt_ordersf::filterChanged()
{
    // A week box being typed in waits for a week (or *ALL*).
    if (!orders::CheckWeekFilter(WEEKNOBox))
        return;
    // The text can change and come back without a refresh in between, for instance from 9 to
    // something that is no week and back to 9. The list then already shows week 9 and need not be
    // read again.
    if (filterSignature() != m_shownFilter)
        SortBoxChange();
}

QStringList Tt_ordersf::DayTitles(bool weekStartsMonday)
{
    return HalfDayTitles(weekStartsMonday);
}

void Tt_ordersf::defineColumns()
{
    m_columns = GridColumnsOf(ColumnsOf(ListKind::Orders), DBGrid1);
    SetColumns(m_columns);
}

// Only the titles depend on the first day of the week. They are matched by position, so ColumnsOf
// must give the same columns in the same order for both settings.
void Tt_ordersf::SetDayTitles(bool weekStartsMonday)
{
    const ListColumns titled = ColumnsOf(ListKind::Orders, weekStartsMonday);
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].title = titled[i].title;
    Model().setColumns(m_columns);
    // The widths are set again after the columns are replaced, so each column ends at its defined
    // width whatever the header did meanwhile. A width the user dragged is lost here.
    for (size_t i = 0; i < m_columns.size(); ++i)
        DBGrid1->setColumnWidth(int(i), m_columns[i].width);
}

// ---------------------------------------------------------------- show and close

void Tt_ordersf::FormShow()
{
    {
        // Filling the boxes changes their text many times. With the signals blocked to the end of
        // this block none of that reaches filterChanged, and the list is read once, by the
        // SortBoxChange at the end.
        const QSignalBlocker weeks(WEEKNOBox);
        const QSignalBlocker users(USERIDBox);
        const QSignalBlocker types(ORDERTYPEBox);
        QStringList weekItems{All};
        for (int w = 1; w <= 53; ++w)
            weekItems << QString::number(w);
        WEEKNOBox->clear();
        WEEKNOBox->addItems(weekItems);

        // OpenList selects by the scheme and year in Buffer, not in State, so they must be set
        // before the first refresh.
        Buffer.SCHEME = State.SchemeId;
        Buffer.YR = State.YearIndex;
        Buffer.YRDESCR = State.YearDescr;

        USERIDBox->clear();
        USERIDBox->addItems(CommaTextToList(DataModule().GetUsers(State.SchemeId, State.YearIndex,
                                                                  1)));
        ORDERTYPEBox->clear();
        ORDERTYPEBox->addItems(
            CommaTextToList(DataModule().GetLookupStrItems(1, QStringLiteral("ORDERTYPES"))));

        // A default week that is none (stored by an older version) lists everything.
        SetBoxText(WEEKNOBox, orders::IsWeekFilter(State.DefWeek) ? State.DefWeek : All);
        SetBoxText(USERIDBox, State.DefUserId);
        SetBoxText(ORDERTYPEBox, State.DefOrderType);
        // The order type box is a list: a stored default it does not hold means no filter.
        if (ORDERTYPEBox->currentIndex() < 0)
            ORDERTYPEBox->setCurrentIndex(0);
    }
    StaticText1->setText(State.SchemeName + QStringLiteral(": ") + State.YearDescr);
    SetDayTitles(DataModule().SchemeRec().STARTDAY != 0);
    SortBoxChange();
}

void Tt_ordersf::FormClose()
{
    // The week box can hold half-typed text, so the earlier default is passed along for
    // WeekFilterToKeep to choose from; the other two boxes are stored as they stand.
    State.DefWeek = orders::WeekFilterToKeep(WEEKNOBox, State.DefWeek);
    State.DefUserId = USERIDBox->currentText();
    State.DefOrderType = ORDERTYPEBox->currentText();
    // The list is closed first and the model reloaded after it, so the grid does not go on showing
    // rows of a closed list.
    List().close();
    Model().reload();
}

// ---------------------------------------------------------------- the list

QString Tt_ordersf::WeekFilter() const
{
    return WEEKNOBox->currentText();
}

QString Tt_ordersf::UserFilter() const
{
    return USERIDBox->currentText();
}

QString Tt_ordersf::OrderTypeFilter() const
{
    return ORDERTYPEBox->currentText();
}

// Every refresh after a filter change comes through here, and the signature is noted before the
// list is read. A filterChanged that follows with the same filters then does nothing.
void Tt_ordersf::SortBoxChange()
{
    m_shownFilter = filterSignature();
    Refresh();
}

OrderListFilter Tt_ordersf::ListFilter() const
{
    OrderListFilter f;
    f.Week = WeekFilter();
    f.UserId = UserFilter();
    f.OrderTypeDescr = OrderTypeFilter();
    f.WaterTypeTab = TabControl1->currentIndex();
    return f;
}

// Scheme and year come from Buffer, so code that changes them there also changes which orders the
// next refresh lists.
void Tt_ordersf::OpenList()
{
    OpenOrderList(List(), OrderList::DayNight, Buffer.SCHEME, Buffer.YRDESCR, ListFilter());
}

QStringList Tt_ordersf::KeyFields() const
{
    return {QStringLiteral("USERID"), QStringLiteral("WEEKNO"), QStringLiteral("ORDERTYPE")};
}

// The values must stay in the order of KeyFields, as each is paired with the field name at the
// same position.
std::vector<Value> Tt_ordersf::KeyValues() const
{
    return {Value::text(Buffer.USERID), Value::int32(Buffer.WEEKNO), Value::text(Buffer.ORDERTYPE)};
}

DayNightOrder Tt_ordersf::CurrentOrder() const
{
    // A closed or empty list gives a default order instead of an error, so callers that must have
    // a real row check the list themselves.
    if (!m_list->isOpen() || m_list->isEmpty())
        return DayNightOrder();
    return OrderRowReader(*m_list).current();
}

// Notes the key under which the row is stored now. WriteRecord uses it to find the order in an
// update, even if the user changes the week, user or type in the dialog.
void Tt_ordersf::TakeOldKeyFromCurrentRow()
{
    const DayNightOrder o = CurrentOrder();
    Buffer.OLDSCHEME = o.SCHEME;
    Buffer.OLDYR = o.YR;
    Buffer.OLDUSERID = o.USERID;
    Buffer.OLDWEEKNO = o.WEEKNO;
    Buffer.OLDORDERTYPE = o.ORDERTYPE;
    Buffer.OLDWATERTYPE = o.WATERTYPE;
}

// Sets the key that a delete works on, as WriteRecord builds it from these fields. The year's
// description in Buffer stays as it was.
void Tt_ordersf::TakeKeyFromCurrentRow()
{
    const DayNightOrder o = CurrentOrder();
    Buffer.SCHEME = o.SCHEME;
    Buffer.YR = o.YR;
    Buffer.USERID = o.USERID;
    Buffer.WEEKNO = o.WEEKNO;
    Buffer.ORDERTYPE = o.ORDERTYPE;
    Buffer.WATERTYPE = o.WATERTYPE;
}

// Returns no filter when there is no current row. Otherwise the filter carries the complete key of
// the order, and title is filled for the history window, for instance "Order of A12, week 9 of
// ..." followed by the order type and water type.
std::optional<HistoryFilter> Tt_ordersf::RowHistory(QString &title)
{
    if (List().isEmpty() || CurrentRow() < 0)
        return std::nullopt;
    const DayNightOrder o = CurrentOrder();
    HistoryFilter filter;
    filter.scheme = o.SCHEME;
    filter.yr = o.YR;
    filter.table = QStringLiteral("T_ORDERS");
    filter.userId = o.USERID;
    filter.week = o.WEEKNO;
    filter.orderType = o.ORDERTYPE;
    filter.waterType = o.WATERTYPE;
    filter.withDownloads = true;
    title = tr("Order of %1, week %2 of %3, %4 %5")
                .arg(o.USERID)
                .arg(o.WEEKNO)
                .arg(Tdm::YearToDescr(o.YR),
                     List().field(QStringLiteral("ORDERTYPEDESCR")).asString(),
                     List().field(QStringLiteral("WATERTYPEDESCR")).asString());
    return filter;
}

// ---------------------------------------------------------------- capture

void Tt_ordersf::CheckCurrentFlowRates()
{
    const FlowRateCheck check = CheckFlowRateChanges(CurrentOrder().flowRates());
    if (!check.Passed)
        Messages().information(FlowRateMessage(check));
}

void Tt_ordersf::InsertBtnClick()
{
    CaptureRecord(wmInsert);
    CheckCurrentFlowRates();
}

void Tt_ordersf::EditBtnClick()
{
    if (List().isEmpty())
        return;
    CaptureRecord(wmUpdate);
    CheckCurrentFlowRates();
}

std::unique_ptr<QDialog> Tt_ordersf::CreateDialog()
{
    return std::make_unique<Tcapt_ordersf>(this);
}

// The cast relies on CreateDialog, which makes only Tcapt_ordersf dialogs; FillDialog and
// ReadDialog rely on it too. The dialog takes over the check and runs it itself.
bool Tt_ordersf::CheckBeforeClosing(QDialog *dialog, std::function<void()> check)
{
    static_cast<Tcapt_ordersf *>(dialog)->setCheck(std::move(check));
    return true;
}

void Tt_ordersf::FillDialog(QDialog *dialog, WriteMode mode)
{
    auto *d = static_cast<Tcapt_ordersf *>(dialog);
    d->OkBtn->setText(mode == wmInsert ? tr("&Insert") : tr("&Update"));
    // The Note box shows all 35 characters it takes.
    d->NoteBox->setMinimumWidth(EditWidthFor(d->NoteBox, QString(35, QLatin1Char('n'))));

    // Starts at 1 because the first entry of a filter box stands for no filter, and an order needs
    // a real user and type.
    const auto itemsAfterAll = [](const QComboBox *box) {
        QStringList items;
        for (int i = 1; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    };
    const auto fill = [](QComboBox *box, const QStringList &items) {
        // Clearing the box would lose its preset text, so that is kept and put back after the new
        // items are in, with signals off to keep the dialog from reacting halfway.
        const QString designed = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        SetBoxText(box, designed);
    };
    fill(d->USERIDBox, itemsAfterAll(USERIDBox));
    fill(d->ORDERTYPEBox, itemsAfterAll(ORDERTYPEBox));
    fill(d->WaterTypeBox,
         CommaTextToList(DataModule().GetLookupStrItems(0, QStringLiteral("WATERTYPES"))));

    if (DataModule().SchemeRec().STARTDAY != 0)
        d->SetWeekStartsMonday(true);

    if (mode == wmInsert) {
        // A new order starts from the filters in use: with the list on week 9 and the tab on
        // quota, the dialog opens with week 9 and quota filled in. Filters set to *ALL* leave the
        // dialog's own preset.
        if (WeekFilter() != All)
            d->WEEKNOBox->setText(WeekFilter());
        if (UserFilter() != All)
            SetBoxText(d->USERIDBox, UserFilter());
        if (OrderTypeFilter() != All)
            SetBoxText(d->ORDERTYPEBox, OrderTypeFilter());
        switch (TabControl1->currentIndex()) {
        case 1:
            SetBoxText(d->WaterTypeBox, WaterType::QuotaDescr);
            break;
        case 2:
            SetBoxText(d->WaterTypeBox, WaterType::ExtraDescr);
            break;
        case 3:
            SetBoxText(d->WaterTypeBox, WaterType::FlexyDescr);
            break;
        default:
            break;
        }
        d->OPENTIMEBox->setText(DataModule().SchemeRec().OPENTIME);
    } else {
        const DayNightOrder o = CurrentOrder();
        SetBoxText(d->USERIDBox, o.USERID);
        d->WEEKNOBox->setText(QString::number(o.WEEKNO));
        SetBoxText(d->ORDERTYPEBox, o.ORDERTYPEDESCR);
        SetBoxText(d->WaterTypeBox, o.WATERTYPEDESCR);
        d->OPENTIMEBox->setText(o.OPENTIME);
        for (int k = 0; k < SlotCount; ++k) {
            const OrderSlot &s = o.Slots[size_t(k)];
            // A missing rate empties its box, while missing hours leave the dialog's preset in the
            // hours box.
            d->QBox[size_t(k)]->setText(s.Q ? QString::number(*s.Q) : QString());
            if (s.H)
                d->HBox[size_t(k)]->setText(QString::number(*s.H));
        }
        d->TOTALQBox->setText(QString::number(o.TOTALQ));
        d->TOTALHBox->setText(QString::number(o.TOTALH));
        d->NoteBox->setText(o.NOTE);
        // The boxes show totals worked out from the slots, not the stored ones.
        d->SOD1QBoxChange();
        // The user's use counts the stored total; the balance gives it back.
        d->SetEditedOrder(o.USERID, o.WATERTYPEDESCR, o.TOTALQ);
        ShowRestriction(d, o);
    }
    // Lets the dialog fetch another order of the same scheme and year. The descriptions are turned
    // into their stored ids first, because the key holds ids. The function captures nothing and
    // reads State when it is called.
    d->setRepeatSource([](const QString &userId, int week, const QString &orderTypeDescr,
                          const QString &waterTypeDescr) -> std::optional<DayNightOrder> {
        Tdm &data = DataModule();
        const OrderKey key{State.SchemeId,
                           State.YearIndex,
                           userId,
                           week,
                           data.GetLookupStrId(QStringLiteral("ORDERTYPES"), orderTypeDescr),
                           data.GetLookupStrId(QStringLiteral("WATERTYPES"), waterTypeDescr)};
        return OrdersTable(data).Find(key);
    });
    // Called by hand once the boxes are filled, so that the parts of the dialog that depend on the
    // order type and week match their final values.
    d->ORDERTYPEBoxChange();
    d->WEEKNOBoxChange();
    // From the moment the dialog opens, whatever the filters filled in.
    d->ShowBalance();
}

// Tells the user which half-days of this order a restriction has cut. With no cut slot the label
// is left alone.
void Tt_ordersf::ShowRestriction(Tcapt_ordersf *d, const DayNightOrder &o)
{
    const QList<RestrictedSlot> cut = RestrictedSlots(DataModule(), o.SCHEME, o.YR, o.USERID,
                                                      o.WEEKNO, o.ORDERTYPE, o.WATERTYPE);
    if (cut.isEmpty())
        return;
    const QStringList halfDays = HalfDayTitles(DataModule().SchemeRec().STARTDAY != 0);
    QStringList halves;
    QStringList ids;
    for (const RestrictedSlot &s : cut) {
        // Slots count from 1 and titles from 0. A slot cut from 120 to 80 reads "Wed N 120 to 80";
        // a slot number outside the titles gives an empty title, not a crash.
        halves
            << tr("%1 %2 to %3").arg(halfDays.value(s.slot - 1)).arg(s.ordered).arg(s.restricted);
        // Several slots can be cut by the same restriction; its number is listed once.
        if (!ids.contains(QString::number(s.restriction)))
            ids << QString::number(s.restriction);
    }
    d->RestrictedLbl->setText(tr("Restricted (restriction %1), as ordered and as cut in m3/h: %2")
                                  .arg(ids.join(QStringLiteral(", ")),
                                       halves.join(QStringLiteral(", "))));
    d->RestrictedLbl->show();
}

// Copies the dialog into Buffer for WriteRecord. Scheme and year come from State, not from the
// row, so an order is stored in the scheme and year now in use.
void Tt_ordersf::ReadDialog(QDialog *dialog)
{
    const auto *d = static_cast<const Tcapt_ordersf *>(dialog);
    Buffer.SCHEME = State.SchemeId;
    Buffer.YR = State.YearIndex;
    Buffer.USERID = d->USERIDBox->currentText();
    // Has to run before the conversions below. Its outcome is not returned, so bad input can stop
    // the method here only by an exception.
    d->checkNumbers(); // the week and every slot's figures are whole numbers in range
    Buffer.WEEKNO = fbsql::toInt(d->WEEKNOBox->text());
    Buffer.ORDERTYPE = DataModule().GetLookupStrId(QStringLiteral("ORDERTYPES"),
                                                   d->ORDERTYPEBox->currentText());
    Buffer.WATERTYPE = DataModule().GetLookupStrId(QStringLiteral("WATERTYPES"),
                                                   d->WaterTypeBox->currentText());
    Buffer.OPENTIME = d->OPENTIMEBox->text().trimmed();
    for (int k = 0; k < SlotCount; ++k) {
        OrderSlot &s = Buffer.Slots[size_t(k)];
        const QString q = d->QBox[size_t(k)]->text().trimmed();
        // An empty rate means no order for that half-day, so its hours are dropped even if some
        // were typed. With a rate of 120 and an empty hours box the slot becomes 120 and 0.
        if (q.isEmpty()) {
            s.Q.reset();
            s.H.reset();
            continue;
        }
        s.Q = ParseWholeNumber(q).value_or(0);
        s.H = ParseWholeNumber(d->HBox[size_t(k)]->text().trimmed()).value_or(0);
    }
    Buffer.TOTALQ = ParseWholeNumber(d->TOTALQBox->text()).value_or(0);
    Buffer.TOTALH = ParseWholeNumber(d->TOTALHBox->text()).value_or(0);
    Buffer.NOTE = d->NoteBox->text();
    // Kept for WriteRecord, which needs the box to point at and the descriptions for its message
    // when the order already exists. The box belongs to the dialog.
    m_weekBox = d->WEEKNOBox;
    m_orderTypeDescr = d->ORDERTYPEBox->currentText();
    m_waterTypeDescr = d->WaterTypeBox->currentText();
    // Comes last because OrderRangeError reads the finished Buffer.
    CheckCapturedOrder(Buffer.USERID, d->ORDERTYPEBox->currentText(), Buffer.ORDERTYPE,
                       d->WaterTypeBox->currentText(), Buffer.WATERTYPE, OrderRangeError(Buffer));
}

// Ends the bulk run when the object goes out of scope, also when an exception leaves it, and frees
// the table kept for the run.
Tt_ordersf::BulkWrite::~BulkWrite()
{
    m_window.m_bulk = false;
    m_window.m_kept.reset();
}

// Stores, changes or deletes the order in Buffer. Outside a bulk run each call uses its own
// OrdersTable; within one, the first call creates the table and the later ones use it again.
void Tt_ordersf::WriteRecord(WriteMode mode)
{
    std::unique_ptr<OrdersTable> fresh;
    if (!m_bulk || !m_kept)
        fresh = std::make_unique<OrdersTable>(DataModule());
    OrdersTable &table = m_bulk && m_kept ? *m_kept : *fresh;
    // The table reference stays good after this move: only ownership passes to m_kept, and the
    // object itself stays where it is. On the second bulk write fresh is empty and the reference
    // is to m_kept directly.
    if (m_bulk && !m_kept)
        m_kept = std::move(fresh);
    const OrderKey oldKey{Buffer.OLDSCHEME, Buffer.OLDYR,        Buffer.OLDUSERID,
                          Buffer.OLDWEEKNO, Buffer.OLDORDERTYPE, Buffer.OLDWATERTYPE};
    try {
        switch (mode) {
        case wmInsert:
            table.Insert(Buffer);
            break;
        case wmUpdate:
            // No row with the old key means nothing was changed, so it is raised as an error
            // instead of passing for a stored order. The handler below passes it on, as it is no
            // duplicate key.
            if (!table.Update(oldKey, Buffer))
                throw fbsql::DatabaseError(tr("The order was not found; it may have been "
                                              "deleted on another computer."));
            break;
        case wmDelete:
            table.Delete(OrderKey::of(Buffer));
            break;
        }
    } catch (const fbsql::DatabaseError &e) {
        // Only a duplicate key on insert or update becomes a message at the week box, and only if
        // ReadDialog has noted that box. Everything else is thrown on unchanged.
        if (mode == wmDelete || !IsDuplicateKey(e) || !m_weekBox)
            throw;
        throw InputError(m_weekBox,
                         DuplicateOrderMessage(Buffer.USERID, m_orderTypeDescr, m_waterTypeDescr,
                                               Buffer.WEEKNO, Buffer.YRDESCR, tr("order")));
    }

    if (m_bulk)
        return; // the caller recalculates the water used
    // Runs after the write, so the new total includes this order or no longer includes the deleted
    // one.
    DataModule().UpdateWaterUsed(Buffer.SCHEME, Buffer.YR, Buffer.USERID);
    // An order moved to another user no longer counts for the user it came from.
    if (mode == wmUpdate
        && (Buffer.OLDUSERID != Buffer.USERID || Buffer.OLDSCHEME != Buffer.SCHEME
            || Buffer.OLDYR != Buffer.YR))
        DataModule().UpdateWaterUsed(Buffer.OLDSCHEME, Buffer.OLDYR, Buffer.OLDUSERID);
}

// ---------------------------------------------------------------- delete and copy

void Tt_ordersf::DeleteBtnClick()
{
    // The button only drops down its menu.
}

void Tt_ordersf::Currentrecord1Click()
{
    if (!Messages().confirm(tr("Delete record?")))
        return;
    if (!List().isOpen() || List().isEmpty())
        return; // nothing to delete
    // WriteRecord deletes by the key in Buffer, which may still be that of an earlier capture, so
    // the current row's key must be taken first.
    TakeKeyFromCurrentRow();
    WriteAndCommit([this] { WriteRecord(wmDelete); });
    SortBoxChange();
}

void Tt_ordersf::Range1Click()
{
    TWeekRangeF range(this);
    if (range.exec() != QDialog::Accepted)
        return;
    const QString from = range.FromWeekBox->text();
    const QString to = range.ToWeekBox->text();
    // With the user filter on *ALL* the question reads "Delete *ALL* water orders from week 3 to
    // 5?", and the orders of every user are meant.
    if (!Messages().confirm(tr("Delete ") + UserFilter() + tr(" water orders from week ") + from
                            + tr(" to ") + to + QStringLiteral("?")))
        return;
    const int toWeek = fbsql::toInt(to);
    const int fromWeek = fbsql::toInt(from);
    HourglassCursor hourglass;
    WriteAndCommit([&] {
        // Only the user filter and the two weeks limit the delete; the order type box and the
        // water type tab play no part. The water used is recalculated for the whole scheme and
        // year in the same write, as many users may be affected.
        DataModule().DeleteOrders(State.SchemeId, State.YearIndex, UserFilter(), fromWeek, toWeek);
        DataModule().UpdateWaterUsedAll(State.SchemeId, State.YearIndex);
    });
    SortBoxChange();
}

void Tt_ordersf::CopyBtnClick()
{
    TCapFromToWeekF copy(this);
    const bool empty = !List().isOpen() || List().isEmpty();
    const int week = empty ? 0 : List().field(QStringLiteral("WEEKNO")).asInt();
    // Proposes copying the current row's week to the next one: week 9 gives 9 and 10. With no row
    // the source is left empty and the target is 1.
    copy.SetWeeks(empty ? QString() : QString::number(week), QString::number(week + 1));
    if (copy.exec() != QDialog::Accepted)
        return;
    if (!Messages().confirm(tr("Any water orders for week ") + copy.ToText()
                            + tr(" will be overwritten?")))
        return;
    const int fromWeek = fbsql::toInt(copy.FromText());
    const int toWeek = fbsql::toInt(copy.ToText());
    HourglassCursor hourglass;
    WriteAndCommit([&] {
        // Copies by scheme, year and weeks alone, so none of the window's filters narrow it.
        OrdersTable(DataModule()).CopyWeek(State.SchemeId, State.YearIndex, fromWeek, toWeek);
        DataModule().UpdateWaterUsedAll(State.SchemeId, State.YearIndex);
    });
    SortBoxChange();
}

// ---------------------------------------------------------------- other buttons

void Tt_ordersf::ShowAllBtnClick()
{
    {
        const QSignalBlocker weeks(WEEKNOBox);
        const QSignalBlocker users(USERIDBox);
        const QSignalBlocker types(ORDERTYPEBox);
        // The tab bar calls SortBoxChange directly, so it is blocked along with the boxes; the
        // four resets then cost a single refresh.
        const QSignalBlocker tabs(TabControl1);
        SetBoxText(WEEKNOBox, All);
        SetBoxText(USERIDBox, All);
        SetBoxText(ORDERTYPEBox, All);
        TabControl1->setCurrentIndex(0);
    }
    SortBoxChange();
}

void Tt_ordersf::UserBtnClick()
{
    if (OrdersHooks().UsersWindow)
        OrdersHooks().UsersWindow(this);
}

void Tt_ordersf::WeekTimeTableBtnClick()
{
    // State.PickedWeek carries the week both ways: the picker starts from it and leaves its choice
    // in it. A filter that is no number, such as *ALL*, starts at week 1.
    State.PickedWeek = ParseWholeNumber(WeekFilter()).value_or(1);
    if (!OrdersHooks().WeekPicker || !OrdersHooks().WeekPicker(this))
        return;
    SetBoxText(WEEKNOBox, QString::number(State.PickedWeek));
    // Setting the box to the week it already holds sends no signal, so the refresh is asked for
    // here as well.
    SortBoxChange();
}

void Tt_ordersf::UploadBtnClick()
{
    // An upload is for one week, so it is refused before the hook is called while the filter is
    // *ALL*.
    if (WeekFilter() == All) {
        Messages().information(tr("Specify a week first."));
        return;
    }
    if (OrdersHooks().Upload)
        OrdersHooks().Upload(*this);
}

void Tt_ordersf::DownloadBtnClick()
{
    if (!OrdersHooks().Download)
        return;
    OrdersHooks().Download(*this);
    // The download may have changed the stored orders, so the list is read again although the
    // filters are the same.
    SortBoxChange();
}

void Tt_ordersf::CanalWeekBtnClick()
{
    OpenCanalWeekWindow(this, ParseWholeNumber(WeekFilter()).value_or(1));
    Refresh(); // a restriction changes the week's rates
}

void Tt_ordersf::WeekDemandBtnClick()
{
    OpenWeekDemandWindow(this, ParseWholeNumber(WeekFilter()).value_or(1));
}

void Tt_ordersf::PrintBtnClick()
{
    const int orders = List().isOpen() ? List().rowCount() : 0;
    Paging.CurrentPage = 1;
    Paging.OrdersPerPage = 12;
    // Rounds up to whole pages: 24 orders give 35 / 12 = 2 and 25 give 36 / 12 = 3. No orders give
    // 11 / 12 = 0, which qMax turns into one page.
    Paging.PageCount = qMax(1, (orders + Paging.OrdersPerPage - 1) / Paging.OrdersPerPage);
    if (OrdersHooks().Print)
        OrdersHooks().Print(*this);
}

void Tt_ordersf::HelpBtnClick()
{
    // The button only drops down its menu.
}

QString Tt_ordersf::HelpDocument() const
{
    return QLatin1String(HelpDoc::WaterOrders);
}

void Tt_ordersf::Waterorders1Click()
{
    ShowHelpDocument(QLatin1String(HelpDoc::WaterOrders));
}

void Tt_ordersf::Upload1Click()
{
    ShowHelpDocument(QLatin1String(HelpDoc::UploadWaterOrders));
}

void Tt_ordersf::Download1Click()
{
    ShowHelpDocument(QLatin1String(HelpDoc::DownloadWaterOrders));
}

// Modal: returns when the window closes. The window lives on the stack, so OpenInstance must not
// be kept beyond that.
void OpenOrdersWindow(QWidget *parent)
{
    Tt_ordersf window(parent);
    window.exec();
}
