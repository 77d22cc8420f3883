// Export of the day and night orders list of a water year of 50,000 orders
// to CSV (the list query, then every row under the grid's titles into a
// file), against the same list query alone.

#include "db_fixture.h"
#include "water_year.h"

#include "core/State.h"
#include "db/_dm.h"
#include "db/list_export.h"
#include "db/list_queries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void OpenOrders(fbsql::Query &q)
{
    OpenOrderList(q, OrderList::DayNight, State.SchemeId, State.YearDescr, OrderListFilter());
}

void Export(benchmark::State &state, QString file)
{
    const std::vector<ExportColumn> columns = ExportColumns(ExportKind::Orders);
    double bareSeconds = 0;
    double exportSeconds = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            auto q = dm->NewQuery();
            OpenOrders(*q);
            benchmark::DoNotOptimize(q->rowCount());
        }
        bareSeconds += t.nsecsElapsed() / 1e9;

        t.restart();
        auto q = dm->NewQuery();
        OpenOrders(*q);
        QString error;
        if (!ExportList(*q, columns, file, &error))
            state.SkipWithError(qPrintable(error));
        const double s = t.nsecsElapsed() / 1e9;
        exportSeconds += s;
        state.SetIterationTime(s);
        rows = q->rowCount();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["file_mb"] = double(QFileInfo(file).size()) / (1 << 20);
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["export_ms"] = exportSeconds / n * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? exportSeconds / bareSeconds : 0;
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

    benchmark::RegisterBenchmark("OrdersExport/AllWeeks", Export,
                                 dir.filePath(QStringLiteral("orders.csv")))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    data.CloseDatabase();
    dm = nullptr;
    return 0;
}
