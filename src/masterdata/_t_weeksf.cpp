/*
 * Shows the week time table of a scheme and water year, lets the clerk edit, generate or download
 * it, and puts a note under the grid when weeks do not begin on the start day. The row buffer
 * m_row does more than carry an edit: its scheme and year choose what OpenList reads, and its
 * offset text, looked up in FormShow, is used by GenerateBtnClick. m_locate tells KeyFields and
 * KeyValues which week a refreshed list should stand on: the week in State, the one just written,
 * or none after a delete.
 */
#include "masterdata/_t_weeksf.h"

#include "order_rules/DayNightOrder.h"
#include "ui/data_module.h"

#include "masterdata/_capt_weeksf.h"
#include "masterdata/_datef.h"
#include "masterdata/masterdata_hooks.h"

#include "core/State.h"
#include "ui/capture_checks.h"
#include "ui/help.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "db/list_queries.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ovra;

using fbsql::Value;


namespace {

// The box shows a text and accepts no typing or focus, so the keyboard stays with the list. It
// belongs to the parent, which deletes it.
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

Tt_weeksf::Tt_weeksf(QWidget *parent) : TBrowseForm(parent)
{
    // FormCreate
    setObjectName(QStringLiteral("t_weeksf"));
    setWindowTitle(tr("Week time table"));
    SetColumns(GridColumnsOf(ColumnsOf(ListKind::Weeks), DBGrid1));
    HideSort();
    SKEMABox = infoBox(this, "SKEMABox", 220);
    JAARBox = infoBox(this, "JAARBox", 90);
    AddFilter(tr("Scheme"), SKEMABox);
    AddFilter(tr("Year"), JAARBox);

    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setAlignment(Qt::AlignCenter);
    StatusLine->setTextFormat(Qt::PlainText);
    StatusLine->setAutoFillBackground(true);
    StatusLine->setContentsMargins(4, 3, 4, 3);
    QPalette pal = StatusLine->palette();
    pal.setColor(QPalette::Window, Qt::yellow);
    pal.setColor(QPalette::WindowText, Qt::black);
    StatusLine->setPalette(pal);
    // Inserting at the grid's own index pushes the grid down, so the line comes above it. The
    // grid's index has then changed, which is why it is asked for again below.
    MainLayout()->insertWidget(MainLayout()->indexOf(DBGrid1), StatusLine);

    // Under the grid, when weeks do not begin on the scheme's start day.
    StartDayLbl = new QLabel(this);
    StartDayLbl->setObjectName(QStringLiteral("StartDayLbl"));
    StartDayLbl->setTextFormat(Qt::PlainText);
    StartDayLbl->setWordWrap(true);
    StartDayLbl->setContentsMargins(4, 3, 4, 3);
    QPalette warn = StartDayLbl->palette();
    warn.setColor(QPalette::WindowText, QColor(0x99, 0, 0));
    StartDayLbl->setPalette(warn);
    // Stays hidden until OpenList has a note to show.
    StartDayLbl->hide();
    MainLayout()->insertWidget(MainLayout()->indexOf(DBGrid1) + 1, StartDayLbl);

    AddToolSeparator();
    GenerateBtn = AddToolButton(QStringLiteral("GenerateBtn"), tr("Generate"),
                                style()->standardIcon(QStyle::SP_FileDialogContentsView));
    GenerateBtn->setToolTip(tr("Generate week time table"));
    // Download sits after Help.
    DownloadBtn = new QToolButton(ToolBar1);
    DownloadBtn->setObjectName(QStringLiteral("DownloadBtn"));
    DownloadBtn->setText(tr("Download"));
    DownloadBtn->setToolTip(tr("Download week time table"));
    DownloadBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    DownloadBtn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    DownloadBtn->setMinimumWidth(56);
    ToolBar1->insertWidget(ExportSeparator(), DownloadBtn);

    // The window takes nine tenths of the usable screen height, 900 of 1000 pixels for example.
    // 600 applies when there is no primary screen.
    int height = 600;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        height = int(screen->availableGeometry().height() * 0.9);
    resize(760, height);

    connect(GenerateBtn, &QToolButton::clicked, this, Guarded([this] { GenerateBtnClick(); }));
    connect(DownloadBtn, &QToolButton::clicked, this, Guarded([this] { DownloadBtnClick(); }));
}

void Tt_weeksf::FormShow()
{
    SKEMABox->setText(State.SchemeName);
    JAARBox->setText(State.YearDescr);
    // The offset is kept as text and becomes a number in GenerateBtnClick. Neither ReadDialog nor
    // the key methods touch these two fields, so they last while rows are edited.
    m_row.CutOffTime = DataModule().GetLookupStrDescr(QStringLiteral("SCHEME"),
                                                      QStringLiteral("POSTDATE_TIME"));
    m_row.PostDateOffset = DataModule().GetLookupStrDescr(QStringLiteral("SCHEME"),
                                                          QStringLiteral("POSTDATE_OFFSET"));
    StatusLine->setText(QStringLiteral("Cut off time: ") + m_row.CutOffTime
                        + QStringLiteral(" & Offset: ") + m_row.PostDateOffset
                        + QStringLiteral(" days"));
    SKEMABoxChange();
}

// Sets the buffer back to the scheme and year of State and the position to the picked week, then
// refreshes. The fields must be set first, because OpenList and KeyValues read them during the
// refresh.
void Tt_weeksf::SKEMABoxChange()
{
    m_row.SKEMA = State.SchemeId;
    m_row.JAAR = State.YearIndex;
    m_locate = Locate::PickedWeek;
    Refresh();
}

void Tt_weeksf::OpenList()
{
    fbsql::Query &list = List();
    OpenWeekList(list, m_row.SKEMA, m_row.JAAR);
    // The start day must be that of the scheme listed, so the record is loaded when the data
    // module holds another scheme.
    if (DataModule().SchemeRec().SCHEME != m_row.SKEMA)
        DataModule().LoadScheme(m_row.SKEMA);
    QList<WeekFrom> weeks;
    const int week = list.fieldIndex(QStringLiteral("PERIODE"));
    const int from = list.fieldIndex(QStringLiteral("FROMDTE"));
    for (int i = 0; i < list.rowCount(); ++i)
        weeks.append({list.value(i, week).asInt(), list.value(i, from).asDate()});
    // An empty note hides the label, so a warning from an earlier opening goes away once it no
    // longer applies.
    const QString note = StartDayNote(weeks, DataModule().SchemeRec().STARTDAY != 0);
    StartDayLbl->setText(note);
    StartDayLbl->setVisible(!note.isEmpty());
}

// After a delete the week in m_row no longer exists, so no field is named to look for it.
QStringList Tt_weeksf::KeyFields() const
{
    if (m_locate == Locate::FirstWeek)
        return {};
    return {QStringLiteral("PERIODE")};
}

// The picked week comes from State, as no row has been written yet; after a write the number in
// the buffer is the one to find.
std::vector<Value> Tt_weeksf::KeyValues() const
{
    const int week = m_locate == Locate::PickedWeek ? State.PickedWeek : m_row.PERIODE;
    return {Value::int32(week)};
}

std::unique_ptr<QDialog> Tt_weeksf::CreateDialog()
{
    return std::make_unique<Tcapt_weeksf>(this);
}

// The last two lists match by position: FROMDTE with "the from date", YR with "the year". A field
// added to one needs its words at the same place in the other. The list before them names the key.
std::optional<TBrowseForm::EditedRow> Tt_weeksf::RowEdited() const
{
    return EditedRow{QStringLiteral("T_WEEKS"),
                     {QStringLiteral("SKEMA"), QStringLiteral("JAAR"), QStringLiteral("PERIODE")},
                     {QStringLiteral("FROMDTE"), QStringLiteral("TODTE"), QStringLiteral("NOTE"),
                      QStringLiteral("POSTDTE"), QStringLiteral("MNTH"), QStringLiteral("YR")},
                     {tr("the from date"), tr("the to date"), tr("the note"), tr("the post date"),
                      tr("the month"), tr("the year")}};
}

QString Tt_weeksf::RowWords() const
{
    return tr("Week %1").arg(m_list->field(QStringLiteral("PERIODE")).asString());
}

// The old key gets fields of its own, so that ReadDialog can put a changed week number into
// PERIODE without losing the number the row had.
void Tt_weeksf::TakeOldKeyFromCurrentRow()
{
    const fbsql::Query &q = List();
    m_row.OLDSKEMA = q.field(QStringLiteral("SKEMA")).asInt();
    m_row.OLDJAAR = q.field(QStringLiteral("JAAR")).asInt();
    m_row.OLDPERIODE = q.field(QStringLiteral("PERIODE")).asInt();
}

// Also sets the scheme and year that OpenList reads on the next refresh, not just the week.
void Tt_weeksf::TakeKeyFromCurrentRow()
{
    const fbsql::Query &q = List();
    m_row.SKEMA = q.field(QStringLiteral("SKEMA")).asInt();
    m_row.JAAR = q.field(QStringLiteral("JAAR")).asInt();
    m_row.PERIODE = q.field(QStringLiteral("PERIODE")).asInt();
}

void Tt_weeksf::FillDialog(QDialog *dialog, WriteMode mode)
{
    auto *d = static_cast<Tcapt_weeksf *>(dialog);
    d->MNTHBox->addItems(CommaTextToList(
        DataModule().GetLookupItems(0, QStringLiteral("SHORTMONTHS"), QStringLiteral("ID"))));
    // A combo box selects its first item by itself when an empty one is filled. The -1 undoes
    // that, so a new week starts without a month instead of with the first in the list.
    d->MNTHBox->setCurrentIndex(-1);
    if (mode != wmUpdate)
        return;
    const fbsql::Query &q = List();
    const auto field = [&q](const char *name) -> Value { return q.field(QLatin1String(name)); };
    d->PERIODEBox->setText(field("PERIODE").asString());
    d->FROMDTEBox->setDate(field("FROMDTE").asDate());
    d->TODTEBox->setDate(field("TODTE").asDate());
    d->NOTEBox->setText(field("NOTE").asString());
    d->POSTDTEBox->setDate(field("POSTDTE").asDate());
    d->YRBox->setText(field("YR").asString());
    d->MNTHBox->setCurrentIndex(d->MNTHBox->findText(field("MNTHDESCR").asString()));
}

void Tt_weeksf::ReadDialog(QDialog *dialog)
{
    auto *d = static_cast<Tcapt_weeksf *>(dialog);
    // Everything is checked first, so a refused box leaves the row buffer as it was.
    const int week = RequiredInt(d->PERIODEBox, tr("Week"));
    // An empty text from WeekRangeError means the number is allowed. Otherwise the text becomes
    // the message, tied to the week box.
    if (const QString error = WeekRangeError(week); !error.isEmpty())
        throw InputError(d->PERIODEBox, error);
    const int month = LookupId(d->MNTHBox, QStringLiteral("SHORTMONTHS"), tr("month"));
    const int year = WholeNumber(d->YRBox);
    m_row.SKEMA = State.SchemeId;
    m_row.JAAR = State.YearIndex;
    m_row.PERIODE = week;
    m_row.FROMDTE = d->FROMDTEBox->date();
    m_row.TODTE = d->TODTEBox->date();
    m_row.POSTDTE = d->POSTDTEBox->date();
    m_row.NOTE = d->NOTEBox->text();
    m_row.MNTH = month;
    m_row.YR = year;
}

void Tt_weeksf::WriteRecord(WriteMode mode)
{
    // If this write throws, m_locate keeps its value, since the new position is set only
    // afterwards.
    WeeksTable(DataModule()).Write(m_row, mode);
    // The refresh that follows stands on the week just written; after a
    // delete it stays on the first week.
    m_locate = mode == wmDelete ? Locate::FirstWeek : Locate::WrittenWeek;
}

void Tt_weeksf::GenerateBtnClick()
{
    if (!Messages().confirm(tr("Generate weekly time table for water year ") + JAARBox->text()
                            + QStringLiteral("?")))
        return;
    // Editing puts its own key into m_row; this brings back the current scheme and year before
    // weeks are generated for them.
    SKEMABoxChange();
    // Proposed: 1 April of the water year's first calendar year.
    const int year = fbsql::toInt(JAARBox->text().left(4));
    Tdatef picker(this);
    picker.setWindowTitle(tr("Start date"));
    // Only the first four characters of the year text count: one that begins with 2023 proposes 1
    // April 2023. The clerk can choose another day, and cancelling generates nothing.
    picker.SetDate(QDate(year, 4, 1));
    if (picker.exec() != QDialog::Accepted)
        return;
    const QDate start = picker.Date();
    const int offset = fbsql::toInt(m_row.PostDateOffset);
    {
        HourglassCursor hourglass;
        DataModule().GenerateWeeks(m_row.SKEMA, m_row.JAAR, start, offset);
    }
    SKEMABoxChange();
}

// The list is refreshed after the hook returns, so downloaded weeks show at once. Without a hook
// only the refresh happens.
void Tt_weeksf::DownloadBtnClick()
{
    if (MasterdataHooks().TimeTableDownload)
        MasterdataHooks().TimeTableDownload(this);
    SKEMABoxChange();
}

void Tt_weeksf::PrintReport()
{
    if (MasterdataHooks().WeeksListReport)
        MasterdataHooks().WeeksListReport(List());
}

QString Tt_weeksf::HelpDocument() const
{
    return QLatin1String(HelpDoc::WeeklyTimetable);
}

// The query is closed first, then the model reloaded to drop its rows, and the commit comes last.
void Tt_weeksf::FormClose()
{
    List().close();
    Model().reload();
    DataModule().CommitAll();
}

void OpenWeeksWindow(QWidget *parent)
{
    // A local object: its life ends with this function, after exec has returned on closing.
    Tt_weeksf window(parent);
    window.exec();
}
