// Import of a downloaded order file for 500 users, of 20,000 and of 200,000
// lines, through the download's import and the orders window's write routine,
// against a bare loop over Firebird's OO API that reads the same file and
// inserts every line with one prepared statement, in the same run. The import
// also indexes the file, checks every line, deletes the year's orders and
// recalculates each user's water used. The same import through the statements
// ovractl uses (no window) is reported beside it. Which side runs first
// alternates per iteration; the two sizes are separate benchmarks, so a side
// never follows a large run the other side does not.

#include "../bare_import.h"
#include "../timed.h"
#include "db_fixture.h"

#include "core/State.h"
#include "ui/data_module.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "app/exchange_hooks.h"
#include "db/history.h"
#include "exchange/exchange_window.h"
#include "exchange/order_download.h"
#include "orders/_t_ordersf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <string_view>
#include <vector>

using namespace ovra;

namespace {

constexpr int Users = 500;

QString userId(int n)
{
    return QStringLiteral("U%1").arg(n, 4, 10, QLatin1Char('0'));
}

// The file as the central system sends it: user after user, week after week,
// six slots at two rates. Up to 40 weeks each user holds one original order
// of quota water; more lines per user add the other order and water types.
QByteArray OrderFile(int linesPerUser)
{
    static const char *const kinds[] = {"O,K", "A,K", "K,K", "O,E", "A,E", "K,E", "O,F", "A,F"};
    const int weeks = linesPerUser <= 40 ? linesPerUser : 50;
    const int perWeek = linesPerUser <= 40 ? 1 : linesPerUser / 50;
    QByteArray file;
    for (int u = 1; u <= Users; ++u) {
        for (int w = 1; w <= weeks; ++w) {
            for (int k = 0; k < perWeek; ++k)
                file += bare::OrderLine(userId(u).toLatin1(), w, kinds[k], "120,80,0", "AABBAA");
        }
    }
    return file;
}

void AddUsers(Tdm &data)
{
    auto users = data.NewQuery();
    users->add(QStringLiteral(
        "INSERT INTO T_USERS (SCHEME, YR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL, QUOTAUSED,"
        " EXTRAVOL, EXTRAUSED, FLEXYVOL, FLEXYUSED)"
        " WITH RECURSIVE U (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL"
        " SELECT N + 1 FROM U WHERE N < 500)"
        " SELECT 1, 33, 'U' || LPAD(N, 4, '0'), 'User ' || N, 10, 12000, 0, 0, 0, 0, 0, 0"
        " FROM U"));
    users->execute();
    data.CommitAll();
}

void ClearOrders()
{
    {
        // Clearing between runs is no change to keep a history of.
        const OrderImportHistory quiet(DataModule());
        DataModule().ExecSql(QStringLiteral("DELETE FROM T_ORDERS"));
    }
    // A hard commit lets the engine collect the deleted rows (a retained
    // transaction holds them); reading them once collects them, so each side
    // starts from a table that is empty, not full of dead rows to step over.
    DataModule().IBTransaction1.commit();
    DataModule().IBTransaction1.start();
    DataModule().ExecSql(QStringLiteral("SELECT COUNT(*) FROM T_ORDERS"));
}

// The bare loop on the file held in memory.
void BareImport(const QByteArray &file)
{
    bare::ImportOrders(DataModule(), file);
}

double Seconds(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

double WindowImport(Tt_ordersf *window, const QByteArray &file, bool *stopped)
{
    const ExchangeContext context = CurrentExchangeContext();
    TextReport report;
    ftp::FtpClient client;
    OrdersWindowWriter writer(*window);
    const double s = Seconds([&] {
        OrderDownload(DataModule(), context, report, client, writer)
            .Import(OrderFileIndex::fromBytes(file));
    });
    *stopped = *stopped || !report.Lines().filter(QStringLiteral("stopped")).isEmpty();
    return s;
}

double HeadlessImport(const QByteArray &file, bool *stopped)
{
    const ExchangeContext context = CurrentExchangeContext();
    TextReport report;
    ftp::FtpClient client;
    DatabaseOrderWriter writer(DataModule());
    const double s = Seconds([&] {
        OrderDownload(DataModule(), context, report, client, writer)
            .Import(OrderFileIndex::fromBytes(file));
    });
    *stopped = *stopped || !report.Lines().filter(QStringLiteral("stopped")).isEmpty();
    return s;
}

// One side of a comparison from an empty orders table, committed after.
double Run(const std::function<double()> &side)
{
    ClearOrders();
    const double s = side();
    DataModule().CommitAll();
    return s;
}

struct Files {
    QByteArray small; // 20,000 lines
    QByteArray large; // 200,000 lines
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double Sum(const std::vector<double> &v)
{
    return std::accumulate(v.begin(), v.end(), 0.0);
}

// Seconds of one side over the other's, iteration by iteration.
std::vector<double> Ratios(const std::vector<double> &side, const std::vector<double> &base)
{
    std::vector<double> r;
    for (size_t i = 0; i < side.size() && i < base.size(); ++i)
        r.push_back(base[i] > 0 ? side[i] / base[i] : 0);
    return r;
}

struct ImportSetup {
    Tt_ordersf *window;
    const Files *files;
};

// Each iteration runs the bare side and the import side, which of them first
// alternating; the import side returns the iteration's time.
template <typename Bare, typename Imported>
void Alternating(benchmark::State &state, const bool &stopped, Bare bareSide, Imported importSide)
{
    bool bareFirst = true;
    for (auto _ : state) {
        double s = 0;
        if (bareFirst) {
            bareSide();
            s = importSide();
        } else {
            s = importSide();
            bareSide();
        }
        bareFirst = !bareFirst;
        state.SetIterationTime(s);
    }
    if (stopped)
        state.SkipWithError("an import stopped");
}

// The 20,000-line file, many times: the figure the office meets every week.
// Its ratios are the medians of the iterations': a busy moment spoils one.
void Import(benchmark::State &state, const ImportSetup *setup)
{
    const QByteArray &file = setup->files->small;
    std::vector<double> bare, imported, headless;
    bool stopped = false;
    Alternating(
        state, stopped,
        [&] { bare.push_back(Run([&] { return Seconds([&] { BareImport(file); }); })); },
        [&] {
            imported.push_back(Run([&] { return WindowImport(setup->window, file, &stopped); }));
            headless.push_back(Run([&] { return HeadlessImport(file, &stopped); }));
            return imported.back();
        });
    const double n = double(state.iterations());
    state.counters["bare_ms"] = Sum(bare) / n * 1e3;
    state.counters["import_ms"] = Sum(imported) / n * 1e3;
    state.counters["ratio"] = Median(Ratios(imported, bare));
    state.counters["headless_ms"] = Sum(headless) / n * 1e3;
    state.counters["headless_ratio"] = Median(Ratios(headless, bare));
}

// The 200,000-line file against the bare loop, and against the window's
// import of the 20,000-line file in the same iteration: an import that stays
// linear takes ten times as long.
void ImportLarge(benchmark::State &state, const ImportSetup *setup)
{
    const Files &files = *setup->files;
    std::vector<double> bare, imported, small;
    bool stopped = false;
    Alternating(
        state, stopped,
        [&] { bare.push_back(Run([&] { return Seconds([&] { BareImport(files.large); }); })); },
        [&] {
            small.push_back(Run([&] {
                return WindowImport(setup->window, files.small, &stopped);
            }));
            imported.push_back(Run([&] {
                return WindowImport(setup->window, files.large, &stopped);
            }));
            return imported.back();
        });
    const double n = double(state.iterations());
    state.counters["bare_200k_ms"] = Sum(bare) / n * 1e3;
    state.counters["import_200k_ms"] = Sum(imported) / n * 1e3;
    state.counters["ratio_200k"] = Sum(bare) > 0 ? Sum(imported) / Sum(bare) : 0;
    state.counters["growth_200k_20k"] = Sum(small) > 0 ? Sum(imported) / Sum(small) : 0;
}

// What the history costs an import: the import as it runs, against the same
// import with the history's triggers switched off and its per-user entry made
// an empty procedure. The empty procedure's calls are timed on their own and
// taken off the baseline, so the baseline is the import without any history.
void SwitchHistory(bool on)
{
    // As written, with no parameters to bind: the body names its inputs.
    const auto run = [](const QString &sql) {
        DataModule().IBDatabase1.runStatement(sql, DataModule().IBTransaction1);
        DataModule().CommitAll();
    };
    for (const char *table : {"T_ORDERS", "T_QH", "T_USERS", "T_SCHEME", "T_WEEKS"})
        run(QStringLiteral("ALTER TRIGGER %1_HISTORY %2")
                .arg(QLatin1String(table),
                     on ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
    // The entry's own body, as the database holds it, comes back after.
    static const QString body = [] {
        auto q = DataModule().NewQuery();
        q->add(QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                              "WHERE RDB$PROCEDURE_NAME = 'HISTORY_IMPORT'"));
        q->open();
        return q->field(QLatin1String("RDB$PROCEDURE_SOURCE")).asString();
    }();
    run(QStringLiteral("ALTER PROCEDURE HISTORY_IMPORT (SCHEME SMALLINT, YR SMALLINT, USERID "
                       "VARCHAR(10), DELETED INTEGER, IMPORTED INTEGER, FILENAME VARCHAR(255), "
                       "FILEDATE TIMESTAMP) AS ")
        + (on ? body : QStringLiteral("BEGIN END")));
}

// Seconds of one call of the empty entry per user, as the import makes them.
double EmptyEntryCalls()
{
    OrderImportHistory history(DataModule());
    return Seconds([&] {
        for (int u = 1; u <= Users; ++u)
            history.ImportEntry(testdb::DemoScheme, testdb::DemoYear, userId(u), 0, 40,
                                QStringLiteral("wo_1_20262027.txt"), QDateTime());
    });
}

void HistoryCost(benchmark::State &state, const ImportSetup *setup)
{
    const QByteArray &file = setup->files->small;
    std::vector<double> without, with, calls;
    bool stopped = false;
    Alternating(
        state, stopped,
        [&] {
            SwitchHistory(false);
            without.push_back(Run([&] { return HeadlessImport(file, &stopped); }));
            calls.push_back(EmptyEntryCalls());
            DataModule().RollbackAll();
            without.back() -= calls.back();
            SwitchHistory(true);
        },
        [&] {
            with.push_back(Run([&] { return HeadlessImport(file, &stopped); }));
            return with.back();
        });
    const double n = double(state.iterations());
    state.counters["without_history_ms"] = Sum(without) / n * 1e3;
    state.counters["with_history_ms"] = Sum(with) / n * 1e3;
    state.counters["entry_calls_ms"] = Sum(calls) / n * 1e3;
    state.counters["history_ratio"] = Median(Ratios(with, without));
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
    SetDataModule(&data);
    State.SchemeId = testdb::DemoScheme;
    State.YearIndex = testdb::DemoYear;
    State.YearDescr = Tdm::YearToDescr(testdb::DemoYear);
    State.SchemeName = QStringLiteral("Demo irrigation scheme");
    State.AppDir = dir.path() + QLatin1Char('/');
    data.LoadScheme(testdb::DemoScheme);
    AddUsers(data);
    const Files files{OrderFile(40), OrderFile(400)};

    RecordingMessages messages; // an error would show here instead of a box
    {
        Tt_ordersf window;
        window.show();
        const ImportSetup setup{&window, &files};
        benchrun::Timed(benchmark::RegisterBenchmark("OrderImport/500Users/20k", Import, &setup),
                        8);
        benchrun::Timed(
            benchmark::RegisterBenchmark("OrderImport/500Users/200k", ImportLarge, &setup), 2);
        benchrun::Timed(benchmark::RegisterBenchmark("OrderImport/500Users/HistoryCost",
                                                     HistoryCost, &setup),
                        8);
        benchmark::RunSpecifiedBenchmarks();
        window.close();
    }
    benchmark::Shutdown();
    for (const QString &e : messages.texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(e));
    data.CloseDatabase();
    SetDataModule(nullptr);
    return 0;
}
