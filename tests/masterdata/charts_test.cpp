// The allocation charts of the users window, offscreen against known orders;
// pictures of the window go to screenshots/ in the build folder for review.
#include "chart_series.h"
#include "linux_tools.h"
#include "screenshots.h"
#include "window_support.h"

#include "masterdata/_allocchartf.h"
#include "masterdata/_t_usersf.h"
#include "platform/plot/plot.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QValueAxis>

#include <cmath>

using namespace ovra;

using namespace mdtest;

namespace {

using testui::ScreenshotPath;

// Checks the allocation charts window against a small set of orders whose totals can be worked out
// by hand. The set-up writes the orders with plain SQL and then refreshes the used volumes, so a
// test that changes orders itself has to repeat that second step before it opens a window. Tests
// build the window, refresh and show it, and read the plotted series back through two helpers
// instead of comparing pixels. Saved pictures and PDFs go to a temporary folder and are opened
// again, the PDFs partly with the pdftotext and pdfinfo programs.
class AllocationCharts : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A001 orders more quota than its 150,000 m3; B010 uses extra water and
        // cancels part of it; A002 orders flexy water in week 3.
        const char *orders[] = {
            "(1, 33, 'A001', 1, 'O', 'K', 100000)", "(1, 33, 'A001', 2, 'A', 'K', 60000)",
            "(1, 33, 'B010', 2, 'O', 'E', 8000)",   "(1, 33, 'B010', 3, 'K', 'E', -3000)",
            "(1, 33, 'A002', 3, 'O', 'F', 2500)",
        };
        // Each string is only the VALUES tuple, in the column order given here. A cancel (order
        // type K) carries a negative quantity, so adding up a user's orders already subtracts it:
        // B010 ends on 8000 - 3000 = 5000 of extra water.
        for (const char *o : orders)
            Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, "
                                "WATERTYPE, TOTALQ) VALUES ")
                 + QLatin1String(o));
        // The inserts above go straight to T_ORDERS, so the used volumes of scheme 1, year 33 are
        // brought up to date here, before a test opens a window.
        m_dm.UpdateWaterUsedAll(1, 33);
    }

    // Returns null when the chart has no series or one of another kind. It uses EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value, so callers do their
    // own null check. The chart owns the series; do not delete it.
    static QHorizontalBarSeries *Bars(Tallocchartf &w)
    {
        const QList<QAbstractSeries *> series = testui::ChartSeries(w.AllocChartView);
        EXPECT_EQ(series.size(), 1);
        return series.isEmpty() ? nullptr : qobject_cast<QHorizontalBarSeries *>(series[0]);
    }
    static QLineSeries *Line(Tallocchartf &w)
    {
        const QList<QAbstractSeries *> series = testui::ChartSeries(w.WeekChartView);
        EXPECT_EQ(series.size(), 1);
        return series.isEmpty() ? nullptr : qobject_cast<QLineSeries *>(series[0]);
    }

    // gtest builds a new fixture for each test, so each one starts with an empty folder, which is
    // deleted with its files afterwards.
    QTemporaryDir m_out;
};

// One window goes through four water types. Users are ranked by the share of their allocation
// used, and those with equal shares follow in order of user id: at index 1 only B010 has used
// water, so it leads and the other five stay alphabetical.
TEST_F(AllocationCharts, BarsPerUserSortedByShareUsedWithTheOverdrawnInRed)
{
    Tallocchartf w;
    w.Refresh();
    w.show();
    const struct {
        // Index to select in WaterTypeBox; 0 is the quota.
        int waterType;
        QStringList users; // top to bottom
        QStringList over;
    } cases[] = {
        {0, {"A001", "A002", "A003", "B010", "B011", "C100"}, {"A001"}},
        {1, {"B010", "A001", "A002", "A003", "B011", "C100"}, {}},
        {2, {"A002", "A001", "A003", "B010", "B011", "C100"}, {}},
        {3, {"A001", "B010", "A002", "A003", "B011", "C100"}, {"A001"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.waterType);
        w.WaterTypeBox->setCurrentIndex(c.waterType);
        // Fetched again after each change of water type, so no pointer from the previous drawing
        // is used.
        QHorizontalBarSeries *bars = Bars(w);
        ASSERT_NE(bars, nullptr);
        // Set 0 holds the allocations and set 1 the used volumes; the checks below rely on that
        // order.
        ASSERT_EQ(bars->count(), 2);
        // Users without orders keep their bar, so the count stays 6 for each water type.
        for (QBarSet *set : bars->barSets())
            EXPECT_EQ(set->count(), 6);
        EXPECT_EQ(w.ChartUsers(), c.users);
        EXPECT_EQ(w.OverUsers(), c.over);
        // The first row is drawn at the top, so it is the last bar of each set.
        QBarSet *used = bars->barSets()[1];
        QList<int> red;
        // Turns a row counted from the top into a bar index counted from the bottom: with six
        // users, A001 in row 0 is bar 5. Where nobody is over, the list stays empty and no bar may
        // be selected.
        for (const QString &u : c.over)
            red << 5 - int(c.users.indexOf(u));
        EXPECT_EQ(used->selectedBars(), red);
    }
    // Quota: A001's 160,000 m3 against 12.5 ha at 12,000 m3/ha.
    w.WaterTypeBox->setCurrentIndex(0);
    QBarSet *allocation = Bars(w)->barSets()[0];
    EXPECT_DOUBLE_EQ(allocation->at(5), 150000);
    EXPECT_DOUBLE_EQ(Bars(w)->barSets()[1]->at(5), 160000);
    EXPECT_EQ(w.OverLabel->text(), "In red: 1 user has used more than the allocation.");
}

// A year without orders: each value axis steps in whole, different figures.
TEST_F(AllocationCharts, AnEmptyYearGetsAnAxisOfWholeSteps)
{
    // With orders and allocations all at zero, the axes have no data to take their range from.
    Exec(QStringLiteral("DELETE FROM T_ORDERS"));
    Exec(QStringLiteral("UPDATE T_USERS SET QUOTA = 0, INDQUOTAVOL = 0, EXTRAVOL = 0, "
                        "FLEXYVOL = 0"));
    m_dm.UpdateWaterUsedAll(1, 33);
    Tallocchartf w;
    w.Refresh();
    w.show();
    int checked = 0;
    for (QWidget *view :
         {static_cast<QWidget *>(w.AllocChartView), static_cast<QWidget *>(w.WeekChartView)}) {
        auto *chart = qobject_cast<QChartView *>(view);
        ASSERT_NE(chart, nullptr);
        for (QAbstractAxis *a : chart->chart()->axes()) {
            auto *axis = qobject_cast<QValueAxis *>(a);
            // The other axes, such as the one counting weeks, are passed over; only those titled
            // m3 carry volumes.
            if (!axis || axis->titleText() != QStringLiteral("m3"))
                continue;
            ++checked;
            // n ticks enclose n - 1 gaps: an axis from 0 to 4 with 5 ticks steps by 1, while 0 to
            // 1 with 5 ticks would step by 0.25 and fail.
            const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
            EXPECT_GE(step, 1.0) << axis->min() << ".." << axis->max();
            // Needed besides the check above: a step of 1.5 is at least 1 but not whole, and a
            // step of 0 is whole but repeats the same figure.
            EXPECT_EQ(step, std::floor(step)) << axis->min() << ".." << axis->max();
        }
    }
    // One volume axis per chart. Without this count the test would pass if no axis matched the
    // title.
    EXPECT_EQ(checked, 2);
}

// The line adds up all users and water types per week, with point n standing for week n + 1. Week
// 2 is 60,000 + 8,000 = 68,000 and week 3 is -3,000 + 2,500 = -500, so a negative total is plotted
// as it is. Weeks without orders are points at 0, not gaps.
TEST_F(AllocationCharts, OneLinePointPerWeekOfTheYearWithCancelsSubtracted)
{
    Tallocchartf w;
    w.Refresh();
    w.show();
    QLineSeries *line = Line(w);
    ASSERT_NE(line, nullptr);
    const QList<QPointF> points = line->points();
    ASSERT_EQ(points.size(), 53); // every week of the time table
    EXPECT_EQ(points[0], QPointF(1, 100000));
    EXPECT_EQ(points[1], QPointF(2, 68000));
    EXPECT_EQ(points[2], QPointF(3, -500));
    EXPECT_EQ(points[3], QPointF(4, 0));
    EXPECT_EQ(points.last().x(), 53);
}

TEST_F(AllocationCharts, OpenFromTheUsersWindowAndSaveAsPngAndPdf)
{
    Tt_usersf users;
    users.show();
    const QString png = m_out.filePath(QStringLiteral("charts.png"));
    const QString pdf = m_out.filePath(QStringLiteral("charts.pdf"));
    bool opened = false;
    // Has to be set up before the click that opens the window, because that click returns only
    // when the modal window closes. The flag shows afterwards that these checks ran at all.
    WhenModal<Tallocchartf>([&](Tallocchartf *w) {
        opened = true;
        EXPECT_EQ(w->windowTitle(), "Allocation charts");
        EXPECT_EQ(w->ChartUsers().size(), 6);
        EXPECT_TRUE(w->grab().save(ScreenshotPath(QStringLiteral("allocation_charts.png"))));
        const std::pair<QPushButton *, QString> saves[] = {{w->SavePngBtn, png},
                                                           {w->SavePdfBtn, pdf}};
        for (const auto &[button, file] : saves) {
            // The init capture copies the path; C++17 does not let a lambda capture a structured
            // binding by its plain name.
            WhenModal<QFileDialog>([file = file](QFileDialog *d) {
                EXPECT_EQ(d->objectName(), "ChartSaveDialog");
                d->selectFile(file);
                // QFileDialog declares accept as protected. Called through QDialog it is public,
                // and being virtual it still runs the file dialog's own version.
                static_cast<QDialog *>(d)->accept(); // as OK does
            });
            QTest::mouseClick(button, Qt::LeftButton);
        }
        w->WaterTypeBox->setCurrentIndex(3);
        // Called directly, SavePng takes the path as an argument and needs no file dialog.
        EXPECT_TRUE(w->SavePng(ScreenshotPath(QStringLiteral("allocation_charts_saved.png")),
                               nullptr));
        // Ends the modal window; otherwise the click on ChartBtn below would never return.
        QTest::mouseClick(w->CloseBtn, Qt::LeftButton);
    });
    QTest::mouseClick(users.ChartBtn, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('\n').toStdString();

    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.height(), image.width() / 2); // both charts, one above the other
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts page objects. The line end in the pattern keeps the "/Type /Pages" tree node out. Two
    // pages are expected: the bars of six users, then the week line.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 2);
}

// A large scheme's bars go over several pages and pictures, each with rows
// as readable as the window's, the week line after them.
TEST_F(AllocationCharts, ALargeSchemeIsSplitOverPagesAndPictures)
{
    // The number is padded to three digits and fills both places of %1, giving Z001 with Farm 001
    // up to Z080. With the six users already there that makes 86.
    for (int i = 1; i <= 80; ++i)
        Exec(QStringLiteral("INSERT INTO T_USERS (SCHEME, YR, USERID, NAME, AREA, QUOTA) "
                            "VALUES (1, 33, 'Z%1', 'Farm %1', 10, 1000)")
                 .arg(i, 3, 10, QLatin1Char('0')));
    Tallocchartf w;
    w.Refresh();
    w.show();
    const int users = int(w.ChartUsers().size());
    ASSERT_EQ(users, 86);
    // Division rounded up. At 36 users a page, (86 + 35) / 36 = 3 pages, holding 36, 36 and 14
    // users.
    const int pages = (users + Tallocchartf::UsersPerPage - 1) / Tallocchartf::UsersPerPage;
    ASSERT_EQ(pages, 3);

    const QString pdf = m_out.filePath(QStringLiteral("large.pdf"));
    ASSERT_TRUE(w.SavePdf(pdf, nullptr));
    // QFile::copy does not overwrite, so the copy left by an earlier run has to go first.
    QFile::remove(ScreenshotPath(QStringLiteral("allocation_charts_large.pdf")));
    QFile::copy(pdf, ScreenshotPath(QStringLiteral("allocation_charts_large.pdf")));
    QProcess text;
    text.start(testtool::Program(QStringLiteral("pdftotext")),
               {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    // pdftotext ends each page with a form feed, so the split can leave an empty piece after the
    // last page. Hence the check for at least pages + 1 sheets.
    const QStringList sheets = QString::fromUtf8(text.readAllStandardOutput()).split(QChar(0x0c));
    ASSERT_GE(sheets.size(), pages + 1);
    EXPECT_TRUE(sheets[0].contains("(users 1 to 36 of 86)")) << sheets[0].toStdString();
    EXPECT_TRUE(sheets[0].contains(w.ChartUsers().first())) << sheets[0].toStdString();
    EXPECT_TRUE(sheets[2].contains("(users 73 to 86 of 86)")) << sheets[2].toStdString();
    EXPECT_TRUE(sheets[2].contains(w.ChartUsers().last())) << sheets[2].toStdString();
    EXPECT_TRUE(sheets[3].contains("ordered volume per week")) << sheets[3].toStdString();
    QProcess info;
    // With a page range pdfinfo prints a size for each page instead of just one.
    info.start(testtool::Program(QStringLiteral("pdfinfo")),
               {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                QStringLiteral("4"), pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString sizes = QString::fromUtf8(info.readAllStandardOutput());
    // The bars upright, the line across.
    EXPECT_EQ(sizes.count(QRegularExpression("size:\\s+595[.0-9]* x 84[12]")), 3)
        << sizes.toStdString();
    EXPECT_EQ(sizes.count(QRegularExpression("size:\\s+84[12][.0-9]* x 595")), 1)
        << sizes.toStdString();
    // The range above stops at page 4, so only the total would show a fifth page.
    EXPECT_TRUE(sizes.contains(QRegularExpression("Pages:\\s+4\\n"))) << sizes.toStdString();

    const QString png = m_out.filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(w.SavePng(png, nullptr));
    // The first picture keeps the name asked for and the next ones get -2 and -3 before the
    // extension. That is three pictures against four PDF pages, as the week line gets no picture
    // of its own.
    EXPECT_EQ(w.SavedFiles(), (QStringList{png, m_out.filePath(QStringLiteral("large-2.png")),
                                           m_out.filePath(QStringLiteral("large-3.png"))}));
    for (const QString &file : w.SavedFiles()) {
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_LE(image.height(), 1800)
            << file.toStdString(); // no picture taller than a page and the line
    }
    EXPECT_TRUE(QImage(m_out.filePath(QStringLiteral("large-2.png")))
                    .save(ScreenshotPath(QStringLiteral("allocation_charts_page2.png"))));
}

// Without the chart library the window still opens and counts the users
// beyond their allocation; where the charts go it says why, and nothing is saved.
TEST_F(AllocationCharts, WithoutTheChartLibraryTheWindowSaysWhyAndSavesNothing)
{
    QTemporaryDir elsewhere;
    // The empty folder counts only while the window is constructed, which is when it chooses
    // between chart and label. It is reset at once, so that later windows find the library again.
    plot::SetLibraryFolder(elsewhere.path());
    Tallocchartf w;
    plot::SetLibraryFolder(QString());
    w.Refresh();
    w.show();
    for (QWidget *chart : {w.AllocChartView, w.WeekChartView}) {
        auto *why = qobject_cast<QLabel *>(chart);
        ASSERT_NE(why, nullptr);
        EXPECT_TRUE(why->text().startsWith("The chart cannot be drawn: Cannot load "))
            << why->text().toStdString();
#ifdef Q_OS_WIN
        const char *file = "libovra_plot_charts.dll";
#else
        const char *file = "libovra_plot_charts.so";
#endif
        EXPECT_TRUE(why->text().contains(QDir(elsewhere.path()).filePath(file)))
            << why->text().toStdString();
    }
    EXPECT_EQ(w.OverUsers(), QStringList{"A001"});
    EXPECT_FALSE(w.SavePngBtn->isEnabled());
    EXPECT_FALSE(w.SavePdfBtn->isEnabled());
    const QString png = m_out.filePath(QStringLiteral("none.png"));
    QString error;
    // The buttons are off, but a direct call must refuse as well, give its reason and leave no
    // file behind.
    EXPECT_FALSE(w.SavePng(png, &error));
    EXPECT_EQ(error, "There are no charts to save.");
    EXPECT_FALSE(QFile::exists(png));

    // Found again, the library draws the next window's charts.
    Tallocchartf again;
    // The earlier failure to load must not be remembered for later windows.
    EXPECT_NE(qobject_cast<QChartView *>(again.AllocChartView), nullptr);
}

} // namespace
