// Export of the day and night orders list of a water year of 50,000 orders
// to CSV (the list query, then every row under the grid's titles into a
// file), against the bare exporter: the same statement through Firebird's OO
// API, each fetched row written straight into the file's buffer. Which side
// runs first alternates per iteration.

#include "bare_firebird.h"
#include "db_fixture.h"
#include "timed.h"
#include "water_year.h"

#include "core/State.h"
#include "db/_dm.h"
#include "db/list_export.h"
#include "db/list_queries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace ovra;

namespace {

double ProgramExport(const std::vector<ExportColumn> &columns, const QString &file, int *rows)
{
    QElapsedTimer t;
    t.start();
    auto q = dm->NewQuery();
    OpenOrderList(*q, OrderList::DayNight, State.SchemeId, State.YearDescr, OrderListFilter());
    QString error;
    if (!ExportList(*q, columns, file, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    *rows = q->rowCount();
    return t.nsecsElapsed() / 1e9;
}

double BareExport(const std::vector<ExportColumn> &columns, const QString &file)
{
    QElapsedTimer t;
    t.start();
    bare::Statement q(dm->IBDatabase1, dm->IBTransaction1,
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

void Export(benchmark::State &state, const QString &dir)
{
    const std::vector<ExportColumn> columns = ExportColumns(ExportKind::Orders);
    const QString file = dir + QStringLiteral("/orders.csv");
    const QString bareFile = dir + QStringLiteral("/orders-bare.csv");
    int rows = 0;
    const auto [exportSeconds, bareSeconds] = benchrun::Alternate(
        state, [&] { return ProgramExport(columns, file, &rows); },
        [&] { return BareExport(columns, bareFile); });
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    Tdm data;
    data.SetConnectionParams(testdb::Params());
    if (!data.OpenDatabase(testdb::FreshCopy(dir.path(), true))) {
        std::fprintf(stderr, "cannot open the benchmark database\n");
        return 1;
    }
    dm = &data;
    State.SchemeId = testdb::DemoScheme;
    State.YearIndex = testdb::DemoYear;
    State.YearDescr = Tdm::YearToDescr(testdb::DemoYear);
    benchdata::FillWaterYear(data);

    benchrun::Timed(benchmark::RegisterBenchmark("OrdersExport/AllWeeks", Export, dir.path()), 4);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    data.CloseDatabase();
    dm = nullptr;
    return 0;
}
