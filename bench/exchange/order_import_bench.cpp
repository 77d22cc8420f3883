// Import of a downloaded order file of 20,000 lines for 500 users, through
// the download's import and the orders window's write routine, against the
// same 20,000 orders inserted by the data layer in a bare loop, in the same
// run. The import also indexes the file, checks every line, deletes the
// year's orders and recalculates each user's water used. The same import
// through the statements ovractl uses (no window) is reported beside it.

#include "db_fixture.h"

#include "core/State.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "app/exchange_hooks.h"
#include "exchange/order_download.h"
#include "orders/_t_ordersf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int Users = 500;
constexpr int OrdersPerUser = 40;   // 20,000 lines

QString userId(int n)
{
    return QStringLiteral("U%1").arg(n, 4, 10, QLatin1Char('0'));
}

// The file as the central system sends it: user after user, week after week,
// six slots at two rates.
QByteArray OrderFile()
{
    QByteArray file;
    for (int u = 1; u <= Users; ++u) {
        for (int w = 1; w <= OrdersPerUser; ++w) {
            QByteArray line = "1,33," + userId(u).toLatin1() + ',' + QByteArray::number(w)
                + ",O,K,120,80,0,A,12,A,12,B,12,B,12,A,6,A,6";
            line += QByteArray(",,12").repeated(10);
            line += ",5280,60,08:00,SYSDBA, 4.5306437500000000E+004\r\n";
            file += line;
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
    dm->ExecSql(QStringLiteral("DELETE FROM T_ORDERS"));
    // Read the deleted rows once, so their garbage goes before the next timing.
    dm->ExecSql(QStringLiteral("SELECT COUNT(*) FROM T_ORDERS"));
}

// The data layer alone: one prepared insert, executed for every order.
void BareInserts(const std::vector<DayNightOrder> &orders)
{
    auto q = dm->NewQuery();
    q->add(QStringLiteral("INSERT INTO T_ORDERS(SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                          "OPENTIME,SOD1Q,SOD1H,SON1Q,SON1H,MADQ,MADH,MANQ,MANH,DIDQ,DIDH,"
                          "DINQ,DINH,WODQ,WODH,WONQ,WONH,DODQ,DODH,DONQ,DONH,VRDQ,VRDH,VRNQ,"
                          "VRNH,SADQ,SADH,SANQ,SANH,SOD2Q,SOD2H,SON2Q,SON2H,TOTALQ,TOTALH,"
                          "NOTE)"));
    q->add(QStringLiteral("VALUES(:SCHEME,:YR,:USERID,:WEEKNO,:ORDERTYPE,:WATERTYPE,:OPENTIME,"
                          ":SOD1Q,:SOD1H,:SON1Q,:SON1H,:MADQ,:MADH,:MANQ,:MANH,:DIDQ,:DIDH,"
                          ":DINQ,:DINH,:WODQ,:WODH,:WONQ,:WONH,:DODQ,:DODH,:DONQ,:DONH,:VRDQ,"
                          ":VRDH,:VRNQ,:VRNH,:SADQ,:SADH,:SANQ,:SANH,:SOD2Q,:SOD2H,:SON2Q,"
                          ":SON2H,:TOTALQ,:TOTALH,:NOTE)"));
    for (const DayNightOrder &o : orders) {
        q->setInt16(QStringLiteral("SCHEME"), qint16(o.SCHEME));
        q->setInt16(QStringLiteral("YR"), qint16(o.YR));
        q->setText(QStringLiteral("USERID"), o.USERID);
        q->setInt(QStringLiteral("WEEKNO"), o.WEEKNO);
        q->setText(QStringLiteral("ORDERTYPE"), o.ORDERTYPE);
        q->setText(QStringLiteral("WATERTYPE"), o.WATERTYPE);
        q->setText(QStringLiteral("OPENTIME"), o.OPENTIME);
        for (int k = 0; k < SlotCount; ++k) {
            const OrderSlot &s = o.Slots[k];
            q->setParam(SlotColumnNames[k].Q, s.Q ? fbsql::Value::int32(*s.Q) : fbsql::Value());
            q->setParam(SlotColumnNames[k].H, s.H ? fbsql::Value::int16(qint16(*s.H))
                                                  : fbsql::Value());
        }
        q->setInt64(QStringLiteral("TOTALQ"), o.TOTALQ);
        q->setInt64(QStringLiteral("TOTALH"), o.TOTALH);
        q->setText(QStringLiteral("NOTE"), o.NOTE);
        q->execute();
    }
}

double Seconds(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

void Import(benchmark::State &state, Tt_ordersf *window, const QByteArray *file)
{
    const ExchangeContext context = CurrentExchangeContext();
    // The same orders, parsed beforehand: the bare loop only inserts.
    const OrderFileIndex index = OrderFileIndex::fromBytes(*file);
    std::vector<DayNightOrder> orders;
    orders.reserve(size_t(Users * OrdersPerUser));
    for (int u = 1; u <= Users; ++u) {
        for (const QString &line : index.linesOf(userId(u)))
            orders.push_back(OrderFromLine(line, context.SchemeId, context.YearIndex));
    }

    double bare = 0;
    double imported = 0;
    double importedHeadless = 0;
    for (auto _ : state) {
        ClearOrders();
        bare += Seconds([&] { BareInserts(orders); });
        dm->CommitAll();

        ClearOrders();
        TextReport report;
        ftp::FtpClient client;
        OrdersWindowWriter writer(*window);
        const double s = Seconds([&] {
            OrderDownload(context, report, client, writer)
                .Import(OrderFileIndex::fromBytes(*file));
        });
        imported += s;
        state.SetIterationTime(s);
        dm->CommitAll();
        if (report.Lines().filter(QStringLiteral("stopped")).size() > 0)
            state.SkipWithError("an import stopped");

        ClearOrders();
        DatabaseOrderWriter headless;
        importedHeadless += Seconds([&] {
            OrderDownload(context, report, client, headless)
                .Import(OrderFileIndex::fromBytes(*file));
        });
        dm->CommitAll();
    }
    const double n = double(state.iterations());
    state.counters["lines"] = Users * OrdersPerUser;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["import_ms"] = imported / n * 1e3;
    state.counters["ratio"] = bare > 0 ? imported / bare : 0;
    state.counters["headless_ms"] = importedHeadless / n * 1e3;
    state.counters["headless_ratio"] = bare > 0 ? importedHeadless / bare : 0;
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
    const QByteArray file = OrderFile();

    RecordingMessages messages;   // an error would show here instead of a box
    {
        Tt_ordersf window;
        window.show();
        benchmark::RegisterBenchmark("OrderImport/20000Lines500Users", Import, &window, &file)
            ->UseManualTime()
            ->Iterations(3)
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
