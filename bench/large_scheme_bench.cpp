// A large scheme: a water year of 1,000 and of 10,000 users, each ordering in
// every one of 53 weeks (53,000 and 530,000 day and night orders), each read
// against its baseline in the same iteration, which of them first
// alternating:
//   WeekDemand  the week demand of week 25 against the plain one-pass query
//               (the week's orders summed per water type and order type)
//               through the OO API, summed into the sixteen half-days there;
//   WeekList    the orders list of week 25 against the same list in a year
//               that holds only week 25 (the week costs what it holds), and
//               beside it a plain fetch of the same statement;
//   YearList    the orders list of the whole year against a plain fetch of the
//               same statement through the OO API.
// The files are built once and kept in the temporary folder
// (ovra-bench-large-scheme/), so that later runs start at once; a file of
// another schema version or size is built anew.

#include "bare_firebird.h"
#include "db_fixture.h"
#include "timed.h"

#include "core/State.h"
#include "db/_dm.h"
#include "db/history.h"
#include "db/list_queries.h"
#include "db/schema_version.h"
#include "db/week_demand.h"
#include "order_rules/DayNightOrder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace ovra;

namespace {

constexpr int Weeks = 53;
constexpr int Week = 25;

// One kept file opened in a data module of its own.
struct Scheme {
    int users = 0;
    bool weekOnly = false; // only week 25 ordered
    Tdm data;
};

QString KeptFolder()
{
    const QString folder = QDir::temp().filePath(QStringLiteral("ovra-bench-large-scheme"));
    QDir().mkpath(folder);
    return folder;
}

qint64 Scalar(Tdm &data, const QString &sql)
{
    auto q = data.NewQuery();
    q->add(sql);
    q->open();
    return q->isEmpty() ? -1 : q->value(0, 0).asInt64();
}

qint64 OrdersOf(const Scheme &s)
{
    return qint64(s.users) * (s.weekOnly ? 1 : Weeks);
}

// Users U00001 on, each with an order in every week (or in week 25 alone):
// six filled slots, a mix of order types and water types.
void Fill(Scheme &s)
{
    // Built as an order download would bring it: no history of every row.
    const OrderImportHistory quiet(s.data);
    auto users = s.data.NewQuery();
    users->add(
        QStringLiteral(
            "INSERT INTO T_USERS (SCHEME, YR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL, QUOTAUSED,"
            " EXTRAVOL, EXTRAUSED, FLEXYVOL, FLEXYUSED)"
            // Recursion stops at 1,024 levels: 100 x 100 users at most.
            " WITH RECURSIVE A (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL"
            " SELECT N + 1 FROM A WHERE N < 99),"
            " U (N) AS (SELECT A1.N * 100 + A2.N + 1 FROM A A1 CROSS JOIN A A2)"
            " SELECT %1, %2, 'U' || LPAD(N, 5, '0'), 'Water user ' || N, 10, 12000, 0, 0,"
            " 0, 0, 0, 0 FROM U WHERE N <= %3")
            .arg(testdb::DemoScheme)
            .arg(testdb::DemoYear)
            .arg(s.users));
    users->execute();
    auto orders = s.data.NewQuery();
    orders->add(
        QStringLiteral(
            "INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, OPENTIME,"
            " SOD1Q, SOD1H, SON1Q, SON1H, MADQ, MADH, MANQ, MANH, DIDQ, DIDH, DINQ, DINH,"
            " TOTALQ, TOTALH, NOTE)"
            " WITH RECURSIVE W (N) AS (SELECT %1 FROM RDB$DATABASE UNION ALL"
            " SELECT N + 1 FROM W WHERE N < %2)"
            " SELECT U.SCHEME, U.YR, U.USERID, W.N,"
            " IIF(MOD(U.AREA_N + W.N, 7) = 0, 'A', IIF(MOD(U.AREA_N + W.N, 11) = 0, 'K', 'O')),"
            " IIF(MOD(U.AREA_N, 5) = 0, 'E', IIF(MOD(U.AREA_N, 9) = 0, 'F', 'K')), '08:00',"
            " 120, 12, 120, 12, 80, 12, 80, 12, 60, 6, 60, 6, 7440, 60,"
            " IIF(MOD(U.AREA_N, 3) = 0, 'after harvest', NULL)"
            " FROM W CROSS JOIN (SELECT SCHEME, YR, USERID, CAST(SUBSTRING(USERID FROM 2) AS "
            "INTEGER)"
            " AS AREA_N FROM T_USERS WHERE SCHEME = %3 AND YR = %4 AND USERID STARTING WITH 'U') U")
            .arg(s.weekOnly ? Week : 1)
            .arg(s.weekOnly ? Week : Weeks)
            .arg(testdb::DemoScheme)
            .arg(testdb::DemoYear));
    orders->execute();
    s.data.CommitAll();
}

// Opens the kept file, building it first when it is missing or stale.
bool Open(Scheme &s)
{
    s.data.SetConnectionParams(testdb::Params());
    const QString name = QStringLiteral("%1-users-%2.fdb")
                             .arg(s.users)
                             .arg(s.weekOnly ? QStringLiteral("week25") : QStringLiteral("year"));
    const QString kept = QDir(KeptFolder()).filePath(name);
    if (QFile::exists(kept) && s.data.OpenDatabase(kept)) {
        const bool current =
            Scalar(s.data, QStringLiteral("SELECT MAX(VERSION) FROM T_SCHEMA_VERSION"))
                == schema::CurrentVersion()
            && Scalar(s.data, QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE USERID "
                                             "STARTING WITH 'U'"))
                   == OrdersOf(s);
        if (current)
            return true;
        s.data.CloseDatabase();
    }
    std::fprintf(stderr, "building %s . . .\n", qPrintable(kept));
    const QString building = kept + QStringLiteral(".building");
    QFile::remove(building);
    QFile::remove(kept);
    if (!QFile::copy(testdb::TemplatePath(true), building))
        return false;
    QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner);
    if (!s.data.OpenDatabase(building))
        return false;
    Fill(s);
    s.data.CloseDatabase();
    return QFile::rename(building, kept) && s.data.OpenDatabase(kept);
}

void Report(benchmark::State &state, std::pair<double, double> ab, const char *aName,
            const char *bName)
{
    state.counters[aName] = ab.first * 1e3;
    state.counters[bName] = ab.second * 1e3;
    state.counters["ratio"] = ab.second > 0 ? ab.first / ab.second : 0;
}

template <typename F>
double Seconds(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

// The plain one-pass query: the week's orders summed per water type and
// order type, then into the half-days here.
const std::string &PlainDemandSql()
{
    static const std::string sql = [] {
        std::string text = "SELECT WATERTYPE, ORDERTYPE";
        for (const SlotColumns &c : SlotColumnNames) {
            const std::string q(c.Q.data(), size_t(c.Q.size()));
            const std::string h(c.H.data(), size_t(c.H.size()));
            text.append(", SUM(IIF(").append(h).append(" > 0, ABS(").append(q);
            text.append("), 0)), SUM(ABS(CAST(").append(q).append(" AS BIGINT) * ").append(h);
            text.append("))");
        }
        return text
               + " FROM T_ORDERS WHERE SCHEME = ? AND YR = ? AND WEEKNO = ?"
                 " GROUP BY WATERTYPE, ORDERTYPE";
    }();
    return sql;
}

double PlainDemand(Scheme &s)
{
    return Seconds([&] {
        bare::Statement q(s.data.IBDatabase1, s.data.IBTransaction1, PlainDemandSql().c_str());
        q.set<qint16>(0, qint16(testdb::DemoScheme));
        q.set<qint16>(1, qint16(testdb::DemoYear));
        q.set<qint16>(2, qint16(Week));
        std::array<std::array<qint64, 4>, 32> sums{};
        q.fetch([&](const unsigned char *row) {
            const char water = char(row[q.outOffset(0) + 2]);
            const qint64 sign = row[q.outOffset(1) + 2] == 'K' ? -1 : 1;
            const int t = water == 'K' ? 0 : water == 'E' ? 1 : water == 'F' ? 2 : -1;
            for (unsigned i = 0; i < 32; ++i) {
                if (q.isNull(row, i + 2))
                    continue;
                qint64 v = 0;
                std::memcpy(&v, row + q.outOffset(i + 2), sizeof v);
                if (t >= 0)
                    sums[i][size_t(t)] += sign * v;
                sums[i][3] += sign * v;
            }
        });
        benchmark::DoNotOptimize(sums);
    });
}

void WeekDemandBench(benchmark::State &state, Scheme *s)
{
    Report(state,
           benchrun::Alternate(
               state,
               [&] {
                   return Seconds([&] {
                       benchmark::DoNotOptimize(ReadWeekDemand(s->data, testdb::DemoScheme,
                                                               testdb::DemoYear, Week));
                   });
               },
               [&] { return PlainDemand(*s); }),
           "demand_ms", "plain_ms");
}

// The orders list of the year or of week 25 as the window and the upload
// read it.
double List(Scheme &s, bool week)
{
    return Seconds([&] {
        OrderListFilter filter;
        if (week)
            filter.Week = QString::number(Week);
        auto q = s.data.NewQuery();
        OpenOrderList(*q, OrderList::DayNight, testdb::DemoScheme,
                      Tdm::YearToDescr(testdb::DemoYear), filter);
        benchmark::DoNotOptimize(q->rowCount());
    });
}

double PlainList(Scheme &s, bool week)
{
    return Seconds([&] {
        const char *sql = week ? "SELECT * FROM V_ORDERS WHERE SCHEME = ? AND YRDESCR = ?"
                                 " AND WEEKNO = ? ORDER BY WEEKNO, USERID, ORDERTYPE"
                               : "SELECT * FROM V_ORDERS WHERE SCHEME = ? AND YRDESCR = ?"
                                 " ORDER BY WEEKNO, USERID, ORDERTYPE";
        bare::Statement q(s.data.IBDatabase1, s.data.IBTransaction1, sql);
        q.set<qint16>(0, qint16(testdb::DemoScheme));
        q.setText(1, Tdm::YearToDescr(testdb::DemoYear).toStdString());
        if (week)
            q.set<qint16>(2, qint16(Week));
        benchmark::DoNotOptimize(q.fetch());
    });
}

void WeekListBench(benchmark::State &state, Scheme *year, Scheme *weekOnly)
{
    double plain = 0;
    int n = 0;
    Report(state,
           benchrun::Alternate(
               state, [&] { return List(*year, true); },
               [&] {
                   plain += PlainList(*year, true);
                   ++n;
                   return List(*weekOnly, true);
               }),
           "year_ms", "week_only_ms");
    state.counters["plain_ms"] = n > 0 ? plain / n * 1e3 : 0;
    state.counters["ratio_plain"] = plain > 0 ? state.counters["year_ms"] / (plain / n * 1e3) : 0;
}

void YearListBench(benchmark::State &state, Scheme *s)
{
    Report(state,
           benchrun::Alternate(
               state, [&] { return List(*s, false); }, [&] { return PlainList(*s, false); }),
           "list_ms", "plain_ms");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    std::vector<std::unique_ptr<Scheme>> schemes;
    for (int users : {1000, 10000}) {
        for (bool weekOnly : {false, true}) {
            auto s = std::make_unique<Scheme>();
            s->users = users;
            s->weekOnly = weekOnly;
            if (!Open(*s)) {
                std::fprintf(stderr, "cannot build the file of %d users\n", users);
                return 1;
            }
            schemes.push_back(std::move(s));
        }
    }
    for (size_t i = 0; i < schemes.size(); i += 2) {
        Scheme *year = schemes[i].get();
        Scheme *weekOnly = schemes[i + 1].get();
        const std::string users = std::to_string(year->users);
        // Read once, so that no timed run pays for first visits.
        List(*year, false);
        List(*weekOnly, false);
        benchrun::Timed(benchmark::RegisterBenchmark(("LargeScheme/WeekDemand/" + users).c_str(),
                                                     WeekDemandBench, year),
                        5);
        benchrun::Timed(benchmark::RegisterBenchmark(("LargeScheme/WeekList/" + users).c_str(),
                                                     WeekListBench, year, weekOnly),
                        5);
        benchrun::Timed(benchmark::RegisterBenchmark(("LargeScheme/YearList/" + users).c_str(),
                                                     YearListBench, year),
                        2);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto &s : schemes)
        s->data.CloseDatabase();
    return 0;
}
