// The users report of a scheme with 5,000 users printed to PDF through the
// page printer (layout, fitting, metrics, page breaks), against drawing the
// same texts and lines straight onto a QPdfWriter. Both run in every
// iteration; the ratio is the page printer's cost over the bare drawing.

#include "db_fixture.h"
#include "../timed.h"

#include "core/State.h"
#include "db/_dm.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "printing/listreports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace ovra;

namespace {

constexpr int Users = 5000;
constexpr int Dpi = 600;
const QDateTime Moment(QDate(2026, 12, 13), QTime(10, 0, 0));

void FillUsers(Tdm &data)
{
    auto users = data.NewQuery();
    users->add(QStringLiteral(
        "INSERT INTO T_USERS (SCHEME, YR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL, QUOTAUSED,"
        " EXTRAVOL, EXTRAUSED, FLEXYVOL, FLEXYUSED)"
        // Recursion stops at 1,024 levels: 100 x 50 users.
        " WITH RECURSIVE A (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL"
        " SELECT N + 1 FROM A WHERE N < 99),"
        " B (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM B WHERE N < 50),"
        " U (N) AS (SELECT A.N * 50 + B.N FROM A CROSS JOIN B)"
        " SELECT 1, 33, 'U' || LPAD(N, 4, '0'), 'Water user number ' || N,"
        " 5 + MOD(N, 40) * 1.25, 12000, 0, MOD(N * 37, 9000), MOD(N, 4) * 2500,"
        " MOD(N, 3) * 100, MOD(N, 5) * 1000, 0"
        " FROM U"));
    users->execute();
    data.CommitAll();
}

struct UserLists {
    std::unique_ptr<fbsql::Query> list;
    std::unique_ptr<fbsql::Query> totals;
};

UserLists OpenUsers(Tdm &data)
{
    UserLists l;
    l.list = data.NewQuery();
    l.list->add(QStringLiteral("SELECT * FROM V_USERS WHERE YRDESCR = :YRDESCR ORDER BY USERID"));
    l.list->setText(QStringLiteral("YRDESCR"), State.YearDescr);
    l.list->open();
    l.totals = data.NewQuery();
    l.totals->add(
        QStringLiteral("SELECT SUM(AREA) AS SUM_AREA, SUM(INDQUOTAVOL) AS SUM_INDQUOTAVOL,"
                       " SUM(QUOTAVOL) AS SUM_QUOTAVOL, SUM(QUOTAUSED) AS SUM_QUOTAUSED,"
                       " SUM(QUOTAAVAIL) AS SUM_QUOTAAVAIL, SUM(EXTRAVOL) AS SUM_EXTRAVOL,"
                       " SUM(EXTRAUSED) AS SUM_EXTRAUSED, SUM(EXTRAAVAIL) AS SUM_EXTRAAVAIL,"
                       " SUM(FLEXYVOL) AS SUM_FLEXYVOL, SUM(FLEXYUSED) AS SUM_FLEXYUSED,"
                       " SUM(FLEXYAVAIL) AS SUM_FLEXYAVAIL FROM V_USERS WHERE YRDESCR = :YRDESCR"));
    l.totals->setText(QStringLiteral("YRDESCR"), State.YearDescr);
    l.totals->open();
    return l;
}

// The pages as the page printer lays them out, to be drawn again without it.
QList<print::RecordingCanvas::Op> Recorded(Tdm &data, QSize portrait, const QFont &font)
{
    print::RecordingCanvas canvas(portrait, Dpi);
    UserLists l = OpenUsers(data);
    PrintUsersReport(canvas, *l.list, *l.totals, font, Moment);
    return canvas.ops();
}

void DrawDirect(const QString &path, const QList<print::RecordingCanvas::Op> &ops)
{
    QPdfWriter writer(path);
    writer.setResolution(Dpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    // A bare loop still sets the font only when it changes, as anyone drawing
    // thousands of cells in one font would.
    QFont font;
    int ascent = 0;
    bool fontSet = false;
    for (const auto &op : ops) {
        switch (op.kind) {
        case print::RecordingCanvas::Kind::Text: {
            if (!fontSet || font.family() != op.fontName || font.pixelSize() != op.fontHeight
                || font.bold() != op.bold) {
                font = QFont(op.fontName);
                font.setPixelSize(op.fontHeight);
                font.setBold(op.bold);
                painter.setFont(font);
                ascent = painter.fontMetrics().ascent();
                fontSet = true;
            }
            painter.setPen(Qt::black);
            painter.drawText(QPoint(op.x, op.y + ascent), op.text);
            break;
        }
        case print::RecordingCanvas::Kind::LineTo:
            painter.setPen(QPen(Qt::black, op.penWidth));
            painter.drawLine(op.x1, op.y1, op.x, op.y);
            break;
        case print::RecordingCanvas::Kind::NewPage:
            writer.newPage();
            break;
        default:
            break;
        }
    }
}

void UsersReport(benchmark::State &state, Tdm *data)
{
    QTemporaryDir dir;
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(Dpi);
    printer.setFullPage(true); // the same sheet as the bare drawing
    const QSize portrait = printer.pageLayout().paintRectPixels(Dpi).size();
    const auto ops = Recorded(*data, portrait, font);

    double tprnSeconds = 0;
    double directSeconds = 0;
    int pages = 0;
    int run = 0;
    for (auto _ : state) {
        ++run;
        UserLists l = OpenUsers(*data); // the window's lists are open before Print
        printer.setOutputFileName(dir.filePath(QStringLiteral("tprn%1.pdf").arg(run)));
        const auto direct = [&] {
            QElapsedTimer t;
            t.start();
            DrawDirect(dir.filePath(QStringLiteral("direct%1.pdf").arg(run)), ops);
            directSeconds += t.nsecsElapsed() / 1e9;
        };
        // Which runs first alternates, so neither always meets a warm heap.
        if (run % 2 == 0)
            direct();
        QElapsedTimer t;
        t.start();
        {
            print::PrinterCanvas canvas(printer);
            PrintUsersReport(canvas, *l.list, *l.totals, font, Moment);
        }
        const double s = t.nsecsElapsed() / 1e9;
        tprnSeconds += s;
        state.SetIterationTime(s);
        if (run % 2 == 1)
            direct();
    }
    for (const auto &op : ops)
        if (op.kind == print::RecordingCanvas::Kind::NewPage)
            ++pages;
    const double n = double(state.iterations());
    state.counters["users"] = Users;
    state.counters["pages"] = pages + 1;
    state.counters["tprn_ms"] = tprnSeconds / n * 1e3;
    state.counters["direct_ms"] = directSeconds / n * 1e3;
    state.counters["ratio"] = directSeconds > 0 ? tprnSeconds / directSeconds : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    Tdm data;
    data.SetConnectionParams(testdb::Params());
    if (!data.OpenDatabase(testdb::FreshCopy(dir.path(), true))) {
        std::fprintf(stderr, "cannot open the benchmark database\n");
        return 1;
    }
    State.SchemeId = testdb::DemoScheme;
    State.YearIndex = testdb::DemoYear;
    State.YearDescr = Tdm::YearToDescr(testdb::DemoYear);
    data.ExecSql(QStringLiteral("DELETE FROM T_USERS"));
    FillUsers(data);

    benchrun::Timed(benchmark::RegisterBenchmark("UsersReport/5000", UsersReport, &data), 4);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    data.CloseDatabase();
    return 0;
}
