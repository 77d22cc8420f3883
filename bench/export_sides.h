#pragma once
// The export of the day and night orders list to CSV (the list query, then
// every row under the grid's titles into a file) against the bare exporter:
// the same statement through Firebird's OO API, each fetched row written
// straight into the file's buffer.

#include "bare_firebird.h"
#include "timed.h"

#include "core/State.h"
#include "db/_dm.h"
#include "db/list_export.h"
#include "db/list_queries.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace ovra;

namespace benchexport {

inline double ProgramExport(Tdm &data, const std::vector<ExportColumn> &columns,
                            const QString &file, int *rows)
{
    QElapsedTimer t;
    t.start();
    auto q = data.NewQuery();
    OpenOrderList(*q, OrderList::DayNight, State.SchemeId, State.YearDescr, OrderListFilter());
    QString error;
    if (!ExportList(*q, columns, file, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    *rows = q->rowCount();
    return t.nsecsElapsed() / 1e9;
}

inline double BareExport(Tdm &data, const std::vector<ExportColumn> &columns, const QString &file)
{
    QElapsedTimer t;
    t.start();
    bare::Statement q(data.IBDatabase1, data.IBTransaction1,
                      "SELECT * FROM V_ORDERS WHERE SCHEME = ? AND YRDESCR = ?"
                      " ORDER BY WEEKNO, USERID, ORDERTYPE");
    q.set<qint16>(0, qint16(State.SchemeId));
    q.setText(1, State.YearDescr.toStdString());
    std::vector<unsigned> fields;
    QStringList titles;
    for (const ExportColumn &c : columns) {
        fields.push_back(unsigned(q.outIndex(c.field.toStdString())));
        titles << c.title;
    }
    benchmark::DoNotOptimize(bare::ExportCsv(q, fields, titles.join(QLatin1Char(',')).toStdString(),
                                             file));
    return t.nsecsElapsed() / 1e9;
}

// The export of the program state's scheme and year in the data module
// against the bare exporter, which first alternating; the files go to a
// temporary folder.
inline void Export(benchmark::State &state, Tdm *data)
{
    QTemporaryDir temporary;
    const QString dir = temporary.path();
    const std::vector<ExportColumn> columns = ExportColumns(ExportKind::Orders);
    const QString file = dir + QStringLiteral("/orders.csv");
    const QString bareFile = dir + QStringLiteral("/orders-bare.csv");
    int rows = 0;
    const auto [exportSeconds, bareSeconds] = benchrun::Alternate(
        state, [&] { return ProgramExport(*data, columns, file, &rows); },
        [&] { return BareExport(*data, columns, bareFile); });
    state.counters["rows"] = rows;
    state.counters["file_mb"] = double(QFileInfo(file).size()) / (1 << 20);
    state.counters["bare_file_mb"] = double(QFileInfo(bareFile).size()) / (1 << 20);
    state.counters["export_ms"] = exportSeconds * 1e3;
    state.counters["bare_ms"] = bareSeconds * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? exportSeconds / bareSeconds : 0;
    // The two write the same bytes, or the baseline does other work.
    QFile a(file);
    QFile b(bareFile);
    state.counters["same_bytes"] = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)
                                   && a.readAll() == b.readAll();
}

} // namespace benchexport
