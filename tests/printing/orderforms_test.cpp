// Application forms drawn on a recording canvas, on PDF pages and in the preview.
#include "ui/ui_support.h"
#include "pdf_support.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "orders/_previewf.h"
#include "printing/orderforms.h"

#include <QLabel>
#include <QPixmap>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ovra;

using print::RecordingCanvas;

namespace {

// Checks the water order forms by drawing them and reading back what was drawn. The layout tests
// build rows with Order or Orders, let Draw put one page on a recording canvas, and compare its
// texts and lines with positions from an OrderFormGeometry of the same W and H, so both sides
// round alike. The printing test writes a PDF and examines its page count, size and extracted
// text. The Preview tests share a fixture: the form and the test work on the same paging record,
// and the drawing callback notes each page it is asked for.
constexpr int W = 7016; // A4 landscape at 600 dpi
// 210 mm at 600 dpi is 4960.6, and the 297 mm of W is 7015.7, both rounded to whole dots.
constexpr int H = 4961;

// Fills the first two slots only; the totals stand for 120 over 24 hours, 120 * 24 = 2880,
// negative for type index 2, which the form prints as Cancel. Week 1 starts on Sunday 6 October
// 2013 and each later week seven days on, so week 7 starts on 17 November.
OrderFormRow Order(int week, const QString &user, int typeIndex = 0)
{
    OrderFormRow r;
    r.WEEKNO = week;
    r.USERID = user;
    r.OPENTIME = QStringLiteral("06:00");
    r.OrderTypeIndex = typeIndex;
    r.Q[0] = 120;
    r.H[0] = 12;
    r.Q[1] = 120;
    r.H[1] = 12;
    r.TOTALQ = typeIndex == 2 ? -2880 : 2880;
    r.TOTALH = 24;
    r.WeekFrom = QDate(2013, 10, 6).addDays(7 * (week - 1));
    return r;
}

// n orders of one user, each tagged by its open time ("T001", ...).
QList<OrderFormRow> Orders(int n)
{
    QList<OrderFormRow> rows;
    for (int i = 1; i <= n; ++i) {
        rows.append(Order(i, QStringLiteral("U001")));
        // Zero-padded to three digits so that the pattern in Tags finds it and TagsFrom can build
        // the same text.
        rows.last().OPENTIME = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    return rows;
}

// The name given here shows only when the rows carry no UserName of their own. The monday flag
// makes the scheme's week start on Monday instead of Sunday.
OrderFormHeader Header(bool monday = false)
{
    return {QStringLiteral("Vaal Harts North"), QStringLiteral("J. Smith"),
            QStringLiteral("2013/2014"), QDate(2013, 10, 1), monday};
}

RecordingCanvas Draw(int page, const QList<OrderFormRow> &rows, bool monday = false)
{
    // The canvas is made in portrait size, H wide and W high, and then turned, so the page is
    // drawn W wide and H high. The turn is itself recorded as an operation ahead of the drawing.
    RecordingCanvas canvas(QSize(H, W));
    canvas.setOrientation(print::Orientation::Landscape);
    DrawOrderPage(canvas, page, W, H, Header(monday), rows);
    return canvas;
}

// The texts of a page that match a pattern, in drawing order.
QStringList Matching(const RecordingCanvas &c, const char *pattern)
{
    QStringList found;
    const QRegularExpression re(QString::fromLatin1(pattern));
    for (const auto &t : c.texts())
        if (re.match(t.text).hasMatch())
            found << t.text;
    return found;
}

// The anchors demand that the whole text is a tag, so each order drawn yields one entry and the
// order of the list is the drawing order.
QStringList Tags(const RecordingCanvas &c)
{
    return Matching(c, "^T\\d{3}$");
}

// 26 lines that are on a page even without orders.
constexpr int HeaderLines = 4 + 13 + 1 + 8;
// Two rules across the sheet, and 23 column boundaries drawn separately on each of the order's two
// lines: 48 in all. A full page of twelve orders thus has 26 + 48 * 12 = 602 lines.
constexpr int LinesPerOrder = 2 + 2 * 23;

} // namespace

TEST(OrderForms, GeometryFollowsTheSheet)
{
    const OrderFormGeometry g(W, H);
    EXPECT_EQ(g.X(297), W);
    // Integer division truncates: 15 * 7016 / 297 gives 354.
    EXPECT_EQ(g.X(15), 15 * W / 297);
    EXPECT_EQ(g.P(1), 10 * H / 210);
    EXPECT_EQ(g.P(6), 48 * H / 210);
    EXPECT_EQ(g.P(7), g.P(6) + 6 * H / 210);
    // The row height is truncated before it is multiplied: 6 * 4961 / 210 is 141, so P(30) is 1133
    // + 24 * 141 = 4517. Multiplying first would give 4534 and uneven rows. The 24 rows from P(6)
    // to P(30) hold twelve orders of two lines each.
    EXPECT_EQ(g.P(30), g.P(6) + 24 * (6 * H / 210));
    EXPECT_LT(g.P(30), H);
    EXPECT_EQ(OrderFormGeometry::Columns().front(), 15);
    EXPECT_EQ(OrderFormGeometry::Columns().back(), 270);
}

// One page of a list of the given length; pages is the count expected for the whole list, page the
// one that is drawn.
struct PagingCase {
    int orders;
    int pages;
    int page;
    QStringList tags; // orders drawn on that page, in order
};

class FormPaging : public testing::TestWithParam<PagingCase> {};

TEST_P(FormPaging, TwelveOrdersAPage)
{
    const PagingCase &c = GetParam();
    EXPECT_EQ(OrderFormPageCount(c.orders), c.pages);
    const RecordingCanvas canvas = Draw(c.page, Orders(c.orders));
    EXPECT_EQ(Tags(canvas), c.tags);
    // The exact count catches rules drawn for empty places as well as missing ones: with no orders
    // only the 26 header lines may remain.
    EXPECT_EQ(canvas.lines().size(), HeaderLines + LinesPerOrder * c.tags.size());
    EXPECT_NE(canvas.findText(QStringLiteral("Application for Water")), nullptr);
    EXPECT_NE(canvas.findText(QStringLiteral("Name: J. Smith")), nullptr);
}

// Both ends are included, so TagsFrom(13, 13) is the single tag T013.
QStringList TagsFrom(int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
    return l;
}

// The cases sit on the edges: an empty list still gives one page, 12 orders fill a page without
// opening another, and 13 and 25 each leave one order alone on the last page.
INSTANTIATE_TEST_SUITE_P(
    Orders, FormPaging,
    testing::Values(PagingCase{0, 1, 1, {}}, PagingCase{12, 1, 1, TagsFrom(1, 12)},
                    PagingCase{13, 2, 1, TagsFrom(1, 12)}, PagingCase{13, 2, 2, TagsFrom(13, 13)},
                    PagingCase{25, 3, 3, TagsFrom(25, 25)}));

// A list of several users: a new page at every change of user, each page
// under its own user's name, twelve orders a page within a user.
TEST(OrderForms, EachPageListsOneUserUnderThatUsersName)
{
    QList<OrderFormRow> rows;
    const std::pair<const char *, int> users[] = {{"U001", 3}, {"U002", 14}, {"U003", 1}};
    for (const auto &[user, count] : users) {
        for (int i = 1; i <= count; ++i) {
            rows.append(Order(i, QLatin1String(user)));
            rows.last().UserName = QStringLiteral("Name of ") + QLatin1String(user);
        }
    }
    // Each entry is the index of a page's first row. U002 starts at 3 and its 14 orders break
    // after twelve, at 15; U003 starts at 17 although the page before it holds only two orders.
    EXPECT_EQ(OrderFormPageStarts(rows), (QList<int>{0, 3, 15, 17}));
    EXPECT_EQ(OrderFormPageCount(rows), 4);
    const struct {
        int page;
        const char *user;
        int orders;
    } pages[] = {{1, "U001", 3}, {2, "U002", 12}, {3, "U002", 2}, {4, "U003", 1}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        const RecordingCanvas canvas = Draw(p.page, rows);
        // Each order prints its user's id once, so the page must show exactly this many copies of
        // one id and none of another. The anchors keep the "Name of U001" heading out of the
        // match.
        EXPECT_EQ(Matching(canvas, "^U\\d{3}$"), QStringList(p.orders, QLatin1String(p.user)));
        EXPECT_NE(canvas.findText(QStringLiteral("Name: Name of ") + QLatin1String(p.user)),
                  nullptr);
    }
    // One user's list keeps the head's name, as it always has.
    EXPECT_NE(Draw(1, Orders(3)).findText(QStringLiteral("Name: J. Smith")), nullptr);
}

TEST(OrderForms, HeaderTextsStandWhereTheSheetSays)
{
    const RecordingCanvas canvas = Draw(1, {});
    const OrderFormGeometry g(W, H);
    // Draws nothing; it serves as a ruler for text widths, so its font must be set to that of the
    // text being measured.
    RecordingCanvas m;
    // The middle between two 10 mm margins, 236 + (7016 - 472) / 2 = 3508, worked out in whole
    // dots.
    const int centre = g.X(10) + (W - g.X(10) - g.X(10)) / 2;

    const auto *title = canvas.findText(QStringLiteral("Application for Water"));
    ASSERT_NE(title, nullptr);
    m.setFontSize(12);
    m.setBold(true);
    // Takes the font name from the recorded title, so that the ruler measures in the same face.
    m.setFontName(title->fontName);
    EXPECT_EQ(title->fontSize, 12);
    EXPECT_TRUE(title->bold);
    EXPECT_EQ(title->x, centre - m.textWidth(title->text) / 2);
    EXPECT_EQ(title->y, g.P(1));
    const auto *scheme = canvas.findText(QStringLiteral("Vaal Harts North"));
    EXPECT_EQ(scheme->y, g.P(2));
    // Measured while the ruler is still at 12 point bold, so this has to come before the size
    // changes below.
    EXPECT_EQ(scheme->x, centre - m.textWidth(scheme->text) / 2);

    const auto *year = canvas.findText(QStringLiteral("Water year: 2013/2014 (2013/10/01)"));
    ASSERT_NE(year, nullptr);
    // Only the size changes; the ruler stays bold and keeps the title's font name for the water
    // year.
    m.setFontSize(10);
    // The text is right-aligned: its end, not its start, stands on the last column boundary.
    EXPECT_EQ(year->x + m.textWidth(year->text), g.X(270));
    EXPECT_EQ(year->y, g.P(3));
    const auto *name = canvas.findText(QStringLiteral("Name: J. Smith"));
    EXPECT_EQ(name->x, g.X(15));
    EXPECT_EQ(name->fontSize, 10);

    const auto *vol = canvas.findText(QStringLiteral("Volume"));
    EXPECT_EQ(vol->x, g.X(257));
    EXPECT_EQ(vol->y, g.P(5) - g.Y(5));
    EXPECT_EQ(vol->fontSize, 8);
    EXPECT_FALSE(vol->bold);
    const auto *m3 = canvas.findText(QStringLiteral("(m3)"));
    EXPECT_EQ(m3->x, g.X(259));
    EXPECT_EQ(m3->y, g.P(5) + g.Y(1));
    // The whole sheet is cleared first.
    const auto &ops = canvas.ops();
    // Skips the orientation change made by Draw, so that the first real drawing operation is the
    // one examined.
    auto drawing = std::find_if(ops.begin(), ops.end(), [](const auto &op) {
        return op.kind != RecordingCanvas::Kind::Orientation;
    });
    ASSERT_NE(drawing, ops.end());
    EXPECT_EQ(drawing->kind, RecordingCanvas::Kind::Fill);
    EXPECT_EQ(QRect(drawing->x, drawing->y, drawing->w, drawing->h), QRect(0, 0, W, H));
    EXPECT_EQ(drawing->color, QColor(Qt::white));
}

// The eight headings expected from left to right; the first day's name comes again at the end.
struct WeekdayCase {
    bool monday;
    QStringList days;
};

class Weekdays : public testing::TestWithParam<WeekdayCase> {};

TEST_P(Weekdays, HeadingsFollowTheSchemeStartDay)
{
    const WeekdayCase &c = GetParam();
    const RecordingCanvas canvas = Draw(1, Orders(1), c.monday);
    const OrderFormGeometry g(W, H);
    QStringList found;
    // Going column by column puts the headings in sheet order, whatever order they were drawn in.
    // They stand 20 mm apart, from 92 to 232 mm, one for every two 10 mm slots.
    for (int k = 0; k < 8; ++k)
        for (const auto &t : canvas.texts())
            if (t.x == g.X(92 + 20 * k) && t.y == g.P(5) - g.Y(5))
                found << t.text;
    EXPECT_EQ(found, c.days);
    // The slots stay in their columns whatever the start day.
    int q120 = 0;
    // Order fills slots 0 and 1, whose columns begin at 85 and 95 mm. Both flows must be found
    // there for either start day, since only the headings move.
    for (const auto &t : canvas.texts())
        if (t.text == "120" && (t.x == g.X(85) + g.X(2) || t.x == g.X(95) + g.X(2)))
            ++q120;
    EXPECT_EQ(q120, 2);
    // The order's week begins on a Sunday: a Monday scheme's page says so
    // on a line under the orders.
    QStringList notes;
    // A single order occupies the rows from P(6) to P(8), so the note belongs on the row that
    // starts at P(8).
    for (const auto &t : canvas.texts())
        if (t.text.contains(QStringLiteral("start day")) && t.y == g.P(8) + g.Y(2))
            notes << t.text;
    EXPECT_EQ(notes, c.monday ? QStringList{"Week 1 starts on Sunday 06/10/2013, not on Monday, "
                                            "the scheme's start day"}
                              : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    StartDay, Weekdays,
    testing::Values(WeekdayCase{false, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
                    WeekdayCase{true, {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"}}));

TEST(OrderForms, OrderLinesLeaveZeroAndNullBlank)
{
    OrderFormRow r = Order(7, QStringLiteral("ABC"), 2);
    // Empties every slot that Order filled, so that each one not set below is NULL.
    r.Q = {};
    r.H = {};
    r.Q[0] = 0; // zero flow: blank, its hours still show
    r.H[0] = 12;
    r.H[1] = 6;   // NULL flow
    r.Q[2] = 150; // NULL hours
    r.Q[3] = 90;
    r.H[3] = 0;
    r.Q[15] = 75;
    r.H[15] = 11;
    r.TOTALQ = -1650;
    r.TOTALH = std::nullopt;
    r.WeekFrom = QDate(2013, 11, 17);
    // The order under test comes second, which also proves the row offset. Both rows need the same
    // user, or the second would move to a page of its own.
    const RecordingCanvas canvas = Draw(1, {Order(1, QStringLiteral("ABC")), r}); // one user
    const OrderFormGeometry g(W, H);

    // Texts of the second order (k = 1), keyed by column and line.
    const int top1 = g.P(8) + g.Y(1), top2 = g.P(9) + g.Y(1);
    auto at = [&](int x, int y) {
        for (const auto &t : canvas.texts())
            if (t.x == x && t.y == y)
                return t.text;
        return QStringLiteral("<none>");
    };
    auto slot = [&](int j) { return g.X(85 + 10 * j) + g.X(2); };
    EXPECT_EQ(at(g.X(15) + g.X(3), top1), "7");
    EXPECT_EQ(at(g.X(30) + g.X(2), top1), "ABC");
    EXPECT_EQ(at(g.X(55) + g.X(2), top1), "06:00");
    EXPECT_EQ(at(g.X(67) + g.X(2), top1), "Cancel");
    EXPECT_EQ(at(slot(0), top1), "");
    // Flow and hours are blanked independently: a zero flow does not hide its 12 hours, and a flow
    // of 90 stays although its hours are zero.
    EXPECT_EQ(at(slot(0), top2), "12");
    EXPECT_EQ(at(slot(1), top1), "");
    EXPECT_EQ(at(slot(1), top2), "6");
    EXPECT_EQ(at(slot(2), top1), "150");
    EXPECT_EQ(at(slot(2), top2), "");
    EXPECT_EQ(at(slot(3), top1), "90");
    EXPECT_EQ(at(slot(3), top2), "");
    EXPECT_EQ(at(slot(15), top1), "75");
    EXPECT_EQ(at(slot(15), top2), "11");
    // The total hours are NULL and stay blank, while the negative total volume beside them is
    // printed with its sign.
    EXPECT_EQ(at(g.X(245) + g.X(2), top1), "");
    EXPECT_EQ(at(g.X(255) + g.X(2), top1), "-1650");
    EXPECT_EQ(at(g.X(30) + g.X(1), top2), "(2013/11/17)");
    // Its rules: both lines across the sheet, every column boundary on both lines.
    const auto lines = canvas.lines();
    // Compares whole line records, so a boundary drawn as one long stroke over both lines would
    // not match the two separate pieces expected below.
    auto has = [&](int x1, int y1, int x2, int y2) {
        return std::find(lines.begin(), lines.end(), RecordingCanvas::Line{0, x1, y1, x2, y2, 1})
               != lines.end();
    };
    EXPECT_TRUE(has(g.X(15), g.P(9), g.X(270), g.P(9)));
    EXPECT_TRUE(has(g.X(15), g.P(10), g.X(270), g.P(10)));
    for (int mm : OrderFormGeometry::Columns()) {
        EXPECT_TRUE(has(g.X(mm), g.P(8), g.X(mm), g.P(9))) << mm;
        EXPECT_TRUE(has(g.X(mm), g.P(9), g.X(mm), g.P(10))) << mm;
    }
}

TEST(OrderForms, PrintingSendsEveryPageLandscapeAndLeavesPortrait)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("forms.pdf"));
    auto printer = testpdf::PdfPrinter(path);
    const QList<OrderFormRow> rows = Orders(13);
    QList<QSize> sizes;
    PrintOrderPages(*printer, OrderFormPageCount(rows.size()),
                    [&](print::Canvas &c, int page, int w, int h) {
                        // Records the page size handed to the drawing code, once per page, so the
                        // number of entries is also the number of pages drawn.
                        sizes << QSize(w, h);
                        DrawOrderPage(c, page, w, h, Header(), rows);
                    });
    testpdf::Keep(path);
    // The pages went out in landscape, so portrait here shows that the printer was set back
    // afterwards.
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_GT(sizes[0].width(), sizes[0].height());
    const QString info = testpdf::PdfInfo(path);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
        << info.toStdString();
    // A4 landscape in PDF points: 297 mm is 842 and 210 mm is 595 at 72 to the inch.
    EXPECT_TRUE(info.contains(QStringLiteral("842 x 595"))) << info.toStdString();
    const QStringList pages = testpdf::Pages(testpdf::PdfText(path));
    ASSERT_EQ(pages.size(), 2);
    for (const QString &p : pages) {
        EXPECT_TRUE(p.contains(QStringLiteral("Application for Water")));
        EXPECT_TRUE(p.contains(QStringLiteral("Water year: 2013/2014 (2013/10/01)")));
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("T012")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("T013")));
    // The first line of order 13 read across: week, user, open time, type, two flows, total hours
    // and total volume. The spacing is left open because the text is extracted from a PDF.
    EXPECT_TRUE(pages[1].contains(QRegularExpression(
        QStringLiteral("13\\s+U001\\s+T013\\s+Original\\s+120\\s+120\\s+24\\s+2880"))))
        << pages[1].toStdString();
}

// The callbacks given to the form capture the fixture, and the form works on its paging record; a
// test's form is a local, so it is gone before the fixture is.
class Preview : public testing::Test {
protected:
    // Pages asked for, in order. Open already adds page 1, so tests clear the list before the
    // action they examine.
    QList<int> drawn;
    OrderPaging paging;
    // Must be changed before Open is called, which takes the page count from it.
    QList<OrderFormRow> rows = Orders(13);

    // The printer passed in is what the form gets when it asks for one; nullptr stands for a
    // cancelled print dialog.
    std::unique_ptr<Tpreviewf> Open(QPrinter *printer = nullptr)
    {
        paging.CurrentPage = 1;
        paging.PageCount = OrderFormPageCount(rows.size());
        auto f = std::make_unique<Tpreviewf>(
            paging,
            [this](print::Canvas &c, int page, int w, int h) {
                drawn << page;
                DrawOrderPage(c, page, w, h, Header(), rows);
            },
            [printer] { return printer; });
        // Draws page 1 before the window appears.
        f->FirstBtnClick();
        f->show();
        return f;
    }
};

TEST_F(Preview, PagingStaysWithinTheListAndRedrawsAtTheEnds)
{
    auto f = Open();
    EXPECT_EQ(f->windowTitle(), "Print preview");
    EXPECT_EQ(f->findChild<QToolButton *>("PrnBtn")->text(), "   &Print   ");
    // The sheet's proportions at 950 pixels wide: 950 * 210 / 297 is 671.7, rounded to 672.
    EXPECT_EQ(f->Image1->size(), QSize(950, 672));
    EXPECT_EQ(f->picture().size(), QSize(950, 672));
    testpdf::KeepImage(f->picture(), QStringLiteral("preview.png"));
    testpdf::KeepImage(f->grab().toImage(), QStringLiteral("preview_window.png"));
    // Looks the label up again at each call, so it gives the text after the latest click.
    auto status = [&] { return f->findChild<QLabel *>("StaticText1")->text(); };
    EXPECT_EQ(status(), "Page 1 of 2");

    struct Step {
        const char *button;
        int page;
    } steps[] = {{"PrevBtn", 1},  {"NextBtn", 2}, {"NextBtn", 2},
                 {"FirstBtn", 1}, {"LastBtn", 2}, {"PrevBtn", 1}};
    // The steps build on one another: each starts from the page the one before left, which is how
    // Prev on page 1 and Next on page 2 come to be tried.
    for (const Step &s : steps) {
        drawn.clear();
        QTest::mouseClick(f->findChild<QToolButton *>(s.button), Qt::LeftButton);
        EXPECT_EQ(paging.CurrentPage, s.page) << s.button;
        EXPECT_EQ(drawn, QList<int>{s.page}) << s.button; // redrawn even when it stays
        EXPECT_EQ(status(), QStringLiteral("Page %1 of 2").arg(s.page)) << s.button;
    }
}

// The pages turn by the keys of any viewer, and by the buttons' letters.
TEST_F(Preview, PagesTurnByTheKeyboard)
{
    rows = Orders(30); // three pages
    auto f = Open();
    f->activateWindow();
    // Shortcuts work only in the active window, so the key presses must wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    const struct {
        QKeyCombination key;
        int page;
    } steps[] = {{Qt::Key_PageDown, 2},
                 {Qt::Key_PageDown, 3},
                 {Qt::Key_PageUp, 2},
                 {Qt::Key_Home, 1},
                 {Qt::Key_End, 3},
                 {QKeyCombination(Qt::AltModifier, Qt::Key_F), 1},
                 {QKeyCombination(Qt::AltModifier, Qt::Key_N), 2}};
    for (const auto &s : steps) {
        QTest::keyClick(f.get(), s.key.key(), s.key.keyboardModifiers());
        // A button's letter clicks it as a mouse would, a moment later.
        if (s.key.keyboardModifiers() & Qt::AltModifier)
            QTest::qWait(300);
        EXPECT_EQ(paging.CurrentPage, s.page) << QKeySequence(s.key).toString().toStdString();
    }
}

TEST_F(Preview, TextsKeepTheSizeTheyHaveOnTheSheet)
{
    // An 8 point text stands 2.82 mm high on the sheet; the preview draws it
    // at that height on its picture of the sheet, as the PDF does.
    double heightMm = 0;
    // Stays 0 if the open time is never found, which makes the size check at the end fail.
    int openTimeSize = 0;
    paging.CurrentPage = 1;
    paging.PageCount = 1;
    Tpreviewf f(
        paging,
        [&](print::Canvas &c, int page, int w, int h) {
            // The page is drawn a second time on a recording canvas of the same size and
            // resolution as the preview's, since the recording gives back the font size used for
            // each text.
            RecordingCanvas probe(QSize(h, w), c.resolution());
            probe.setOrientation(print::Orientation::Landscape);
            DrawOrderPage(probe, page, w, h, Header(), {Order(1, QStringLiteral("U001"))});
            for (const auto &t : probe.texts())
                if (t.text == "06:00")
                    openTimeSize = t.fontSize;
            c.setFontSize(8);
            // h dots stand for the 210 mm height of the sheet, so this turns the font height into
            // millimetres. With h at 672, a height of 9 gives 2.81 mm against the 2.82 expected.
            heightMm = c.fontHeight() * 210.0 / h;
        },
        [] { return nullptr; });
    f.FirstBtnClick();
    EXPECT_NEAR(heightMm, 8 * 25.4 / 72, 0.2);
    EXPECT_EQ(openTimeSize, 8); // not shrunk to fit its column
}

TEST_F(Preview, PageIsCentredInTheScrollBox)
{
    auto f = Open();
    f->resize(1400, 800);
    // Lets the pending resize and layout events run before positions are read.
    QTest::qWait(0);
    const int box = f->ScrollBox1->viewport()->width();
    EXPECT_EQ(f->Image1->x(), box / 2 - 950 / 2);
    f->resize(600, 500);
    QTest::qWait(0);
    // The box is now narrower than the 950 pixel page. Centring would give a negative position and
    // put the left edge out of reach of scrolling, so the page stays at 0.
    EXPECT_EQ(f->Image1->x(), 0);
}

TEST_F(Preview, PrintSendsAllPagesWhateverPageIsShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preview.pdf"));
    auto printer = testpdf::PdfPrinter(path);
    auto f = Open(printer.get());
    f->LastBtnClick();
    drawn.clear();
    QTest::mouseClick(f->PrnBtn, Qt::LeftButton);
    // Exactly one call per page, in order from the first, and no extra redraw of the preview.
    EXPECT_EQ(drawn, (QList<int>{1, 2}));
    EXPECT_EQ(paging.CurrentPage, 2);
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(testpdf::Pages(testpdf::PdfText(path)).size(), 2);
}

TEST_F(Preview, CancelledPrintDialogPrintsNothing)
{
    auto f = Open(nullptr);
    drawn.clear();
    QTest::mouseClick(f->PrnBtn, Qt::LeftButton);
    // Also shows that cancelling does not redraw the preview.
    EXPECT_TRUE(drawn.isEmpty());
}

TEST_F(Preview, ADrawingErrorEndsTheDocumentAndShowsTheError)
{
    QTemporaryDir dir;
    auto printer = testpdf::PdfPrinter(dir.filePath(QStringLiteral("broken.pdf")));
    paging.PageCount = 2;
    Tpreviewf f(
        paging,
        [](print::Canvas &, int page, int, int) {
            // Page 1 succeeds, so the error strikes in the middle of a document that is already
            // open.
            if (page == 2)
                throw std::runtime_error("Week 2 has no dates");
        },
        [&] { return printer.get(); });
    // Has to exist before the print click, so that the error box is recorded.
    RecordingMessages boxes;
    // Starts from landscape, so the portrait found afterwards must have been set by the print run,
    // even though it failed.
    printer->setPageOrientation(QPageLayout::Landscape);
    f.PrnBtnClick();
    EXPECT_EQ(boxes.texts(RecordingMessages::Kind::Error), QStringList{"Week 2 has no dates"});
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
    // No override cursor may be left, or the application would keep showing it after the error.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The printer is free for the next job.
    print::PrinterCanvas canvas(*printer);
    // Opening a second document on the same printer succeeds only if the failed one was ended.
    EXPECT_NO_THROW({ print::DocumentScope doc(canvas, print::Orientation::Portrait); });
}
