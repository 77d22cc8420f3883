// Refresh of the day and night orders window over a water year of 50,000
// orders (1,000 users x 50 weeks), with and without a week filter, against
// the data layer reading the same rows alone. The window's refresh is the
// list query, the grid's model reset and the locate of the row buffer's key.

#include "db_fixture.h"
#include "water_year.h"

#include "core/State.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "orders/_t_ordersf.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using benchdata::Weeks;

// The window's list statement read by the data layer alone.
void BareRead(const QString &week)
{
    auto q = dm->NewQuery();
    q->add(QStringLiteral("SELECT * FROM V_ORDERS WHERE SCHEME = :SCHEME AND YRDESCR = :YRDESCR"));
    if (!week.isEmpty()) {
        q->add(QStringLiteral("AND WEEKNO = :WEEKNO"));
        q->setInt(QStringLiteral("WEEKNO"), week.toInt());
    }
    q->add(QStringLiteral("ORDER BY WEEKNO, USERID, ORDERTYPE"));
    q->setInt16(QStringLiteral("SCHEME"), qint16(State.SchemeId));
    q->setText(QStringLiteral("YRDESCR"), State.YearDescr);
    q->prepare();
    q->open();
    benchmark::DoNotOptimize(q->rowCount());
}

void Refresh(benchmark::State &state, Tt_ordersf *window, QString week)
{
    {
        const QSignalBlocker block(window->WEEKNOBox);
        window->WEEKNOBox->setEditText(week.isEmpty() ? QStringLiteral("*ALL*") : week);
    }
    // The key of the year's last order: the locate walks the whole list.
    window->Buffer.USERID = QStringLiteral("U1000");
    window->Buffer.WEEKNO = Weeks;
    window->Buffer.ORDERTYPE = QStringLiteral("O");

    double bareSeconds = 0;
    double windowSeconds = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        BareRead(week);
        bareSeconds += t.nsecsElapsed() / 1e9;

        t.restart();
        window->SortBoxChange();
        const double s = t.nsecsElapsed() / 1e9;
        windowSeconds += s;
        state.SetIterationTime(s);
        rows = window->Model().rowCount();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["window_ms"] = windowSeconds / n * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? windowSeconds / bareSeconds : 0;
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
    data.LoadScheme(testdb::DemoScheme);
    benchdata::FillWaterYear(data);

    RecordingMessages messages;   // an error would show here instead of a box
    {
        Tt_ordersf window;
        window.show();
        benchmark::RegisterBenchmark("OrdersRefresh/AllWeeks", Refresh, &window, QString())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("OrdersRefresh/Week25", Refresh, &window,
                                     QStringLiteral("25"))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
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
