#pragma once
// What the print benchmarks share: the users window's two lists, and the
// baseline of every printed report, its recorded texts and lines drawn
// straight onto a QPdfWriter.

#include "core/State.h"
#include "db/_dm.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/RecordingCanvas.h"
#include "printing/listreports.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace ovra;

namespace benchprint {

constexpr int Dpi = 600;

struct UserLists {
    std::unique_ptr<fbsql::Query> list;
    std::unique_ptr<fbsql::Query> totals;
};

inline UserLists OpenUsers(Tdm &data)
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

inline void DrawDirect(const QString &path, const QList<print::RecordingCanvas::Op> &ops)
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
        case print::RecordingCanvas::Kind::Fill:
            painter.fillRect(QRect(op.x, op.y, op.w, op.h), op.color);
            break;
        case print::RecordingCanvas::Kind::NewPage:
            writer.newPage();
            break;
        default:
            break;
        }
    }
}

// An A4 PDF printer at Dpi on the whole sheet, as the bare drawing's.
inline void SetUpPrinter(QPrinter &printer)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(Dpi);
    printer.setFullPage(true);
}

inline QSize PortraitSize(QPrinter &printer)
{
    return printer.pageLayout().paintRectPixels(Dpi).size();
}

// In every iteration, prepare() (untimed: the window's lists open before
// Print), then print(printer) through the page printer into a file of its
// own, and the bare drawing of ops, which of the two first alternating.
// Counters tprn_ms, direct_ms, ratio and pages.
inline void PrintAgainstDirect(benchmark::State &state,
                               const QList<print::RecordingCanvas::Op> &ops,
                               const std::function<void()> &prepare,
                               const std::function<void(QPrinter &printer)> &print)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    double tprnSeconds = 0;
    double directSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        ++run;
        prepare();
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
        print(printer);
        const double s = t.nsecsElapsed() / 1e9;
        tprnSeconds += s;
        state.SetIterationTime(s);
        if (run % 2 == 1)
            direct();
        // Only the last files are kept: ten thousand pages take room.
        QFile::remove(dir.filePath(QStringLiteral("tprn%1.pdf").arg(run - 1)));
        QFile::remove(dir.filePath(QStringLiteral("direct%1.pdf").arg(run - 1)));
    }
    int pages = 1;
    for (const auto &op : ops)
        if (op.kind == print::RecordingCanvas::Kind::NewPage)
            ++pages;
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["tprn_ms"] = tprnSeconds / n * 1e3;
    state.counters["direct_ms"] = directSeconds / n * 1e3;
    state.counters["ratio"] = directSeconds > 0 ? tprnSeconds / directSeconds : 0;
}

// The users report of the open database's demo year against its bare
// drawing; the font and moment as given.
inline void UsersReport(benchmark::State &state, Tdm *data)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    const QDateTime moment(QDate(2026, 12, 13), QTime(10, 0, 0));
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    // The pages as the page printer lays them out, to be drawn again without it.
    print::RecordingCanvas recorder(PortraitSize(printer), Dpi);
    {
        UserLists l = OpenUsers(*data);
        PrintUsersReport(recorder, *l.list, *l.totals, font, moment);
        state.counters["users"] = l.list->rowCount();
    }
    UserLists l;
    PrintAgainstDirect(
        state, recorder.ops(), [&] { l = OpenUsers(*data); },
        [&](QPrinter &printer) {
            print::PrinterCanvas canvas(printer);
            PrintUsersReport(canvas, *l.list, *l.totals, font, moment);
        });
}

} // namespace benchprint
