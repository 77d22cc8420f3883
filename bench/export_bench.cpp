// Export of the day and night orders list of a water year of 50,000 orders
// to CSV (the list query, then every row under the grid's titles into a
// file), against the bare exporter: the same statement through Firebird's OO
// API, each fetched row written straight into the file's buffer. Which side
// runs first alternates per iteration.

#include "db_fixture.h"
#include "export_sides.h"
#include "timed.h"
#include "water_year.h"

#include "core/State.h"
#include "db/_dm.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace ovra;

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
    State.SchemeId = testdb::DemoScheme;
    State.YearIndex = testdb::DemoYear;
    State.YearDescr = Tdm::YearToDescr(testdb::DemoYear);
    benchdata::FillWaterYear(data);

    benchrun::Timed(
        benchmark::RegisterBenchmark("OrdersExport/AllWeeks", benchexport::Export, &data), 4);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    data.CloseDatabase();
    return 0;
}
