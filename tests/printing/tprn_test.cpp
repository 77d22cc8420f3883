// Page printer laid out on a recording canvas: exact places of every text and line.
#include "pdf_support.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "printing/_print.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using print::RecordingCanvas;
using Kind = RecordingCanvas::Kind;

namespace {

// The fixed pixel numbers below are worked out for the default of 10 points; the wide table passes
// 12, so that its size differs from the title's.
QFont TableFont(int size = 10)
{
    return QFont(QStringLiteral("DejaVu Sans"), size);
}

// A three-column table: an id on the left, a name on the left, an amount on the right.
void FillSmallTable(TPrn &prn)
{
    prn.Title = QStringLiteral("Users");
    // Each semicolon ends a heading, so the last name needs one as well.
    prn.Headings = QStringLiteral("Id;Name;Amount;");
    // Widths are in characters of the table font and columns count from 1; entry 0 only keeps the
    // numbering. The sum, 8 + 30 + 12 = 50 characters, is what the tests use for the right edge.
    prn.Widths = {0, 8, 30, 12};
    prn.LeftAligned.set(1);
    prn.LeftAligned.set(2);
    prn.Footer = QStringLiteral("13/12/2026 10:00:00");
}

// Begins the document before Setup measures, then prints the head of page 1, which leaves Y at the
// place of the first data row. The margins are counted in lines, not pixels: top = 2 with a line
// of 124 pixels gives 248.
void Start(TPrn &prn, RecordingCanvas &canvas, int top = 2, int bottom = 3, int left = 4)
{
    canvas.beginDoc();
    prn.Setup(canvas, 10, top, bottom, left, TableFont());
    prn.PageHeader(canvas);
}

// Callers give the page first, then the two ends, and the pen width last: 3 for the thick lines, 1
// for the thin ones.
bool HasLine(const RecordingCanvas &c, const RecordingCanvas::Line &l)
{
    const auto all = c.lines();
    return std::find(all.begin(), all.end(), l) != all.end();
}

// In the default rounding mode lrint takes a half to the even neighbour: 2.5 gives 2 and 3.5 gives
// 4.
int RoundEven(double v)
{
    return int(std::lrint(v));
}

} // namespace

TEST(TPrn, SetupMeasuresTheTableFont)
{
    RecordingCanvas canvas;
    TPrn prn;
    FillSmallTable(prn);
    Start(prn, canvas);
    // The canvas answers for its current font, so size and weight are set to the table's before
    // anything is compared.
    canvas.setFontSize(10);
    canvas.setBold(false);
    EXPECT_EQ(canvas.fontHeight(), 83); // 10 points at 600 dpi
    // One and a half times the font height: 83 * 1.5 = 124.5, which comes out as 124. Margins,
    // heading band and rows are built from this number.
    EXPECT_EQ(prn.LineHeight, 124);
    EXPECT_EQ(prn.CharWidth, canvas.textWidth(QStringLiteral("0")));
    EXPECT_EQ(prn.Pad, RoundEven(prn.CharWidth * 0.5));
    EXPECT_EQ(prn.TopMargin, 2 * 124);
    EXPECT_EQ(prn.BottomMargin, 3 * 124);
    EXPECT_EQ(prn.LeftMargin, 4 * 124);
    // One more than the three columns, because index 0 counts too. Column n runs from Positions[n]
    // to Positions[n + 1], so Positions[4] is the table's right edge.
    EXPECT_EQ(prn.ColCount, 4);
    EXPECT_EQ(prn.PageHeight, canvas.height());
    EXPECT_EQ(prn.Positions[1], prn.LeftMargin);
    EXPECT_EQ(prn.Positions[4], prn.LeftMargin + 50 * prn.CharWidth);
    EXPECT_EQ(prn.PageNo, 1);
}

// The text should stand only once on the page, since the test takes the first recorded one that
// matches.
struct PlacementCase {
    const char *name;
    int col;
    bool heading;
    QString text;
};

class Placement : public testing::TestWithParam<PlacementCase> {};

// Left columns start at their edge; right headings end at the next edge and
// right data cells half a character before it.
TEST_P(Placement, TextStandsWhereItsAlignmentSays)
{
    const PlacementCase &c = GetParam();
    RecordingCanvas canvas;
    TPrn prn;
    FillSmallTable(prn);
    Start(prn, canvas);
    prn.Cells[1] = QStringLiteral("U001");
    prn.Cells[2] = QStringLiteral("Smith");
    prn.Cells[3] = QStringLiteral("1234.500");
    prn.PrintLine(canvas, false, true);

    const auto texts = canvas.texts();
    auto it = std::find_if(texts.begin(), texts.end(),
                           [&](const auto &t) { return t.text == c.text; });
    ASSERT_NE(it, texts.end()) << c.name;
    // Headings are bold and data cells are not, so the width has to be taken in the font the text
    // was recorded with.
    canvas.setBold(it->bold);
    canvas.setFontSize(it->fontSize);
    const int w = canvas.textWidth(c.text);
    // A left text has a fixed start whatever its width; a right one has a fixed end, so x + w is
    // compared. The amount in column 3 must end at Positions[4] - Pad, its heading at
    // Positions[4].
    if (prn.LeftAligned.test(c.col))
        EXPECT_EQ(it->x, prn.Positions[c.col]) << c.name;
    else if (c.heading)
        EXPECT_EQ(it->x + w, prn.Positions[c.col + 1]) << c.name;
    else
        EXPECT_EQ(it->x + w, prn.Positions[c.col + 1] - prn.Pad) << c.name;
    EXPECT_EQ(it->bold, c.heading) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, Placement,
    testing::Values(PlacementCase{"left heading", 1, true, QStringLiteral("Id")},
                    PlacementCase{"second left heading", 2, true, QStringLiteral("Name")},
                    PlacementCase{"right heading", 3, true, QStringLiteral("Amount")},
                    PlacementCase{"left cell", 1, false, QStringLiteral("U001")},
                    PlacementCase{"second left cell", 2, false, QStringLiteral("Smith")},
                    PlacementCase{"right cell", 3, false, QStringLiteral("1234.500")}),
    [](const auto &info) {
        // GoogleTest takes letters, digits and underscores in a test name, so "left heading"
        // becomes left_heading.
        std::string s = info.param.name;
        std::replace(s.begin(), s.end(), ' ', '_');
        return s;
    });

// A left text longer than its column (a 45-character name, a long FTP path in
// the last column) stops at the column's edge; short ones print whole.
TEST(TPrn, LeftTextsStopAtTheirColumn)
{
    RecordingCanvas canvas;
    TPrn prn;
    FillSmallTable(prn);
    Start(prn, canvas);
    // 24 characters for a column of 8, and 64 below for a column of 30, so both have to be cut.
    prn.Cells[1] = QStringLiteral("U001-WITH-A-VERY-LONG-ID");
    prn.Cells[2] =
        QStringLiteral("Kleinfontein Estate and Sons (Proprietary) Ltd of the Upper Vaal");
    prn.Cells[3] = QStringLiteral("1234.500");
    prn.PrintLine(canvas, false, true);
    for (const auto &t : canvas.texts()) {
        canvas.setBold(t.bold);
        canvas.setFontSize(t.fontSize);
        for (int col = 1; col <= 2; ++col) {
            // Headings of left columns begin at the same x as the cells under them, so bold texts
            // are passed over.
            if (t.x != prn.Positions[col] || t.bold)
                continue;
            SCOPED_TRACE(t.text.toStdString());
            EXPECT_LE(t.x + canvas.textWidth(t.text), prn.Positions[col + 1] - prn.Pad);
            EXPECT_TRUE(prn.Cells[col].startsWith(t.text));
            // As much as fits: one more character would not.
            EXPECT_GT(t.x + canvas.textWidth(prn.Cells[col].left(t.text.size() + 1)),
                      prn.Positions[col + 1] - prn.Pad);
        }
    }
    EXPECT_NE(canvas.findText(QStringLiteral("1234.500")), nullptr);
}

struct BandCase {
    const char *name;
    QString headings2;
    QString headings3;
    int firstRowLines10; // first data row below the heading top, in tenths of a line
    // Tenths keep the offsets whole numbers: a heading offset of 4 is 0.4 of a line, which at 124
    // pixels is 49.6, rounded to 50.
    std::vector<int> headingRowOffsets10;
};

class HeadingBand : public testing::TestWithParam<BandCase> {};

// One heading row sits in a band of 1.8 lines; two or three take one line each.
TEST_P(HeadingBand, FirstRowFollowsTheHeadings)
{
    const BandCase &c = GetParam();
    RecordingCanvas canvas;
    TPrn prn;
    FillSmallTable(prn);
    prn.Headings2 = c.headings2;
    prn.Headings3 = c.headings3;
    Start(prn, canvas);
    // GridTop is where the frame's vertical lines end, half a character above the band; adding Pad
    // gives the band's own top.
    const int top = prn.GridTop + prn.Pad; // Y where the heading band starts
    const int lh = prn.LineHeight;
    EXPECT_EQ(top, prn.TopMargin + prn.TitleHeight);

    // Each heading row has one mark: Id in the first, (ha) in the second, (x) in the third. They
    // are collected in the order of drawing, which must be top down to match the offsets.
    std::vector<int> rows;
    for (const auto &t : canvas.texts())
        if (t.text == "Id" || t.text == "(ha)" || t.text == "(x)")
            rows.push_back(t.y);
    // The loop indexes both lists, so a difference in length has to stop the test here.
    ASSERT_EQ(rows.size(), c.headingRowOffsets10.size()) << c.name;
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], top + RoundEven(lh * c.headingRowOffsets10[i] / 10.0)) << c.name;

    int expected = top;
    // A single row is placed in two steps, each rounded by itself: with a line of 124 they are
    // 49.6 to 50 and 173.6 to 174, together 224, while 1.8 lines in one go would give 223. Two and
    // three rows are whole lines, 248 and 372.
    if (c.headings2.isEmpty())
        expected += RoundEven(lh * 0.4) + RoundEven(lh * 1.4);
    else
        expected += lh * c.firstRowLines10 / 10;
    EXPECT_EQ(prn.Y, expected) << c.name;

    // The thick line under the headings stands half a character above the first row.
    EXPECT_TRUE(HasLine(canvas, {1, prn.LeftMargin - prn.Pad, prn.Y - prn.Pad,
                                 prn.Positions[4] + prn.Pad, prn.Y - prn.Pad, 3}))
        << c.name;
    // The matching line above the headings; top - Pad equals GridTop, so the frame's verticals
    // meet it.
    EXPECT_TRUE(HasLine(canvas, {1, prn.LeftMargin - prn.Pad, top - prn.Pad,
                                 prn.Positions[4] + prn.Pad, top - prn.Pad, 3}))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeadingBand,
    testing::Values(BandCase{"one_row", {}, {}, 18, {4}},
                    BandCase{"two_rows", QStringLiteral(";(ha);;"), {}, 20, {0, 10}},
                    BandCase{"three_rows",
                             QStringLiteral(";(ha);;"),
                             QStringLiteral(";;(x);"),
                             30,
                             {0, 10, 20}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TPrn, SemicolonAloneGivesNoHeadingLines)
{
    RecordingCanvas canvas;
    TPrn prn;
    prn.Title = QStringLiteral("Notes");
    prn.SubTitle = QStringLiteral("Scheme A");
    // One empty heading still makes a column, hence a ColCount of 2, but it sets NoHeadings and
    // the lines around the headings are left out.
    prn.Headings = QStringLiteral(";");
    prn.Widths = {0, 40};
    Start(prn, canvas);

    EXPECT_TRUE(prn.NoHeadings);
    EXPECT_EQ(prn.ColCount, 2);
    EXPECT_NE(canvas.findText(QStringLiteral("Notes")), nullptr);
    EXPECT_NE(canvas.findText(QStringLiteral("Scheme A")), nullptr);
    EXPECT_TRUE(canvas.lines().isEmpty()); // no line above or below the headings
    const int top = prn.TopMargin + 2 * prn.TitleHeight;
    EXPECT_EQ(prn.GridTop, top - prn.Pad);
    // Of the heading band just the first 0.4 of a line remains, 50 pixels with a line of 124.
    EXPECT_EQ(prn.Y, top + RoundEven(prn.LineHeight * 0.4));
    for (const auto &t : canvas.texts())
        EXPECT_TRUE(t.text == "Notes" || t.text == "Scheme A") << t.text.toStdString();
}

TEST(TPrn, HeadingsWithoutFinalSemicolonLoseTheLastOne)
{
    RecordingCanvas canvas;
    TPrn prn;
    // Two semicolons end two headings. "To" has none after it, so it makes no column although
    // Widths has an entry for it: the right edge lies at 6 + 12 = 18 characters.
    prn.Headings = QStringLiteral("Week;From;To");
    prn.Widths = {0, 6, 12, 12};
    Start(prn, canvas);
    EXPECT_EQ(prn.ColCount, 3); // two columns
    EXPECT_EQ(prn.Head1[1], "Week");
    EXPECT_EQ(prn.Head1[2], "From");
    EXPECT_EQ(prn.Head1[3], "");
    EXPECT_NE(canvas.findText(QStringLiteral("From")), nullptr);
    EXPECT_EQ(canvas.findText(QStringLiteral("To")), nullptr);
    EXPECT_EQ(prn.Positions[3], prn.LeftMargin + 18 * prn.CharWidth);
}

TEST(TPrn, WideTableShrinksTheTableFontButNotTheTitle)
{
    RecordingCanvas canvas;
    TPrn prn;
    prn.Title = QStringLiteral("Users");
    prn.Headings = QStringLiteral("A;B;C;");
    prn.Widths = {0, 40, 40, 40}; // 120 characters at 10 points is wider than the page
    canvas.beginDoc();
    // The margins come from the font before any shrinking, so the line height of the full 12
    // points is measured here, ahead of Setup: 100 pixels at 600 dpi give a line of 150.
    canvas.setFont(TableFont(12));
    const int baseLine = int(canvas.fontHeight() * 1.5);
    prn.Setup(canvas, 10, 2, 3, 4, TableFont(12));
    prn.PageHeader(canvas);
    prn.Cells = {};
    prn.Cells[1] = QStringLiteral("x");
    // Printing a row leaves the canvas in the table font, so fontSize() below is the size the
    // table was shrunk to.
    prn.PrintLine(canvas, false, true);

    EXPECT_LT(canvas.fontSize(), 12);
    EXPECT_GE(canvas.fontSize(), TPrn::MinFontSize);
    EXPECT_LE(prn.Positions[4], canvas.width());
    // This is the title's size, the second argument of Setup, which the shrinking does not touch.
    EXPECT_EQ(prn.FontSize, 10);
    EXPECT_EQ(prn.TopMargin, 2 * baseLine); // margins keep their first values
    EXPECT_EQ(prn.LeftMargin, 4 * baseLine);
    EXPECT_LT(prn.LineHeight, baseLine);
    const auto *title = canvas.findText(QStringLiteral("Users"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fontSize, 10);
    EXPECT_TRUE(title->bold);
    EXPECT_EQ(canvas.findText(QStringLiteral("x"))->fontSize, canvas.fontSize());
    // One size larger would not have fitted.
    canvas.setFontSize(canvas.fontSize() + 1);
    EXPECT_GT(prn.LeftMargin + 120 * canvas.textWidth(QStringLiteral("0")), canvas.width());
}

TEST(TPrn, ShrinkingStopsAtFourPoints)
{
    RecordingCanvas canvas;
    TPrn prn;
    prn.Headings = QStringLiteral("A;B;");
    // 4000 characters do not fit even at the smallest size. Setup accepts such a table, whereas it
    // throws for too many columns.
    prn.Widths = {0, 2000, 2000};
    Start(prn, canvas);
    EXPECT_EQ(canvas.fontSize(), TPrn::MinFontSize);
    EXPECT_GT(prn.Positions[3], canvas.width()); // left as it is; the page cuts it
}

// slack moves the limit against the end of row six: 0 puts both at the same pixel, -1 puts the
// limit one pixel higher.
struct BreakCase {
    const char *name;
    int slack; // page height beyond the exact fit of six rows
    int rowsOnFirstPage;
};

class PageBreak : public testing::TestWithParam<BreakCase> {};

// A row whose bottom reaches the bottom margin exactly stays; one pixel less and it moves.
TEST_P(PageBreak, RowGoesToTheNextPageOnlyWhenItWouldPassTheMargin)
{
    const BreakCase &c = GetParam();
    // Measure the head on a tall page first: nothing of it depends on the height.
    int headEnd = 0, lh = 0, bm = 0;
    {
        RecordingCanvas probe;
        TPrn prn;
        // The probe needs the same texts as the real run: without the subtitle its head would be
        // shorter and headEnd too small.
        FillSmallTable(prn);
        prn.SubTitle = QStringLiteral("Scheme A");
        Start(prn, probe);
        headEnd = prn.Y;
        lh = prn.LineHeight;
        bm = prn.BottomMargin;
    }
    // Room for the head, six rows and the bottom margin. With a line of 124 row six ends at
    // headEnd + 744, which is exactly height - bm when slack is 0.
    const int height = headEnd + 6 * lh + bm + c.slack;
    RecordingCanvas canvas(QSize(4761, height));
    TPrn prn;
    FillSmallTable(prn);
    prn.SubTitle = QStringLiteral("Scheme A");
    Start(prn, canvas);
    // Eight rows need a second page but no third: they split 6 + 2 or 5 + 3.
    for (int i = 1; i <= 8; ++i) {
        prn.Cells[1] = QStringLiteral("R%1").arg(i);
        prn.PrintLine(canvas, false, true);
    }
    prn.EndPrint(canvas);

    EXPECT_EQ(canvas.pageCount(), 2) << c.name;
    for (int i = 1; i <= 8; ++i) {
        const auto *t = canvas.findText(QStringLiteral("R%1").arg(i));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->page, i <= c.rowsOnFirstPage ? 1 : 2) << c.name << " row " << i;
    }
    const auto *last = canvas.findText(QStringLiteral("R%1").arg(c.rowsOnFirstPage));
    EXPECT_LE(last->y + lh, height - bm);
    // The next page repeats the head and counts on.
    for (const char *s : {"Users", "Scheme A", "Id", "Name", "Amount"})
        EXPECT_NE(canvas.findText(QString::fromLatin1(s), 2), nullptr) << s;
    EXPECT_NE(canvas.findText(QStringLiteral("Page 1"), 1), nullptr);
    EXPECT_NE(canvas.findText(QStringLiteral("Page 2"), 2), nullptr);
    // The first row moved over stands as high as row 1 did on page 1, because both pages carry the
    // same head.
    const auto *next = canvas.findText(QStringLiteral("R%1").arg(c.rowsOnFirstPage + 1));
    EXPECT_EQ(next->y, headEnd);
}

INSTANTIATE_TEST_SUITE_P(Limit, PageBreak,
                         testing::Values(BreakCase{"exact_fit", 0, 6},
                                         BreakCase{"one_pixel_short", -1, 5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TPrn, EmptyReportPrintsOnePageWithFrameAndFooter)
{
    RecordingCanvas canvas;
    TPrn prn;
    FillSmallTable(prn);
    // EndPrint turns the paper back to portrait, which shows only if it was landscape before.
    canvas.setOrientation(print::Orientation::Landscape);
    Start(prn, canvas);
    // With no rows, the frame closes at the place where the first row would have stood.
    const int y = prn.Y;
    prn.EndPrint(canvas);

    EXPECT_EQ(canvas.pageCount(), 1);
    EXPECT_FALSE(canvas.printing());
    EXPECT_EQ(canvas.orientation(), print::Orientation::Portrait);
    const int l = prn.LeftMargin - prn.Pad, r = prn.Positions[4] + prn.Pad;
    const int p = prn.Pad;
    // Verticals run from the bottom up to GridTop. A left column has its line half a character
    // before its edge, a right column half a character after it. The closing rule stands Pad above
    // the thick bottom border.
    const std::vector<RecordingCanvas::Line> frame = {
        {1, l, y - p, r, y - p, 1},                                         // closing rule
        {1, prn.Positions[1] - p, y, prn.Positions[1] - p, prn.GridTop, 3}, // left border
        {1, prn.Positions[2] - p, y, prn.Positions[2] - p, prn.GridTop, 1}, // left column
        {1, prn.Positions[3] + p, y, prn.Positions[3] + p, prn.GridTop, 1}, // right column
        {1, r, y, r, prn.GridTop, 3},                                       // right border
        {1, l, y, r, y, 3},                                                 // bottom border
    };
    for (const auto &line : frame)
        EXPECT_TRUE(HasLine(canvas, line)) << line.x1 << "," << line.y1;
    // The bottom margin starts here and both texts stand inside it: the footer a third of a line
    // down, 41 of 124 pixels, the page number half a line, 62.
    const int base = prn.PageHeight - prn.BottomMargin;
    const auto *footer = canvas.findText(prn.Footer);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->x, prn.LeftMargin);
    EXPECT_EQ(footer->y, base + prn.LineHeight / 3);
    const auto *page = canvas.findText(QStringLiteral("Page 1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->x + canvas.textWidth(QStringLiteral("Page 1")), prn.Positions[4]);
    EXPECT_EQ(page->y, base + prn.LineHeight / 2);
}

TEST(TPrn, TitleBlockIsCentredOverTheTable)
{
    RecordingCanvas canvas;
    TPrn prn;
    FillSmallTable(prn);
    // Lines[2] stays empty and takes no room: "Third" follows directly under the first centred
    // line.
    prn.Lines[1] = QStringLiteral("First centred line");
    prn.Lines[3] = QStringLiteral("Third");
    prn.SubTitle = QStringLiteral("Scheme A");
    prn.BlockWidths = {0, 10, 20, 0, 0};
    prn.Block[1][1] = QStringLiteral("Area:");
    prn.Block[1][2] = QStringLiteral("12 ha");
    Start(prn, canvas);

    // The middle of the table, not of the page: half of its 50 characters, counted from the left
    // margin.
    const int mid = (prn.Positions[4] - prn.LeftMargin) / 2 + prn.LeftMargin;
    for (const char *s : {"Users", "First centred line", "Third", "Scheme A"}) {
        const auto *t = canvas.findText(QString::fromLatin1(s));
        ASSERT_NE(t, nullptr) << s;
        canvas.setFontSize(t->fontSize);
        canvas.setBold(t->bold);
        EXPECT_EQ(t->x, mid - canvas.textWidth(t->text) / 2) << s;
    }
    const int lh = prn.LineHeight, th = prn.TitleHeight, top = prn.TopMargin;
    EXPECT_EQ(canvas.findText(QStringLiteral("Users"))->y, top);
    EXPECT_EQ(canvas.findText(QStringLiteral("First centred line"))->y, top + lh);
    EXPECT_EQ(canvas.findText(QStringLiteral("Third"))->y, top + 2 * lh);
    // Two lines below "Third", so one blank line parts the centred lines from the subtitle.
    EXPECT_EQ(canvas.findText(QStringLiteral("Scheme A"))->y, top + 4 * lh);
    const auto *area = canvas.findText(QStringLiteral("12 ha"));
    // The block has column widths of its own: its second column starts after the 10 characters of
    // BlockWidths[1], not after the 8 of the table's first column.
    EXPECT_EQ(area->x, prn.LeftMargin + 10 * prn.CharWidth);
    EXPECT_EQ(area->y, top + 4 * lh + th);
    // One line for the filled row of the block, half a line of space, then up by Pad to the top of
    // the frame.
    EXPECT_EQ(prn.GridTop, top + 5 * lh + th + lh / 2 - prn.Pad);
}

TEST(TPrn, BoldTotalsLineAndRuleAboveEachRow)
{
    RecordingCanvas canvas;
    TPrn prn;
    FillSmallTable(prn);
    Start(prn, canvas);
    const int y = prn.Y;
    prn.Cells[1] = QStringLiteral("Totals");
    prn.PrintLine(canvas, true, true);
    EXPECT_TRUE(canvas.findText(QStringLiteral("Totals"))->bold);
    // The weight is put back after the row, or the next text measured on this canvas would be
    // taken as bold.
    EXPECT_FALSE(canvas.bold());
    // The thick line under the headings lies at this same height; the pen width of 1 tells the
    // row's own rule from it.
    EXPECT_TRUE(HasLine(canvas, {1, prn.LeftMargin - prn.Pad, y - prn.Pad,
                                 prn.Positions[4] + prn.Pad, y - prn.Pad, 1}));
    EXPECT_EQ(prn.Y, y + prn.LineHeight);
}

// 149 columns pass and 150 do not; a left mark passes at 150 and not at 151. Marks count even
// beyond the table's own columns, as the cases with 3 columns show.
struct LimitCase {
    const char *name;
    int columns;
    int leftAligned;
    bool refused;
};

class Limits : public testing::TestWithParam<LimitCase> {};

TEST_P(Limits, TooManyColumnsAreRefusedBeforeAnythingIsDrawn)
{
    const LimitCase &c = GetParam();
    RecordingCanvas canvas;
    TPrn prn;
    prn.Headings = QString(QStringLiteral("h;")).repeated(c.columns);
    // One width for each column plus entry 0, so that a refusal cannot come from missing widths.
    prn.Widths.assign(size_t(c.columns + 1), 1);
    prn.LeftAligned.set(size_t(c.leftAligned));
    canvas.beginDoc();
    if (c.refused) {
        EXPECT_THROW(prn.Setup(canvas, 10, 2, 3, 4, TableFont()), TableLayoutError) << c.name;
        EXPECT_TRUE(canvas.texts().isEmpty());
        EXPECT_TRUE(canvas.lines().isEmpty());
    } else {
        prn.Setup(canvas, 10, 2, 3, 4, TableFont());
        prn.PageHeader(canvas);
        prn.EndPrint(canvas);
        EXPECT_EQ(prn.ColCount, c.columns + 1) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, Limits,
                         testing::Values(LimitCase{"149_columns", 149, 150, false},
                                         LimitCase{"150_columns", 150, 1, true},
                                         LimitCase{"left_aligned_151", 3, 151, true},
                                         LimitCase{"left_aligned_255", 3, 255, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TPrn, MissingWidthsAreRefused)
{
    RecordingCanvas canvas;
    TPrn prn;
    prn.Headings = QStringLiteral("A;B;C;");
    // Three entries where three columns need four, since entry 0 belongs to no column.
    prn.Widths = {0, 5, 5};
    EXPECT_THROW(prn.Setup(canvas, 10, 2, 3, 4, TableFont()), TableLayoutError);
}

// The same layout on a real PDF printer, read back as text.
TEST(TPrnPdf, TableReadsBackFromThePdf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.pdf"));
    auto printer = testpdf::PdfPrinter(path);
    print::PrinterCanvas canvas(*printer);
    {
        print::DocumentScope doc(canvas, print::Orientation::Landscape);
        TPrn prn;
        FillSmallTable(prn);
        prn.Setup(canvas, 10, 2, 3, 4, TableFont());
        prn.PageHeader(canvas);
        // Rows of 10 points at one and a half times the height take about 15 points, so 60 need
        // about 900, more than the 595 of a landscape A4 page.
        for (int i = 1; i <= 60; ++i) {
            prn.Cells[1] = QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0'));
            prn.Cells[2] = QStringLiteral("Name %1").arg(i);
            prn.Cells[3] = QString::number(i * 100);
            prn.PrintLine(canvas, false, true);
        }
        prn.EndPrint(canvas);
        EXPECT_EQ(canvas.orientation(), print::Orientation::Portrait);
    }
    testpdf::Keep(path);
    const QStringList pages = testpdf::Pages(testpdf::PdfText(path));
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(testpdf::PdfInfo(path).contains(QStringLiteral("842 x 595"))); // landscape A4
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Users"))) << p;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Amount"))) << p;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1").arg(p + 1))) << p;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("13/12/2026 10:00:00"))) << p;
    }
    const QString all = pages.join(QString());
    // For 30 the pattern asks for U030, Name 30 and 3000. The gaps match any run of white space,
    // because the extracted text need not keep the number of spaces between columns.
    for (int i : {1, 30, 60})
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("U%1\\s+Name %2\\s+%3")
                                                        .arg(i, 3, 10, QLatin1Char('0'))
                                                        .arg(i)
                                                        .arg(i * 100))))
            << i;
}

// Widths on a printing canvas are what the printer's own metrics give for the
// same font, for the numbers of a report's columns and for other texts.
TEST(TPrnPdf, WidthsWhilePrintingAreThePrintersMetrics)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto printer = testpdf::PdfPrinter(dir.filePath(QStringLiteral("widths.pdf")));
    print::PrinterCanvas canvas(*printer);
    // Plain numbers, numbers with signs, separators or spaces at an end, and texts with letters.
    // AV is a pair that many fonts kern, so adding up the widths of single characters could give a
    // different sum.
    const QStringList texts{QStringLiteral("0"),
                            QStringLiteral("7"),
                            QStringLiteral("11"),
                            QStringLiteral("1.5"),
                            QStringLiteral("-0.125"),
                            QStringLiteral("12345678901234"),
                            QStringLiteral("4,711.00"),
                            QStringLiteral("99.9 %"),
                            QStringLiteral("13/12/2026 10:00:00"),
                            QStringLiteral("+17"),
                            QStringLiteral("25  "),
                            QStringLiteral(" 1"),
                            QStringLiteral("1e5"),
                            QStringLiteral("Page 12"),
                            QStringLiteral("Quota used"),
                            QStringLiteral("AVAV 1.1"),
                            QStringLiteral("7.")};
    struct FontCase {
        const char *family;
        int points;
        bool bold;
    };
    // Family, size and weight change from one entry to the next, so a width kept from an earlier
    // font would show up as a difference.
    const FontCase fonts[] = {{"DejaVu Sans", 10, false},
                              {"DejaVu Sans", 10, true},
                              {"DejaVu Serif", 7, false},
                              {"Liberation Sans", 9, false},
                              {"Liberation Serif", 12, true}};
    for (const FontCase &f : fonts) {
        canvas.setFontName(QString::fromLatin1(f.family));
        canvas.setFontSize(f.points);
        canvas.setBold(f.bold);
        QList<int> expected;
        for (const QString &t : texts)
            expected.append(canvas.textWidth(t)); // not printing: the device's metrics
        canvas.beginDoc();
        for (int round = 0; round < 2; ++round) // measured, then known
            for (qsizetype i = 0; i < texts.size(); ++i)
                EXPECT_EQ(canvas.textWidth(texts[i]), expected[i])
                    << f.family << ' ' << f.points << (f.bold ? " bold " : " ")
                    << qPrintable(texts[i]);
        // Printing has to end here, or the next font's expected widths would come from the
        // printing canvas and be compared with themselves.
        canvas.endDoc();
    }
}
