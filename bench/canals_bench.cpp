// A week by canal: 10,000 users of one water year on 20 canals, each with a
// turnout and a place on its canal's route, a day and night order each in
// week 3 and in the week before (rates varied over the sixteen slots), a
// cancel order of every seventh user and a flow rate order of every
// thirteenth. The week by canal and the bailiffs' schedule of every canal
// (ReadWeekByCanal, then ReadGateSchedule) against the plain query: the
// week's orders joined with their users and each canal's sixteen slot rates
// summed (cancel orders taken off), the flow rate orders summed by canal
// beside it, every row fetched through the OO API. Which side runs first
// alternates per iteration; `same_sums` is 1 when both give every canal the
// same sixteen totals.
// The file is built once and kept in the temporary folder
// (ovra-bench-canals/); a file of another schema version or size is built
// anew.

#include "bare_firebird.h"
#include "db_fixture.h"
#include "timed.h"

#include "db/_dm.h"
#include "db/canals.h"
#include "db/history.h"
#include "db/schema_version.h"
#include "order_rules/DayNightOrder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>

using namespace ovra;

namespace {

constexpr int Users = 10000;
constexpr int Canals = 20;
constexpr int Week = 3; // in the demo year's time table

using Sums = QMap<QString, SlotRates>;

qint64 Scalar(Tdm &data, const QString &sql)
{
    auto q = data.NewQuery();
    q->add(sql);
    q->open();
    return q->isEmpty() ? -1 : q->value(0, 0).asInt64();
}

void Exec(Tdm &data, const QString &sql)
{
    auto q = data.NewQuery();
    q->add(sql);
    q->execute();
}

// The users' day and night orders of week w: the rate of slot k varies with
// the user and the slot, and one slot in five has no hours.
QString OrdersOf(int w, const char *orderType, const char *which, int filled)
{
    QString cols;
    QString vals;
    for (int k = 0; k < SlotCount; ++k) {
        cols += QStringLiteral(", %1, %2")
                    .arg(QLatin1String(SlotColumnNames[size_t(k)].Q),
                         QLatin1String(SlotColumnNames[size_t(k)].H));
        if (k < filled)
            vals += QStringLiteral(", 10 * MOD(N * %1 + %2, 17), IIF(MOD(N + %1, 5) = 0, 0, 12)")
                        .arg(k + 3)
                        .arg(w);
        else
            vals += QStringLiteral(", NULL, NULL");
    }
    return QStringLiteral(
               "INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, "
               "OPENTIME%1, TOTALQ, TOTALH) SELECT %2, %3, USERID, %4, '%5', 'K', "
               "IIF(MOD(N, 4) = 0, '06:30', NULL)%6, 0, 0 FROM (SELECT USERID, "
               "CAST(SUBSTRING(USERID FROM 2) AS INTEGER) AS N FROM T_USERS WHERE SCHEME = %2 "
               "AND YR = %3 AND USERID STARTING WITH 'U') WHERE %7")
        .arg(cols)
        .arg(testdb::DemoScheme)
        .arg(testdb::DemoYear)
        .arg(w)
        .arg(QLatin1String(orderType), vals, QLatin1String(which));
}

void Fill(Tdm &data)
{
    // Built as an order download would bring it: no history of every row.
    const OrderImportHistory quiet(data);
    for (int c = 1; c <= Canals; ++c)
        Exec(data, QStringLiteral("INSERT INTO T_CANALS (SCHEME, CANAL, NAME, CAPACITY) "
                                  "VALUES (%1, 'C%2', 'Canal %2', %3)")
                       .arg(testdb::DemoScheme)
                       .arg(c, 2, 10, QLatin1Char('0'))
                       .arg(40000 + 1000 * c));
    Exec(data,
         QStringLiteral(
             "INSERT INTO T_USERS (SCHEME, YR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL, QUOTAUSED,"
             " EXTRAVOL, EXTRAUSED, FLEXYVOL, FLEXYUSED, CANAL, TURNOUT, ROUTEPOS)"
             // Recursion stops at 1,024 levels: 100 x 100 users.
             " WITH RECURSIVE A (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL"
             " SELECT N + 1 FROM A WHERE N < 99),"
             " U (N) AS (SELECT A1.N * 100 + A2.N + 1 FROM A A1 CROSS JOIN A A2)"
             " SELECT %1, %2, 'U' || LPAD(N, 5, '0'), 'Water user ' || N, 10, 12000, 0, 0,"
             " 0, 0, 0, 0, 'C' || LPAD(MOD(N, %3) + 1, 2, '0'), 'T' || N, MOD(N * 37, 997)"
             " FROM U WHERE N <= %4")
             .arg(testdb::DemoScheme)
             .arg(testdb::DemoYear)
             .arg(Canals)
             .arg(Users));
    for (int w : {Week - 1, Week}) {
        Exec(data, OrdersOf(w, "O", "1 = 1", SlotCount));
        Exec(data, OrdersOf(w, "K", "MOD(N, 7) = 0", 4));
        Exec(data, QStringLiteral("INSERT INTO T_QH (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, "
                                  "WATERTYPE, Q, H) SELECT SCHEME, YR, USERID, %1, 'O', 'K', "
                                  "50 + MOD(CAST(SUBSTRING(USERID FROM 2) AS INTEGER), 30), 168 "
                                  "FROM T_USERS WHERE SCHEME = %2 AND YR = %3 AND USERID "
                                  "STARTING WITH 'U' AND MOD(CAST(SUBSTRING(USERID FROM 2) AS "
                                  "INTEGER), 13) = 0")
                       .arg(w)
                       .arg(testdb::DemoScheme)
                       .arg(testdb::DemoYear));
    }
    data.CommitAll();
}

qint64 OrdersExpected()
{
    return 2 * (Users + Users / 7);
}

// Opens the kept file, building it first when it is missing or stale.
bool Open(Tdm &data)
{
    data.SetConnectionParams(testdb::Params());
    const QString folder = QDir::temp().filePath(QStringLiteral("ovra-bench-canals"));
    QDir().mkpath(folder);
    const QString kept = QDir(folder).filePath(QStringLiteral("%1-users.fdb").arg(Users));
    // A file of another schema version is not opened: it is built anew.
    if (QFile::exists(kept) && !data.OpenDatabase(kept)
        && (data.SchemaFound().version == 0 || data.SchemaFound().isCurrent())) {
        // Most likely another run holds it.
        std::fprintf(stderr, "cannot open %s\n", qPrintable(kept));
        return false;
    }
    if (data.Connected()) {
        const bool current =
            Scalar(data, QStringLiteral("SELECT MAX(VERSION) FROM T_SCHEMA_VERSION"))
                == schema::CurrentVersion()
            && Scalar(data, QStringLiteral("SELECT COUNT(*) FROM T_USERS WHERE USERID "
                                           "STARTING WITH 'U' AND CANAL IS NOT NULL"))
                   == Users
            && Scalar(data, QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE USERID "
                                           "STARTING WITH 'U'"))
                   == OrdersExpected();
        if (current)
            return data.LoadScheme(testdb::DemoScheme);
        data.CloseDatabase();
    }
    std::fprintf(stderr, "building %s . . .\n", qPrintable(kept));
    const QString building = kept + QStringLiteral(".building");
    QFile::remove(building);
    QFile::remove(kept);
    if (!QFile::copy(testdb::TemplatePath(true), building))
        return false;
    QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner);
    if (!data.OpenDatabase(building))
        return false;
    Fill(data);
    data.CloseDatabase();
    return QFile::rename(building, kept) && data.OpenDatabase(kept)
           && data.LoadScheme(testdb::DemoScheme);
}

template <typename F>
double Seconds(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

// The program: the week by canal and the schedule of every canal; adds the
// seconds the week by canal alone took to weekSeconds.
Sums Program(Tdm &data, double *weekSeconds = nullptr)
{
    QElapsedTimer t;
    t.start();
    const WeekByCanal w = ReadWeekByCanal(data, testdb::DemoScheme, testdb::DemoYear, Week);
    if (weekSeconds)
        *weekSeconds += t.nsecsElapsed() / 1e9;
    const QList<GateChange> schedule = ReadGateSchedule(w);
    benchmark::DoNotOptimize(schedule.size());
    Sums sums;
    for (const CanalLoad &l : w.Loads)
        if (!l.Sums.CANAL.isEmpty())
            sums.insert(l.Sums.CANAL, l.Sums.Total);
    return sums;
}

const std::string &PlainOrdersSql()
{
    static const std::string sql = [] {
        std::string text = "SELECT U.CANAL";
        for (const SlotColumns &c : SlotColumnNames) {
            const std::string q(c.Q.data(), size_t(c.Q.size()));
            const std::string h(c.H.data(), size_t(c.H.size()));
            text.append(", SUM(IIF(O.").append(h).append(" > 0, IIF(O.ORDERTYPE = 'K', -ABS(O.");
            text.append(q).append("), ABS(O.").append(q).append(")), 0))");
        }
        return text
               + " FROM T_ORDERS O JOIN T_USERS U ON U.SCHEME = O.SCHEME AND U.YR = O.YR"
                 " AND U.USERID = O.USERID WHERE O.SCHEME = ? AND O.YR = ? AND O.WEEKNO = ?"
                 " GROUP BY U.CANAL";
    }();
    return sql;
}

// The plain query's canal of a fetched row.
QString CanalAt(bare::Statement &q, const unsigned char *row)
{
    if (q.isNull(row, 0))
        return QString();
    const unsigned char *p = row + q.outOffset(0);
    unsigned short len = 0;
    std::memcpy(&len, p, 2);
    return QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len);
}

Sums Plain(Tdm &data)
{
    Sums sums;
    {
        bare::Statement q(data.IBDatabase1, data.IBTransaction1, PlainOrdersSql().c_str());
        q.set<qint16>(0, qint16(testdb::DemoScheme));
        q.set<qint16>(1, qint16(testdb::DemoYear));
        q.set<qint16>(2, qint16(Week));
        q.fetch([&](const unsigned char *row) {
            SlotRates &r = sums[CanalAt(q, row)];
            for (unsigned k = 0; k < unsigned(SlotCount); ++k)
                if (!q.isNull(row, k + 1))
                    r[k] += bare::NumberAt(row + q.outOffset(k + 1), q.outType(k + 1));
        });
    }
    bare::Statement f(data.IBDatabase1, data.IBTransaction1,
                      "SELECT U.CANAL, SUM(IIF(Q.H > 0, IIF(Q.ORDERTYPE = 'K', -ABS(Q.Q), "
                      "ABS(Q.Q)), 0)) FROM T_QH Q JOIN T_USERS U ON U.SCHEME = Q.SCHEME AND "
                      "U.YR = Q.YR AND U.USERID = Q.USERID WHERE Q.SCHEME = ? AND Q.YR = ? "
                      "AND Q.WEEKNO = ? GROUP BY U.CANAL");
    f.set<qint16>(0, qint16(testdb::DemoScheme));
    f.set<qint16>(1, qint16(testdb::DemoYear));
    f.set<qint16>(2, qint16(Week));
    f.fetch([&](const unsigned char *row) {
        if (f.isNull(row, 1))
            return;
        const qint64 r = bare::NumberAt(row + f.outOffset(1), f.outType(1));
        for (qint64 &slot : sums[CanalAt(f, row)])
            slot += r;
    });
    sums.remove(QString()); // the users on no canal
    return sums;
}

bool SameSums = false; // the two sides compared once before the runs

void WeekByCanalBench(benchmark::State &state, Tdm *data)
{
    double week = 0;
    const auto [program, plain] = benchrun::Alternate(
        state, [&] { return Seconds([&] { benchmark::DoNotOptimize(Program(*data, &week)); }); },
        [&] { return Seconds([&] { benchmark::DoNotOptimize(Plain(*data)); }); });
    state.counters["program_ms"] = program * 1e3;
    state.counters["plain_ms"] = plain * 1e3;
    // Of the program's time, the week by canal alone (the rest is the schedule).
    state.counters["week_ms"] = week / double(state.iterations()) * 1e3;
    state.counters["ratio"] = plain > 0 ? program / plain : 0;
    state.counters["same_sums"] = SameSums ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Tdm data;
    if (!Open(data)) {
        std::fprintf(stderr, "cannot build the file of %d users\n", Users);
        return 1;
    }
    // Read once, so that no timed run pays for first visits.
    const Sums program = Program(data);
    SameSums = program.size() == Canals && program == Plain(data);
    benchrun::Timed(benchmark::RegisterBenchmark("Canals/WeekBySchedule/10000Users",
                                                 WeekByCanalBench, &data),
                    5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    data.CloseDatabase();
    return 0;
}
