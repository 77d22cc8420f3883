// Refresh of the day and night orders window over a water year of 50,000
// orders (1,000 users x 50 weeks), with and without a week filter, against a
// plain fetch of the same statement through Firebird's OO API on the same
// attachment. The window's refresh is the list query, the grid's model reset
// and the locate of the row buffer's key. The same year is also read from a
// file that holds ten water years of orders, to show that a list does not slow
// down as the years kept grow. Which side runs first alternates per iteration.

#include "bare_firebird.h"
#include "db_fixture.h"
#include "water_year.h"
#include "timed.h"

#include "core/State.h"
#include "ui/data_module.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "orders/_t_ordersf.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace ovra;

namespace {

using benchdata::FillWaterYears;
using benchdata::Weeks;

// One database file with its data module and an orders window over it.
struct Side {
    explicit Side(const char *n) : name(n) {}
    const char *name;
    Tdm data;
    QTemporaryDir dir;
    std::unique_ptr<Tt_ordersf> window;
};

void Use(Side &side)
{
    SetDataModule(&side.data);
}

// The window's list statement straight through the OO API: a plain cursor
// loop, each row fetched into the one output message.
double BareRead(Side &side, const QString &week)
{
    Use(side);
    QElapsedTimer t;
    t.start();
    const char *sql = week.isEmpty() ? "SELECT * FROM V_ORDERS WHERE SCHEME = ? AND YRDESCR = ?"
                                       " ORDER BY WEEKNO, USERID, ORDERTYPE"
                                     : "SELECT * FROM V_ORDERS WHERE SCHEME = ? AND YRDESCR = ?"
                                       " AND WEEKNO = ? ORDER BY WEEKNO, USERID, ORDERTYPE";
    bare::Statement q(side.data.IBDatabase1, side.data.IBTransaction1, sql);
    q.set<qint16>(0, qint16(State.SchemeId));
    q.setText(1, State.YearDescr.toStdString());
    if (!week.isEmpty())
        q.set<qint16>(2, qint16(week.toInt()));
    benchmark::DoNotOptimize(q.fetch());
    return t.nsecsElapsed() / 1e9;
}

void SetWeek(Tt_ordersf &window, const QString &week)
{
    const QSignalBlocker block(window.WEEKNOBox);
    window.WEEKNOBox->setEditText(week.isEmpty() ? QStringLiteral("*ALL*") : week);
    // The key of the year's last order: the locate walks the whole list.
    window.Buffer.USERID = QStringLiteral("U1000");
    window.Buffer.WEEKNO = Weeks;
    window.Buffer.ORDERTYPE = QStringLiteral("O");
}

double WindowRefresh(Side &side)
{
    Use(side);
    QElapsedTimer t;
    t.start();
    side.window->SortBoxChange();
    return t.nsecsElapsed() / 1e9;
}

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Heap the window's list holds per row once refreshed.
double BytesPerRow(Side &side)
{
    Use(side);
    side.window->List().clear();
    const size_t before = HeapInUse();
    side.window->SortBoxChange();
    const size_t after = HeapInUse();
    const int rows = side.window->Model().rowCount();
    return rows > 0 ? double(after > before ? after - before : 0) / rows : 0;
}

// Runs a and b in every iteration, the first of them alternating; the
// iteration time is a's.
void Alternate(benchmark::State &state, const std::function<double()> &a,
               const std::function<double()> &b, const char *aName, const char *bName)
{
    const auto [aSeconds, bSeconds] = benchrun::Alternate(state, a, b);
    state.counters[aName] = aSeconds * 1e3;
    state.counters[bName] = bSeconds * 1e3;
    state.counters["ratio"] = bSeconds > 0 ? aSeconds / bSeconds : 0;
}

// The window against the bare read, on one file.
void Refresh(benchmark::State &state, Side *side, QString week)
{
    SetWeek(*side->window, week);
    if (week.isEmpty())
        state.counters["bytes_per_row"] = BytesPerRow(*side);
    Alternate(
        state, [&] { return WindowRefresh(*side); }, [&] { return BareRead(*side, week); },
        "window_ms", "bare_ms");
    state.counters["rows"] = side->window->Model().rowCount();
}

// The same year's list in the file of ten years against the file of one.
void YearsKept(benchmark::State &state, Side *many, Side *one, bool bareRead)
{
    SetWeek(*many->window, QString());
    SetWeek(*one->window, QString());
    if (bareRead)
        Alternate(
            state, [&] { return BareRead(*many, QString()); },
            [&] { return BareRead(*one, QString()); }, "ten_years_ms", "one_year_ms");
    else
        Alternate(
            state, [&] { return WindowRefresh(*many); }, [&] { return WindowRefresh(*one); },
            "ten_years_ms", "one_year_ms");
}

benchmark::internal::Benchmark *Timed(benchmark::internal::Benchmark *b)
{
    return benchrun::Timed(b, 4);
}

bool Open(Side &side, int firstYear)
{
    side.data.SetConnectionParams(testdb::Params());
    if (!side.data.OpenDatabase(testdb::FreshCopy(side.dir.path(), true))) {
        std::fprintf(stderr, "cannot open the benchmark database\n");
        return false;
    }
    Use(side);
    side.data.LoadScheme(testdb::DemoScheme);
    FillWaterYears(side.data, firstYear);
    side.window = std::make_unique<Tt_ordersf>();
    side.window->show();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    State.SchemeId = testdb::DemoScheme;
    State.YearIndex = testdb::DemoYear;
    State.YearDescr = Tdm::YearToDescr(testdb::DemoYear);
    State.SchemeName = QStringLiteral("Demo irrigation scheme");

    RecordingMessages messages; // an error would show here instead of a box
    Side one("1Year");
    Side ten("10Years");
    if (!Open(one, testdb::DemoYear) || !Open(ten, testdb::DemoYear - 9))
        return 1;

    for (Side *side : {&one, &ten}) {
        Timed(benchmark::RegisterBenchmark(
            (std::string("OrdersRefresh/AllWeeks/") + side->name).c_str(), Refresh, side,
            QString()));
        Timed(benchmark::RegisterBenchmark(
            (std::string("OrdersRefresh/Week25/") + side->name).c_str(), Refresh, side,
            QStringLiteral("25")));
    }
    Timed(benchmark::RegisterBenchmark("OrdersRefresh/YearsKept/Window", YearsKept, &ten, &one,
                                       false));
    Timed(benchmark::RegisterBenchmark("OrdersRefresh/YearsKept/BareRead", YearsKept, &ten, &one,
                                       true));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (Side *side : {&one, &ten}) {
        Use(*side);
        side->window->close();
        side->window.reset();
        side->data.CloseDatabase();
    }
    for (const QString &e : messages.texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(e));
    SetDataModule(nullptr);
    return 0;
}
