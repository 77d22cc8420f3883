// Import of a downloaded order file for 500 users, of 20,000 and of 200,000
// lines, through the download's import and the orders window's write routine,
// against a bare loop over Firebird's OO API that reads the same file and
// inserts every line with one prepared statement, in the same run. The import
// also indexes the file, checks every line, deletes the year's orders and
// recalculates each user's water used. The same import through the statements
// ovractl uses (no window) is reported beside it. Which side runs first
// alternates per iteration; the two sizes are separate benchmarks, so a side
// never follows a large run the other side does not.

#include "../bare_firebird.h"
#include "../timed.h"
#include "db_fixture.h"

#include "core/State.h"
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
            for (int k = 0; k < perWeek; ++k) {
                QByteArray line = "1,33," + userId(u).toLatin1() + ',' + QByteArray::number(w) + ','
                                  + kinds[k] + ",120,80,0,A,12,A,12,B,12,B,12,A,6,A,6";
                line += QByteArray(",,12").repeated(10);
                line += ",5280,60,08:00,SYSDBA, 4.5306437500000000E+004\r\n";
                file += line;
            }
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
        const OrderImportHistory quiet(*dm);
        dm->ExecSql(QStringLiteral("DELETE FROM T_ORDERS"));
    }
    // A hard commit lets the engine collect the deleted rows (a retained
    // transaction holds them); reading them once collects them, so each side
    // starts from a table that is empty, not full of dead rows to step over.
    dm->IBTransaction1.commit();
    dm->IBTransaction1.start();
    dm->ExecSql(QStringLiteral("SELECT COUNT(*) FROM T_ORDERS"));
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

int Number(std::string_view s)
{
    s = Trimmed(s);
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The bare loop: reads the file line by line, cuts each line at its commas
// once and inserts it with one prepared statement whose parameters are laid
// into the message by position.
void BareImport(const QByteArray &file)
{
    // An import tells the history so, as the program's does; the bare loop
    // writes no entries of its own.
    const OrderImportHistory import(*dm);
    bare::Statement q(dm->IBDatabase1, dm->IBTransaction1,
                      "INSERT INTO T_ORDERS(SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                      "OPENTIME,SOD1Q,SOD1H,SON1Q,SON1H,MADQ,MADH,MANQ,MANH,DIDQ,DIDH,"
                      "DINQ,DINH,WODQ,WODH,WONQ,WONH,DODQ,DODH,DONQ,DONH,VRDQ,VRDH,VRNQ,"
                      "VRNH,SADQ,SADH,SANQ,SANH,SOD2Q,SOD2H,SON2Q,SON2H,TOTALQ,TOTALH,NOTE)"
                      " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                      "?,?,?,?,?,?,?,?,?,?,?)");
    const std::string_view text(file.constData(), size_t(file.size()));
    std::vector<std::string_view> f;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        f.assign(1, std::string_view()); // fields count from 1
        size_t from = 0;
        for (;;) {
            const size_t comma = line.find(',', from);
            f.push_back(Trimmed(line.substr(from, comma - from)));
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
        if (f.size() < 45)
            continue;
        const bool cancel = f[5] == "K";
        const int rates[3] = {Number(f[7]), Number(f[8]), Number(f[9])};
        q.set<qint16>(0, 1);
        q.set<qint16>(1, 33);
        q.setText(2, f[3]);
        q.set<qint16>(3, qint16(Number(f[4])));
        q.setText(4, f[5]);
        q.setText(5, f[6]);
        q.setText(6, f[44]);
        qint64 totalQ = 0;
        int totalH = 0;
        for (int k = 0; k < SlotCount; ++k) {
            const std::string_view letter = f[size_t(10 + 2 * k)];
            int rate = letter == "A"   ? rates[0]
                       : letter == "B" ? rates[1]
                       : letter == "C" ? rates[2]
                                       : 0;
            if (cancel)
                rate = -rate;
            const int hours = Number(f[size_t(11 + 2 * k)]);
            if (rate == 0) {
                q.setNull(unsigned(7 + 2 * k));
                q.setNull(unsigned(8 + 2 * k));
                continue;
            }
            q.set<qint32>(unsigned(7 + 2 * k), rate);
            q.set<qint16>(unsigned(8 + 2 * k), qint16(hours));
            totalQ += qint64(rate < 0 ? -rate : rate) * hours;
            totalH += hours;
        }
        q.set<qint32>(39, qint32(cancel ? -totalQ : totalQ));
        q.set<qint16>(40, qint16(totalH));
        q.setNull(41);
        q.execute();
    }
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
        OrderDownload(context, report, client, writer).Import(OrderFileIndex::fromBytes(file));
    });
    *stopped = *stopped || !report.Lines().filter(QStringLiteral("stopped")).isEmpty();
    return s;
}

double HeadlessImport(const QByteArray &file, bool *stopped)
{
    const ExchangeContext context = CurrentExchangeContext();
    TextReport report;
    ftp::FtpClient client;
    DatabaseOrderWriter writer;
    const double s = Seconds([&] {
        OrderDownload(context, report, client, writer).Import(OrderFileIndex::fromBytes(file));
    });
    *stopped = *stopped || !report.Lines().filter(QStringLiteral("stopped")).isEmpty();
    return s;
}

// One side of a comparison from an empty orders table, committed after.
double Run(const std::function<double()> &side)
{
    ClearOrders();
    const double s = side();
    dm->CommitAll();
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
        dm->IBDatabase1.runStatement(sql, dm->IBTransaction1);
        dm->CommitAll();
    };
    for (const char *table : {"T_ORDERS", "T_QH", "T_USERS", "T_SCHEME", "T_WEEKS"})
        run(QStringLiteral("ALTER TRIGGER %1_HISTORY %2")
                .arg(QLatin1String(table),
                     on ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
    // The entry's own body, as the database holds it, comes back after.
    static const QString body = [] {
        auto q = dm->NewQuery();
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
    OrderImportHistory history(*dm);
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
            dm->RollbackAll();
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
    dm = &data;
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
    dm = nullptr;
    return 0;
}
