// The users report of a scheme with 5,000 users printed to PDF through the
// page printer (layout, fitting, metrics, page breaks), against drawing the
// same texts and lines straight onto a QPdfWriter. Both run in every
// iteration; the ratio is the page printer's cost over the bare drawing.

#include "db_fixture.h"
#include "../timed.h"
#include "pdf_direct.h"

#include "core/State.h"
#include "db/_dm.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace ovra;

namespace {

// Numbers run from 0 * 50 + 1 to 99 * 50 + 50, so U0001 to U5000, and the zero padding makes the
// order by USERID the numeric one. User 41, for example, gets area 5 + 1 * 1.25 = 6.25 and used
// quota 41 * 37 = 1517.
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

    benchrun::Timed(
        benchmark::RegisterBenchmark("UsersReport/5000", benchprint::UsersReport, &data), 4);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    data.CloseDatabase();
    return 0;
}
