/*
 * Shows the water users of a scheme and water year in a sortable list with a row of sums under it,
 * and lets the clerk edit, copy, set quotas for and print them. FormShow puts the scheme and year
 * into two read-only boxes; OpenList reads those texts back as the filter for two queries, the
 * list and its totals, so the boxes must be filled before the list is opened. Edits pass through
 * the row buffer m_row: ReadDialog fills it, WriteRecord stores it and then brings the water used
 * up to date. Statements, the list report and the time calculation go through hooks, which are
 * skipped when unset.
 */
#include "masterdata/_t_usersf.h"

#include "masterdata/_CapFromToYearF.h"
#include "masterdata/_allocchartf.h"
#include "masterdata/_capquotaf.h"
#include "masterdata/_capt_usersf.h"
#include "masterdata/masterdata_hooks.h"
#include "ui/data_module.h"

#include "core/State.h"
#include "core/formats.h"
#include "db/orders_table.h"
#include "ui/capture_checks.h"
#include "ui/help.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "db/canals.h"
#include "db/list_queries.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace ovra;

using fbsql::Value;

namespace {

// The scheme text that stands for all schemes together. CopyBtnClick compares the scheme box with
// it and refuses, since a copy needs one scheme.
const QString kAll = QStringLiteral("*ALL*");
// Whole cubic metres, halves to even.
qint64 wholeVolume(double v)
{
    // nearbyint follows the current rounding mode, which by default goes to the nearest whole
    // number with halves to even: 2.5 gives 2, 3.5 gives 4 and 2.6 gives 3.
    return qint64(std::nearbyint(v));
}

// Makes a box for a text the clerk can see but not change: it is read-only, and Tab and mouse
// clicks pass it by because it takes no focus. The parent owns it, so callers keep a plain pointer
// and do not delete it.
QLineEdit *infoBox(QWidget *parent, const char *name, int width)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFixedWidth(width);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));
    box->setPalette(pal);
    return box;
}

} // namespace

// The order of the steps matters: the list gets its columns first because the totals grid follows
// them one for one, and the buttons are connected last, when the buttons and menu actions exist.
// Neither query is opened here; that starts in FormShow.
Tt_usersf::Tt_usersf(QWidget *parent)
    : TBrowseForm(parent),
      m_totals(DataModule().NewQuery()),
      m_totalsModel(std::make_unique<ListModel>())
{
    // FormCreate
    setObjectName(QStringLiteral("t_usersf"));
    setWindowTitle(tr("Users"));
    SetColumns(GridColumnsOf(ColumnsOf(ListKind::Users), DBGrid1));
    // Every title readable in full.
    const QFontMetrics header(DBGrid1->horizontalHeader()->font());
    for (int c = 0; c < Model().columnCount(); ++c) {
        const int title = header.horizontalAdvance(Model().columns()[size_t(c)].title) + 16;
        // Columns are widened here, not narrowed: a title 90 pixels wide needs 106 with its
        // margin, so a column of 70 grows to 106 while one of 120 stays as it is.
        DBGrid1->setColumnWidth(c, qMax(DBGrid1->columnWidth(c), title));
    }
    // The totals row: sums under the columns that add up.
    std::vector<GridColumn> sums;
    // Each list column gets a totals column, also where nothing is summed and the field name is
    // empty, so both grids use the same column indexes. The resize handler and LineUpTotals rely
    // on that. The width of 80 is a start value that LineUpTotals replaces.
    for (const ListColumn &c : ColumnsOf(ListKind::Users))
        sums.push_back(GridColumn{c.total, {}, c.totalFormat, {}, 80});
    m_totalsModel->setColumns(sums);
    m_totalsModel->setQuery(m_totals.get());

    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setModel(m_totalsModel.get());
    DBGrid2->setFixedHeight(65);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without focus the totals do not take the arrow keys away from the list. Their own horizontal
    // bar is hidden as well, because the list's bar moves both grids.
    DBGrid2->setFocusPolicy(Qt::NoFocus);
    DBGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid2->horizontalHeader()->setHighlightSections(false);
    const QHeaderView *rows = DBGrid1->verticalHeader();
    // Row height and row header width are taken from the list. With another header width the sums
    // would start to the left or right of the columns they belong to.
    DBGrid2->verticalHeader()->setDefaultSectionSize(rows->defaultSectionSize());
    DBGrid2->verticalHeader()->setFixedWidth(rows->width());
    MainLayout()->insertWidget(MainLayout()->indexOf(DBGrid1) + 1, DBGrid2);
    // The totals stay lined up under the list when its columns are resized,
    // moved or scrolled. The handlers hold the totals' view, not the window:
    // the list still signals while the browse window's destructor takes its
    // model away, after this window's part is gone.
    QTableView *totals = DBGrid2;
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionResized, totals,
            [totals](int section, int, int size) { totals->setColumnWidth(section, size); });
    // sectionMoved gives the column's own index first, then its old and new position on screen.
    // moveSection works with positions, so the first number is ignored.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, totals,
            [totals](int, int from, int to) { totals->horizontalHeader()->moveSection(from, to); });
    connect(DBGrid1->horizontalScrollBar(), &QScrollBar::valueChanged,
            totals->horizontalScrollBar(), &QScrollBar::setValue);
    // A scroll bar clamps a value to its range, so passing on the value alone is not enough: with
    // a maximum of 200 in the totals, a list scrolled to 300 would leave them 100 behind.
    connect(DBGrid1->horizontalScrollBar(), &QScrollBar::rangeChanged, totals,
            [totals](int min, int max) { totals->horizontalScrollBar()->setRange(min, max); });
    // When the list gets a vertical scroll bar its columns have that much less
    // room: the totals take an (empty) bar of their own, so that the same
    // scroll position shows the same columns, also at the far right.
    connect(DBGrid1->verticalScrollBar(), &QScrollBar::rangeChanged, totals,
            [totals](int min, int max) {
                totals->setVerticalScrollBarPolicy(max > min ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAlwaysOff);
            });

    // Filter bar: the scheme and water year shown.
    SchemeBox = infoBox(this, "SchemeBox", 220);
    YearBox = infoBox(this, "YearBox", 90);
    AddFilter(tr("Scheme"), SchemeBox);
    AddFilter(tr("Water year"), YearBox);

    // Toolbar: Copy and Calc before Help, Quota after it.
    AddToolSeparator();
    CopyBtn = AddToolButton(QStringLiteral("CopyBtn"), tr("Copy"),
                            style()->standardIcon(QStyle::SP_FileDialogContentsView));
    CopyBtn->setToolTip(tr("Copy users to another year"));
    CalcBtn = AddToolButton(QStringLiteral("CalcBtn"), tr("Calc"),
                            style()->standardIcon(QStyle::SP_ComputerIcon));
    CalcBtn->setToolTip(tr("Time available"));
    auto *calcMenu = new QMenu(CalcBtn);
    Currentuser1 = calcMenu->addAction(tr("Current user"));
    Currentuser1->setObjectName(QStringLiteral("Currentuser1"));
    Allusers1 = calcMenu->addAction(tr("All users"));
    Allusers1->setObjectName(QStringLiteral("Allusers1"));
    CalcBtn->setMenu(calcMenu);
    // InstantPopup opens the menu on a plain click, so Calc has no action of its own and no
    // clicked handler is connected for it.
    CalcBtn->setPopupMode(QToolButton::InstantPopup);
    QuotaBtn = new QToolButton(ToolBar1);
    QuotaBtn->setObjectName(QStringLiteral("QuotaBtn"));
    QuotaBtn->setText(tr("Quota"));
    QuotaBtn->setToolTip(tr("Quota for all users"));
    QuotaBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    QuotaBtn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QuotaBtn->setMinimumWidth(56);
    // Both are inserted in front of the export separator, one after the other, which gives the
    // order: new separator, Quota, export separator.
    ToolBar1->insertSeparator(ExportSeparator());
    ToolBar1->insertWidget(ExportSeparator(), QuotaBtn);
    // The charts of the year's users follow Export.
    ChartBtn = new QToolButton(ToolBar1);
    ChartBtn->setObjectName(QStringLiteral("ChartBtn"));
    ChartBtn->setText(tr("Charts"));
    ChartBtn->setToolTip(tr("Allocation against use, and the volume ordered per week"));
    ChartBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    ChartBtn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ChartBtn->setMinimumWidth(56);
    ToolBar1->addWidget(ChartBtn);
    AddHistoryButton();
    // A click previews the current user's statement; its menu offers all users.
    StatementBtn = new QToolButton(ToolBar1);
    StatementBtn->setObjectName(QStringLiteral("StatementBtn"));
    StatementBtn->setText(tr("Statement..."));
    StatementBtn->setToolTip(tr("The water statement of the current user"));
    StatementBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    StatementBtn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    StatementBtn->setMinimumWidth(56);
    auto *statementMenu = new QMenu(StatementBtn);
    StatementUser1 = statementMenu->addAction(tr("Current user"));
    StatementUser1->setObjectName(QStringLiteral("StatementUser1"));
    StatementAll1 = statementMenu->addAction(tr("All users"));
    StatementAll1->setObjectName(QStringLiteral("StatementAll1"));
    StatementBtn->setMenu(statementMenu);
    StatementBtn->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar1->addWidget(StatementBtn);

    EnableEditSwitch();
    SizeToScreen(0.7, 0.7);

    connect(SortBox, &QComboBox::currentIndexChanged, this, Guarded([this] { SortBoxChange(); }));
    connect(QuotaBtn, &QToolButton::clicked, this, Guarded([this] { QuotaBtnClick(); }));
    connect(CopyBtn, &QToolButton::clicked, this, Guarded([this] { CopyBtnClick(); }));
    connect(ChartBtn, &QToolButton::clicked, this, Guarded([this] { ChartBtnClick(); }));
    connect(StatementBtn, &QToolButton::clicked, this, Guarded([this] { StatementBtnClick(); }));
    connect(StatementUser1, &QAction::triggered, this, Guarded([this] { StatementBtnClick(); }));
    connect(StatementAll1, &QAction::triggered, this, Guarded([this] { StatementAll1Click(); }));
    connect(Currentuser1, &QAction::triggered, this, Guarded([this] { Currentuser1Click(); }));
    connect(Allusers1, &QAction::triggered, this, Guarded([this] { Allusers1Click(); }));
}

Tt_usersf::~Tt_usersf()
{
    // The totals model is a member and is destroyed before the child widgets, which the QWidget
    // destructor deletes later. Detaching the view here means that it does not refer to the model
    // in that gap.
    DBGrid2->setModel(nullptr);
}

void Tt_usersf::FormShow()
{
    {
        // Adding the first item to an empty combo box moves its index from -1 to 0 and signals.
        // Unblocked, that would run SortBoxChange before the scheme and year boxes below hold
        // their texts.
        const QSignalBlocker quiet(SortBox);
        SortBox->clear();
        SortBox->addItems({tr("User id"), tr("Name")});
        SortBox->setCurrentIndex(0);
    }
    SchemeBox->setText(State.SchemeName);
    YearBox->setText(State.YearDescr);
    // The signal was blocked above, so the list is opened by this direct call. It has to follow
    // the two boxes, whose texts OpenList uses as its filter.
    SortBoxChange();
    LineUpTotals();
}

// Copies the colour and width of each list column, and the title where there is a sum, to the
// totals column with the same index, stopping at the shorter of the two. The changes are made on a
// copy of the columns, which then goes back to the model whole. The view keeps widths of its own,
// so they are set there too.
void Tt_usersf::LineUpTotals()
{
    std::vector<GridColumn> totals = m_totalsModel->columns();
    const std::vector<GridColumn> &list = Model().columns();
    for (size_t i = 0; i < totals.size() && i < list.size(); ++i) {
        // A sum is titled as the column it adds up.
        totals[i].title = totals[i].field.isEmpty() ? QString() : list[i].title;
        totals[i].color = list[i].color;
        totals[i].width = DBGrid1->columnWidth(int(i));
    }
    m_totalsModel->setColumns(totals);
    for (size_t i = 0; i < totals.size(); ++i)
        DBGrid2->setColumnWidth(int(i), totals[i].width);
}

// The sort order is not stored in a member: the refresh opens the list again and OpenList reads
// the choice from the box.
void Tt_usersf::SortBoxChange()
{
    Refresh();
}

void Tt_usersf::DBGrid1KeyDown(QKeyEvent *event)
{
    HandleEditSwitchKey(event);
}

// The list and its totals are opened with the same scheme and year texts; change the filter of one
// and the sums no longer belong to the rows above them. The totals model is reloaded last, when
// its query holds the new sums.
void Tt_usersf::OpenList()
{
    // The choice is recognised by its translated text, so this must stay the same tr text that
    // FormShow puts into the box. Another text, or an empty box, sorts by name.
    const QString column = SortBox->currentText() == tr("User id") ? QStringLiteral("USERID")
                                                                   : QStringLiteral("NAME");
    OpenUserList(List(), SchemeBox->text(), YearBox->text(), column);
    OpenUserTotals(*m_totals, SchemeBox->text(), YearBox->text());
    m_totalsModel->reload();
}

// These names and the values from KeyValues belong together by position: YR with m_row.YR, USERID
// with m_row.USERID. A change in one needs the same change in the other.
QStringList Tt_usersf::KeyFields() const
{
    return {QStringLiteral("YR"), QStringLiteral("USERID")};
}

std::vector<Value> Tt_usersf::KeyValues() const
{
    return {Value::int32(m_row.YR), Value::text(m_row.USERID)};
}

std::unique_ptr<QDialog> Tt_usersf::CreateDialog()
{
    return std::make_unique<Tcapt_usersf>(this);
}

// Keeps the key as it stands in the list, apart from the new key that ReadDialog fills in.
// WriteRecord compares the two to find out whether the user was renamed or moved.
void Tt_usersf::TakeOldKeyFromCurrentRow()
{
    const fbsql::Query &q = List();
    m_row.OLDSCHEME = q.field(QStringLiteral("SCHEME")).asInt();
    m_row.OLDYR = q.field(QStringLiteral("YR")).asInt();
    m_row.OLDUSERID = q.field(QStringLiteral("USERID")).asString();
}

// Sets the key that KeyValues returns from the current row. The other fields of m_row, the old key
// among them, stay as they were.
void Tt_usersf::TakeKeyFromCurrentRow()
{
    const fbsql::Query &q = List();
    m_row.SCHEME = q.field(QStringLiteral("SCHEME")).asInt();
    m_row.YR = q.field(QStringLiteral("YR")).asInt();
    m_row.USERID = q.field(QStringLiteral("USERID")).asString();
}

// Scheme and year come from the row itself and not from State, so the history belongs to the user
// under the cursor. Without a current row there is no filter, and the title is left untouched.
std::optional<HistoryFilter> Tt_usersf::RowHistory(QString &title)
{
    if (List().isEmpty() || CurrentRow() < 0)
        return std::nullopt;
    const fbsql::Query &q = List();
    HistoryFilter filter;
    filter.scheme = q.field(QStringLiteral("SCHEME")).asInt();
    filter.yr = q.field(QStringLiteral("YR")).asInt();
    filter.table = QStringLiteral("T_USERS");
    filter.userId = q.field(QStringLiteral("USERID")).asString();
    title = tr("User %1, %2 of %3")
                .arg(filter.userId, q.field(QStringLiteral("NAME")).asString(),
                     Tdm::YearToDescr(*filter.yr));
    return filter;
}

// The canal choices are filled in for a new user as well as an existing one. The row's values
// follow for an update only, so for a new user the other boxes stay as the dialog made them.
void Tt_usersf::FillDialog(QDialog *dialog, WriteMode mode)
{
    auto *d = static_cast<Tcapt_usersf *>(dialog);
    // The blank entry must come first, at index 0: it stands for no canal, and the update below
    // falls back on that index.
    d->CANALBox->addItem(QString());
    for (const CanalRow &canal : CanalsTable(DataModule()).List(State.SchemeId))
        d->CANALBox->addItem(canal.CANAL);
    if (mode != wmUpdate)
        return;
    const fbsql::Query &q = List();
    const auto text = [&q](const char *field) { return q.field(QLatin1String(field)).asString(); };
    d->USERIDBox->setText(text("USERID"));
    d->NameBox->setText(text("NAME"));
    d->AREABox->setText(FormatFloat(QStringLiteral("0.000"),
                                    q.field(QStringLiteral("AREA")).asDouble()));
    d->QuotaBox->setText(text("QUOTA"));
    d->INDQUOTAVOLBox->setText(text("INDQUOTAVOL"));
    d->EXTRAVOLBox->setText(text("EXTRAVOL"));
    d->FLEXYVOLBox->setText(text("FLEXYVOL"));
    // findText gives -1 for a canal that is not among the choices; qMax turns that into 0, the
    // blank entry.
    d->CANALBox->setCurrentIndex(qMax(0, d->CANALBox->findText(text("CANAL"))));
    d->TURNOUTBox->setText(text("TURNOUT"));
    d->ROUTEPOSBox->setText(text("ROUTEPOS"));
}

void Tt_usersf::ReadDialog(QDialog *dialog)
{
    auto *d = static_cast<Tcapt_usersf *>(dialog);
    // An empty number box counts as 0.
    const auto whole = [](const QLineEdit *box) {
        return box->text().trimmed().isEmpty() ? 0 : WholeNumber(box);
    };
    // Everything is checked first, so a refused box leaves the row buffer as it was.
    const QString userId = RequiredText(d->USERIDBox, tr("User id"));
    // Kept for WriteRecord, which points to this box when the user id is already taken. It is a
    // QPointer, so it becomes null if the dialog is gone by then.
    m_userBox = d->USERIDBox;
    const double area = d->AREABox->text().trimmed().isEmpty()
                            ? 0
                            : fbsql::toDouble(d->AREABox->text());
    const int quota = whole(d->QuotaBox);
    const int industrial = whole(d->INDQUOTAVOLBox);
    const int extra = whole(d->EXTRAVOLBox);
    const int flexy = whole(d->FLEXYVOLBox);
    // Unlike the number boxes above, an empty route position stays without a value instead of
    // becoming 0, so a user without a position can be told from one at position 0.
    const std::optional<int> routePos = d->ROUTEPOSBox->text().trimmed().isEmpty()
                                            ? std::nullopt
                                            : std::optional<int>(WholeNumber(d->ROUTEPOSBox));
    // The scheme and year of a saved user are those of State, not those of the row that was
    // opened. From here on the lines only assign values that have passed their checks.
    m_row.SCHEME = State.SchemeId;
    m_row.YR = State.YearIndex;
    m_row.USERID = userId;
    m_row.NAME = d->NameBox->text();
    m_row.AREA = area;
    m_row.QUOTA = quota;
    m_row.INDQUOTAVOL = industrial;
    m_row.EXTRAVOL = extra;
    m_row.FLEXYVOL = flexy;
    m_row.CANAL = d->CANALBox->currentText();
    m_row.TURNOUT = d->TURNOUTBox->text().trimmed();
    m_row.ROUTEPOS = routePos;
}

// Stores the buffer first and then brings the water used up to date for its key, in that order, so
// that the update works on the stored row. This also runs after a delete. If the write throws,
// neither update is done.
void Tt_usersf::WriteRecord(WriteMode mode)
{
    try {
        // A duplicate key on an insert or update gets its own message while the dialog's user id
        // box still exists. Other database errors, and errors during a delete, are passed on
        // unchanged.
        UsersTable(DataModule()).Write(m_row, mode);
    } catch (const fbsql::DatabaseError &e) {
        // In the clerk's words, with the cursor in the user id.
        if (mode == wmDelete || !IsDuplicateKey(e) || !m_userBox)
            throw;
        throw InputError(
            m_userBox,
            tr("User %1 already exists in %2").arg(m_row.USERID, Tdm::YearToDescr(m_row.YR)));
    }

    DataModule().UpdateWaterUsed(m_row.SCHEME, m_row.YR, m_row.USERID);
    // A renamed user leaves its old id behind; bring that one up to date too.
    const bool keyChanged = m_row.OLDSCHEME != m_row.SCHEME || m_row.OLDYR != m_row.YR
                            || m_row.OLDUSERID != m_row.USERID;
    // The mode is tested too because on an insert the OLD fields may still hold the key of an
    // earlier row. When A1 is renamed to A2, the call above updates A2 and this one A1.
    if (mode == wmUpdate && keyChanged)
        DataModule().UpdateWaterUsed(m_row.OLDSCHEME, m_row.OLDYR, m_row.OLDUSERID);
}

// Gives the users of the current scheme and year one quota. OtherQuotaCount returns how many have
// another quota and how many there are: with 30 of 40 the clerk is asked first, with 0 of 40 the
// work goes on without a question.
void Tt_usersf::QuotaBtnClick()
{
    Tcapquotaf dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Each user's own quota is overwritten: asked first, No by default.
    const auto [other, users] =
        UsersTable(DataModule()).OtherQuotaCount(State.SchemeId, State.YearIndex, dialog.Quota());
    // The two counts are filled in one at a time, but year and quota in a single arg call, so a
    // percent sign in the year text cannot be taken for a place marker.
    if (other > 0
        && !Messages().confirm(tr("%1 of the %2 users of %3 have another quota. Set the quota of "
                                  "every user to %4 m3/ha?")
                                   .arg(other)
                                   .arg(users)
                                   .arg(State.YearDescr, FormatWhole(dialog.Quota()))))
        return;
    {
        HourglassCursor hourglass;
        UsersTable(DataModule()).SetQuotaOfAll(State.SchemeId, State.YearIndex, dialog.Quota());
        // The new quotas are committed before the water used is worked out again for the whole
        // scheme and year. Keep this order.
        DataModule().CommitAll();
        DataModule().UpdateWaterUsedAll(State.SchemeId, State.YearIndex);
    }
    Refresh();
}

void Tt_usersf::CopyBtnClick()
{
    if (SchemeBox->text() == kAll) {
        Messages().information(tr("Select a scheme first."));
        return;
    }
    TCapFromToYearF dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString fromText = dialog.FromYearBox->currentText();
    const QString toText = dialog.ToYearBox->currentText();
    // Yes goes on with what Copy asked for; the copy adds users and replaces nothing.
    if (!Messages().confirm(tr("Copy the users of %1 to %2?").arg(fromText, toText) + u'\n'
                                + tr("All water orders for ") + toText + tr(" will be deleted?"),
                            MessageBoxes::Default::Yes))
        return;
    const int fromYr = Tdm::YearFromDescr(fromText);
    const int toYr = Tdm::YearFromDescr(toText);
    // With an empty list there is no row to name the scheme: the current one is meant.
    const fbsql::Query &list = List();
    const int scheme = list.isOpen() && !list.isEmpty()
                           ? list.field(QStringLiteral("SCHEME")).asInt()
                           : State.SchemeId;
    // Stays 0 when the copy adds nobody. The messages at the end then count the source year, to
    // tell a year without users from one whose users are all in the target year already.
    int copied = 0;
    {
        HourglassCursor hourglass;
        WriteAndCommit([&] {
            UsersTable users(DataModule());
            // Counted before and after the copy, within the same write, so the difference is what
            // was added: 40 before and 52 after means 12 copied. Users already in the target year
            // are in both counts and drop out.
            const int before = users.Count(scheme, toYr);
            users.CopyYear(scheme, fromYr, toYr);
            copied = users.Count(scheme, toYr) - before;
        });
    }
    // Say what was done: a copy that found nothing to copy looks like success.
    if (copied > 0)
        Messages().information((copied == 1 ? tr("1 user copied from %1 to %2")
                                            : tr("%1 users copied from %2 to %3").arg(copied))
                                   .arg(fromText, toText));
    else if (UsersTable(DataModule()).Count(scheme, fromYr) == 0)
        Messages().information(
            tr("No users were copied: %1 has no users in this scheme").arg(fromText));
    else
        Messages().information(
            tr("No users were copied: every user of %1 is already in %2").arg(fromText, toText));
}

void Tt_usersf::ChartBtnClick()
{
    OpenAllocationCharts(this);
}

// Serves the button itself and the "Current user" entry of its menu.
void Tt_usersf::StatementBtnClick()
{
    PrintStatements(true);
}

void Tt_usersf::StatementAll1Click()
{
    PrintStatements(false);
}

// Passes the current row's scheme and year to the statement hook, with the user id for one user or
// without a value for all of them. A closed or empty list has no row to read these from, so the
// clerk is told and nothing is printed.
void Tt_usersf::PrintStatements(bool currentUserOnly)
{
    const fbsql::Query &q = List();
    if (!q.isOpen() || q.isEmpty()) {
        Messages().information(tr("There is no user to print a statement of."));
        return;
    }
    // The row's own scheme and year: with "*ALL*" the list holds every scheme.
    if (MasterdataHooks().UsersStatement)
        MasterdataHooks().UsersStatement(
            this, q.field(QStringLiteral("SCHEME")).asInt(), q.field(QStringLiteral("YR")).asInt(),
            currentUserOnly ? std::optional<QString>(q.field(QStringLiteral("USERID")).asString())
                            : std::nullopt);
}

// Adds the quota, extra and flexy volumes available to the current user. The quota can be a
// fraction and is rounded first: 1200.5 + 100 + 50 gives 1350, as 1200.5 goes to the even 1200.
// Without a row the volume is 0 and is still passed on.
void Tt_usersf::Currentuser1Click()
{
    const fbsql::Query &q = List();
    qint64 volume = 0;
    if (q.isOpen() && !q.isEmpty()) {
        volume = wholeVolume(q.field(QStringLiteral("QUOTAAVAIL")).asDouble())
                 + q.field(QStringLiteral("EXTRAAVAIL")).asInt64()
                 + q.field(QStringLiteral("FLEXYAVAIL")).asInt64();
    }
    ShowTimeAvailable(volume);
}

void Tt_usersf::Allusers1Click()
{
    const fbsql::Query &t = *m_totals;
    qint64 volume = 0;
    if (t.isOpen() && !t.isEmpty()) {
        volume = wholeVolume(t.field(QStringLiteral("SUM_QUOTAAVAIL")).asDouble())
                 + t.field(QStringLiteral("SUM_EXTRAAVAIL")).asInt64()
                 + t.field(QStringLiteral("SUM_FLEXYAVAIL")).asInt64();
    }
    ShowTimeAvailable(volume);
}

// Both entries of the Calc menu end here, with a volume in whole cubic metres.
void Tt_usersf::ShowTimeAvailable(qint64 volume)
{
    if (MasterdataHooks().TimeAvailable)
        MasterdataHooks().TimeAvailable(this, volume);
}

// The report gets the window's own list query, so it prints with the filter and sort order the
// list was opened with.
void Tt_usersf::PrintReport()
{
    if (MasterdataHooks().UsersListReport)
        MasterdataHooks().UsersListReport(List());
}

QString Tt_usersf::HelpDocument() const
{
    return QLatin1String(HelpDoc::Users);
}

// Each query is closed before its model is reloaded, so the reload finds the query closed and the
// grids do not go on showing its old rows.
void Tt_usersf::FormClose()
{
    List().close();
    Model().reload();
    m_totals->close();
    m_totalsModel->reload();
}

// The window lives on the stack: exec returns when it is closed, and the window goes when this
// function ends.
void OpenUsersWindow(QWidget *parent)
{
    Tt_usersf window(parent);
    window.exec();
}
