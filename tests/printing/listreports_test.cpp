// The four list reports over a real database: PDF read back as text, and the
// recording canvas for fonts, bold totals and the printer left in portrait.
#include "core/State.h"
#include "db_fixture.h"
#include "pdf_support.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "printing/_print.h"
#include "printing/listreports.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace ovra;

using print::RecordingCanvas;

namespace {

// The reports take the time of printing as an argument. A fixed one makes the footer's text
// predictable, and Stamp is this same moment as the footer writes it.
const QDateTime Moment(QDate(2026, 12, 13), QTime(10, 0, 0));
const QString Stamp = QStringLiteral("13/12/2026 10:00:00");

QFont ChosenFont(int size = 10)
{
    return QFont(QStringLiteral("DejaVu Sans"), size);
}

// The helpers are public because the lambdas in Cases() call them from outside the class. The PDF
// tests and the empty-list tests derive from this fixture and share its queries.
class Reports : public testdb::DemoDbTest {
public:
    QString yearDescr() const { return Tdm::YearToDescr(testdb::DemoYear); }

    // Parameters can be bound only once the SQL is set and must be bound before the query opens,
    // so bind is called between the two. The caller owns the open query returned.
    std::unique_ptr<fbsql::Query> Open(const QStringList &sql,
                                       const std::function<void(fbsql::Query &)> &bind = {})
    {
        auto q = m_dm.NewQuery();
        q->setSql(sql);
        // An empty function tests as false; queries without parameters, such as the one for the
        // schemes, leave it out.
        if (bind)
            bind(*q);
        q->open();
        return q;
    }

    std::unique_ptr<fbsql::Query> Weeks()
    {
        return Open({"SELECT * FROM V_WEEKS WHERE SKEMA = :SKEMA AND JAAR = :JAAR",
                     "ORDER BY PERIODE,FROMDTE"},
                    [](fbsql::Query &q) {
                        q.setInt("SKEMA", testdb::DemoScheme);
                        q.setInt("JAAR", testdb::DemoYear);
                    });
    }

    std::unique_ptr<fbsql::Query> Schemes()
    {
        return Open({"SELECT * FROM V_SCHEME ORDER BY SCHEME"});
    }

    // The year is matched by its description, such as 2026/2027. One that no row carries gives an
    // open query with no rows, which the empty-list tests rely on.
    std::unique_ptr<fbsql::Query> Users(const QString &year)
    {
        return Open({"SELECT * FROM V_USERS WHERE YRDESCR = :YRDESCR ORDER BY USERID"},
                    [&](fbsql::Query &q) { q.setText("YRDESCR", year); });
    }

    // The database does the adding, under the same year condition as Users(), so both must be
    // given the same year. A sum without grouping returns one row even when no user matches, with
    // nulls for the totals.
    std::unique_ptr<fbsql::Query> UserTotals(const QString &year)
    {
        return Open(
            // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text split in two
            {"SELECT SUM(AREA) AS SUM_AREA, SUM(INDQUOTAVOL) AS SUM_INDQUOTAVOL, "
             "SUM(QUOTAVOL) AS SUM_QUOTAVOL,",
             "SUM(QUOTAUSED) AS SUM_QUOTAUSED, SUM(QUOTAAVAIL) AS SUM_QUOTAAVAIL,",
             "SUM(EXTRAVOL) AS SUM_EXTRAVOL, SUM(EXTRAUSED) AS SUM_EXTRAUSED,",
             "SUM(EXTRAAVAIL) AS SUM_EXTRAAVAIL, SUM(FLEXYVOL) AS SUM_FLEXYVOL,",
             "SUM(FLEXYUSED) AS SUM_FLEXYUSED, SUM(FLEXYAVAIL) AS SUM_FLEXYAVAIL FROM V_USERS "
             "WHERE YRDESCR = :YRDESCR"},
            [&](fbsql::Query &q) { q.setText("YRDESCR", year); });
    }

    // Only the rate and the hours are given, not the volume: 100 for 12 hours is expected to print
    // as 1200. The water type is always 'K', while the order type prints 'O' as Original and 'K'
    // as Cancel.
    void AddFlowOrder(const char *user, int week, const char *type, int q, int h)
    {
        auto ins = m_dm.NewQuery();
        ins->add("INSERT INTO T_QH (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,Q,H)");
        ins->add("VALUES (:SCHEME,:YR,:USERID,:WEEKNO,:ORDERTYPE,'K',:Q,:H)");
        ins->setInt16("SCHEME", testdb::DemoScheme);
        ins->setInt16("YR", testdb::DemoYear);
        ins->setText("USERID", QLatin1String(user));
        ins->setInt16("WEEKNO", qint16(week));
        ins->setText("ORDERTYPE", QLatin1String(type));
        ins->setInt("Q", q);
        ins->setInt16("H", qint16(h));
        ins->execute();
    }

    std::unique_ptr<fbsql::Query> FlowOrders(const QString &year)
    {
        return Open({"SELECT * FROM V_QH WHERE SCHEME = :SCHEME AND YRDESCR = :YRDESCR",
                     "ORDER BY WEEKNO, USERID, ORDERTYPE"},
                    [&](fbsql::Query &q) {
                        q.setInt16("SCHEME", testdb::DemoScheme);
                        q.setText("YRDESCR", year);
                    });
    }
};

// One report with what its PDF must show. The lines are regular expressions, so brackets in a
// heading have to be escaped and gaps between columns are matched as any run of blanks.
struct ReportCase {
    const char *name;
    // Prints the report on the printer; returns the list query it walked.
    std::function<std::unique_ptr<fbsql::Query>(Reports &, print::PageCanvas &)> print;
    const char *pageSize; // pdfinfo's points
    QStringList lines;    // text runs the PDF must show, in reading layout
    bool footerStamp;
};

// The position in this list is the test's parameter. A report added here is run only if the range
// in INSTANTIATE_TEST_SUITE_P grows with it.
std::vector<ReportCase> Cases()
{
    return {
        {"weeks",
         [](Reports &t, print::PageCanvas &p) {
             // The query is returned so that it outlives the printing and the test can check which
             // row it was left on.
             auto q = t.Weeks();
             PrintWeeksReport(p, *q, ChosenFont(), t.yearDescr(),
                              QStringLiteral("Demo irrigation scheme"));
             return q;
         },
         "595 x 842",
         {"WEEK TIME TABLE: 2026/2027", "Demo irrigation scheme",
          "Week\\s+From date\\s+To date\\s+Note", "1\\s+04/10/2026\\s+10/10/2026"},
         false},
        {"schemes",
         [](Reports &t, print::PageCanvas &p) {
             // This report prints in landscape, hence the wider page size. The e-mail pattern
             // leaves open what stands between "o" and "ce", so it matches whether the PDF's text
             // gives "ffi" as three letters or as one ligature.
             auto q = t.Schemes();
             PrintSchemesReport(p, *q, ChosenFont(), Moment);
             return q;
         },
         "842 x 595",
         {"Scheme setup", "Start mont\\s+Start day\\s+Open time",
          "1\\s+Demo irrigation scheme\\s+012 345 6789\\s+012 345 6790\\s+"
          "o\\S+ce@demo-scheme.example\\s+October\\s+\\S+\\s+08:00\\s+demo"},
         true},
        {"users",
         [](Reports &t, print::PageCanvas &p) {
             auto &r = t;
             auto q = r.Users(r.yearDescr());
             // The totals are needed only while the report prints and end with the lambda; the
             // list alone is handed back.
             auto totals = r.UserTotals(r.yearDescr());
             PrintUsersReport(p, *q, *totals, ChosenFont(), Moment);
             return q;
         },
         "842 x 595",
         {"Users", "User id\\s+Name\\s+Area\\s+Quota\\s+Allocation",
          "\\(ha\\)\\s+\\(m3/ha\\)\\s+\\(m3\\)",
          "A001\\s+J. van der Merwe\\s+12.500\\s+12000\\s+150000\\s+0\\s+150000",
          "B010\\s+Riverside Orchards\\s+45.750\\s+11000\\s+503250",
          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text split in two
          "Totals\\s+123.750\\s+1445400\\s+0\\s+1445400\\s+35000\\s+0\\s+35000\\s+19500\\s+0"
          "\\s+19500"},
         true},
        {"flow_rate_orders",
         [](Reports &t, print::PageCanvas &p) {
             auto &r = t;
             // The volumes are 100 * 12 = 1200 and 80 * 10 = 800. The report is given its total of
             // 2000 as an argument, and the cancelled order counts towards it like the other.
             r.AddFlowOrder("A001", 3, "O", 100, 12);
             r.AddFlowOrder("A002", 3, "K", 80, 10);
             auto q = r.FlowOrders(r.yearDescr());
             PrintFlowRateOrdersReport(p, *q, 2000, ChosenFont(), Moment);
             return q;
         },
         "595 x 842",
         {"Water orders \\(Flow rate & Hours\\)",
          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text split in two
          "User id\\s+Week\\s+Order type\\s+Water type\\s+Flow rate \\(m3/h\\)\\s+Hours\\s+"
          "Volume \\(m3\\)\\s+Date & Time",
          "A001\\s+3\\s+Original\\s+Quota\\s+100\\s+12\\s+1200\\s+\\d\\d/\\d\\d/\\d{4} "
          "\\d\\d:\\d\\d:\\d\\d",
          "A002\\s+3\\s+Cancel\\s+Quota\\s+80\\s+10\\s+800", "Total\\s+2000"},
         true},
    };
}

} // namespace

// Each report as a user would read it from the PDF.
class ReportsToPdf : public Reports, public testing::WithParamInterface<int> {};

TEST_P(ReportsToPdf, PrintsTheListAsARuledTable)
{
    const ReportCase c = Cases()[size_t(GetParam())];
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
    auto printer = testpdf::PdfPrinter(path);
    std::unique_ptr<fbsql::Query> list;
    {
        // The block ends the canvas before the PDF is read. The document must already be finished
        // when the report returns, not just when the canvas goes.
        print::PrinterCanvas canvas(*printer);
        list = c.print(*this, canvas);
        EXPECT_FALSE(canvas.printing()) << c.name;
    }
    testpdf::Keep(path);
    // Two of the reports turn the page to landscape. The printer has to come back in portrait, or
    // the next job would inherit the turned page.
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait) << c.name;
    // The walk leaves the list on its last row.
    EXPECT_EQ(list->recNo(), list->rowCount() - 1) << c.name;
    EXPECT_TRUE(list->eof()) << c.name;

    const QString info = testpdf::PdfInfo(path);
    EXPECT_TRUE(info.contains(QLatin1String(c.pageSize))) << c.name << info.toStdString();
    const QString text = testpdf::PdfText(path);
    // Each pattern is looked for by itself in the whole text, so their order on the page is not
    // checked.
    for (const QString &pattern : c.lines)
        EXPECT_TRUE(text.contains(QRegularExpression(pattern)))
            << c.name << ": " << pattern.toStdString() << "\n"
            << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1"))) << c.name;
    // Works both ways: the week time table must not show the time of printing, and the others
    // must.
    EXPECT_EQ(text.contains(Stamp), c.footerStamp) << c.name;
}

// The names become part of the test names, where only letters, digits and underscores are allowed;
// hence flow_rate_orders with underscores.
INSTANTIATE_TEST_SUITE_P(All, ReportsToPdf, testing::Range(0, 4), [](const auto &info) {
    return std::string(Cases()[size_t(info.param)].name);
});

TEST_F(Reports, WideUsersTablePrintsSmallerUnderTitlesAtTenPoints)
{
    RecordingCanvas canvas;
    auto list = Users(yearDescr());
    auto totals = UserTotals(yearDescr());
    // The chosen font is 12 points, so both effects can be told apart: titles at 10 whatever was
    // chosen, and cells made smaller than 12 for the many columns.
    PrintUsersReport(canvas, *list, *totals, ChosenFont(12), Moment);

    const auto *title = canvas.findText(QStringLiteral("Users"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fontSize, 10);
    EXPECT_TRUE(title->bold);
    const auto *cell = canvas.findText(QStringLiteral("A001"));
    ASSERT_NE(cell, nullptr);
    EXPECT_LT(cell->fontSize, 12);
    EXPECT_FALSE(cell->bold);
    const auto *sum = canvas.findText(QStringLiteral("Totals"));
    ASSERT_NE(sum, nullptr);
    EXPECT_TRUE(sum->bold);
    // The totals stand in the same columns as the cells, so they must shrink with them and differ
    // only in being bold.
    EXPECT_EQ(sum->fontSize, cell->fontSize);
    // Landscape while printing, portrait after it.
    const auto ops = canvas.ops();
    // The orientation is taken from the operation that begins the document, since it has to be set
    // before the first page exists. The canvas itself shows only the state after printing.
    auto begin = std::find_if(ops.begin(), ops.end(), [](const auto &op) {
        return op.kind == RecordingCanvas::Kind::BeginDoc;
    });
    ASSERT_NE(begin, ops.end());
    EXPECT_EQ(begin->orientation, print::Orientation::Landscape);
    EXPECT_EQ(canvas.orientation(), print::Orientation::Portrait);
    EXPECT_EQ(canvas.documentCount(), 1);
}

// The flag chooses between the two reports that end in a line of totals; totalsText is the label
// that line starts with.
struct EmptyCase {
    const char *name;
    bool users;
    const char *totalsText;
};

class EmptyReports : public Reports, public testing::WithParamInterface<EmptyCase> {};

// An empty list still prints its page: head, frame, footer and the totals line.
TEST_P(EmptyReports, EmptyListPrintsHeadFrameAndTotals)
{
    const EmptyCase &c = GetParam();
    RecordingCanvas canvas;
    // No demo row belongs to this year, so both lists come back empty without deleting anything.
    // The row count below confirms it before the page is checked.
    const QString noYear = QStringLiteral("1900/1901");
    auto list = c.users ? Users(noYear) : FlowOrders(noYear);
    ASSERT_EQ(list->rowCount(), 0);
    if (c.users) {
        auto totals = UserTotals(noYear);
        PrintUsersReport(canvas, *list, *totals, ChosenFont(), Moment);
    } else {
        // The caller supplies the total here, so an empty list is printed with 0.
        PrintFlowRateOrdersReport(canvas, *list, 0, ChosenFont(), Moment);
    }
    EXPECT_EQ(canvas.pageCount(), 1) << c.name;
    const auto *totals = canvas.findText(QLatin1String(c.totalsText));
    ASSERT_NE(totals, nullptr) << c.name;
    EXPECT_TRUE(totals->bold);
    EXPECT_NE(canvas.findText(QStringLiteral("Page 1")), nullptr);
    EXPECT_NE(canvas.findText(Stamp), nullptr);
    EXPECT_GE(canvas.lines().size(), 4) << c.name; // the frame of the grid
}

INSTANTIATE_TEST_SUITE_P(Lists, EmptyReports,
                         testing::Values(EmptyCase{"users", true, "Totals"},
                                         EmptyCase{"flow_rate_orders", false, "Total"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Reports, WeekTimeTableHasOnlyThePageNumberUnderTheTable)
{
    // A short page, so that the weeks take several.
    RecordingCanvas canvas(QSize(4761, 4000));
    auto list = Weeks();
    // The page count below depends on there being enough weeks to overflow the short page.
    ASSERT_GT(list->rowCount(), 40);
    PrintWeeksReport(canvas, *list, ChosenFont(), yearDescr(), State.SchemeName);
    ASSERT_GE(canvas.pageCount(), 2);
    // On a page 4000 high this puts the limit at 4000 - 248 = 3752. Text that starts there or
    // lower counts as footer.
    const int bottomMargin = 2 * 124; // two lines of 10 points at 600 dpi
    for (int page = 1; page <= canvas.pageCount(); ++page) {
        QStringList footer;
        for (const auto &t : canvas.textsOn(page))
            if (t.y >= 4000 - bottomMargin && !t.text.isEmpty())
                footer << t.text;
        // The whole list is compared, so a time stamp or any other text beside the page number
        // fails the test. It also checks that the numbering starts at 1.
        EXPECT_EQ(footer, QStringList{QStringLiteral("Page %1").arg(page)});
        EXPECT_NE(canvas.findText(QStringLiteral("WEEK TIME TABLE: 2026/2027"), page), nullptr);
        EXPECT_NE(canvas.findText(QStringLiteral("Demo irrigation scheme"), page), nullptr);
    }
}

TEST_F(Reports, SchemeHeadingsAreTheOfficeTexts)
{
    RecordingCanvas canvas;
    auto list = Schemes();
    PrintSchemesReport(canvas, *list, ChosenFont(), Moment);
    QStringList heads;
    // The column heads are recognised as bold text in the size the canvas was left with. They are
    // compared in the order they were drawn, and "Start mont" is the expected wording, not a slip
    // in the test.
    for (const auto &t : canvas.textsOn(1))
        if (t.bold && t.fontSize == canvas.fontSize() && !t.text.isEmpty())
            heads << t.text;
    EXPECT_EQ(heads, (QStringList{"Id", "Scheme name", "Tel no", "Fax no", "E-mail", "Start mont",
                                  "Start day", "Open time", "FTP remote path"}));
}

// The reports' columns come from the lists' definitions; the pages are the
// ones offices have always printed: these headings, widths and alignments.
TEST(ReportLayouts, AreTheOfficesOwn)
{
    // Widths begin with a 0 that belongs to no column, so the width of column k is at index k.
    // LeftAligned uses the same numbers from 1: for the users, 16 and 17 are Canal and Turnout.
    struct Case {
        const char *name;
        const ListReportLayout &layout;
        QString headings;
        QString headings2;
        std::vector<int> widths;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"weeks",
         WeeksReportLayout(),
         "Week;From date;To date;Note;",
         {},
         {0, 6, 12, 12, 80},
         {1, 2, 3, 4}},
        {"schemes",
         SchemesReportLayout(),
         "Id;Scheme name;Tel no;Fax no;E-mail;Start mont;Start day;Open time;FTP remote path;",
         {},
         {0, 8, 35, 25, 25, 45, 12, 12, 12, 45},
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"users",
         UsersReportLayout(),
         "User id;Name;Area;Quota;Allocation;Quota used;Quota avail;% Used;% Avail;Extra vol;"
         "Extra used;Extra avail;Flexy vol;Flexy used;Flexy avail;Canal;Turnout;Route;",
         ";;(ha);(m3/ha);(m3);(m3);(m3);;;(m3);(m3);(m3);(m3);(m3);(m3);;;;",
         {0, 10, 28, 10, 10, 12, 12, 12, 8, 8, 12, 12, 12, 12, 12, 12, 6, 7, 5},
         {1, 2, 16, 17}},
        {"flow rate orders",
         FlowRateOrdersReportLayout(),
         "User id;Week  ;Order type;Water type;Flow rate (m3/h);Hours;Volume (m3)  ;Date & Time;",
         {},
         {0, 12, 8, 12, 12, 18, 8, 14, 20},
         {1, 3, 4, 8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as whole strings, so the closing semicolon and the two blanks after "Week" and
        // "Volume (m3)" count. In Headings2 an empty piece leaves a column without a unit: the
        // users' first two have none, and "(ha)" stands under Area.
        EXPECT_EQ(c.layout.Headings, c.headings);
        EXPECT_EQ(c.layout.Headings2, c.headings2);
        EXPECT_EQ(c.layout.Widths, c.widths);
        EXPECT_EQ(c.layout.LeftAligned, c.left);
    }
}

namespace {

// A printer that fails when the second page is begun.
class FailingPrinter : public RecordingCanvas {
public:
    // The same short page as in the week time table's test, so the list of weeks runs on to a
    // second page and newPage is reached.
    FailingPrinter() : RecordingCanvas(QSize(4761, 4000)) {}
    void newPage() override { throw print::PrinterError(QStringLiteral("Out of paper")); }
};

} // namespace

TEST_F(Reports, PrinterErrorEndsTheDocumentAndRestoresPortrait)
{
    FailingPrinter canvas;
    auto list = Weeks();
    try {
        PrintWeeksReport(canvas, *list, ChosenFont(), yearDescr(), State.SchemeName);
        // Reached only if the report returns without throwing, which would mean it hid the error
        // from its caller.
        FAIL() << "the printer error was swallowed";
    } catch (const print::PrinterError &e) {
        EXPECT_EQ(e.message(), "Out of paper");
    }
    // The error passes through the report, yet the document it had begun must be closed on the way
    // out.
    EXPECT_FALSE(canvas.printing());
    EXPECT_EQ(canvas.orientation(), print::Orientation::Portrait);
    // The printer takes the next job.
    auto again = Schemes();
    // The schemes fit on one page, so newPage is not called and the same canvas can finish this
    // job.
    PrintSchemesReport(canvas, *again, ChosenFont(), Moment);
    // Both documents count, the one that failed and the one printed after it.
    EXPECT_EQ(canvas.documentCount(), 2);
}
