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
//   WindowOpen  the day and night orders window opened on week 25 until
//               painted, against a plain Qt window of the same boxes and
//               table filled by plain fetches of the same statements;
//   YearList    the orders list of the whole year against a plain fetch of the
//               same statement through the OO API;
//   Import      the import of the year's order file as download-orders runs
//               it, into a year of the same users without orders, against
//               the bare import (bare_import.h): the file read line by line,
//               each line cut once and inserted with one prepared statement,
//               the water used in one set-based statement;
//   ImportPeakMemory  the peak resident size of the same two imports, each in
//               a process of its own;
//   BareSavepoints  the bare import with a savepoint per user against the
//               bare import: what keeping each user's import whole costs;
//   WaterUsed   the year's water used after an import against that one
//               set-based statement;
//   Upload      the upload of week 25 to an FTP server on 127.0.0.1 against
//               a bare writer of the same file over a plain fetch and the
//               same transfer (login, SIZE, store under a temporary name,
//               rename, logout);
//   Export      the year's orders list to CSV against the bare exporter
//               (export_sides.h);
//   Forms       the order forms of week 25 to PDF, and UsersReport the users
//               report, against the same texts drawn straight on a PDF
//               writer (print/pdf_direct.h).
// The files are built once and kept in the temporary folder
// (ovra-bench-large-scheme/), so that later runs start at once; a file of
// another schema version or size is built anew.

#include "bare_import.h"
#include "db_fixture.h"
#include "export_sides.h"
#include "ftp_server.h"
#include "print/pdf_direct.h"
#include "timed.h"

#include "ui/data_module.h"
#include "ui/ui_support.h"

#include "core/State.h"
#include "db/_dm.h"
#include "ui/data_module.h"
#include "db/history.h"
#include "db/list_queries.h"
#include "db/schema_version.h"
#include "db/users_table.h"
#include "db/week_demand.h"
#include "exchange/order_download.h"
#include "exchange/order_upload.h"
#include "order_rules/DayNightOrder.h"
#include "orders/_t_ordersf.h"
#include "platform/print/PainterCanvas.h"
#include "printing/order_form_data.h"
#include "printing/orderforms.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QVBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace ovra;

namespace {

constexpr int Weeks = 53;
constexpr int Week = 25;

// What a kept file holds.
enum class Holds {
    Year,     // every user's orders of every week
    Week25,   // only week 25 ordered
    NoOrders, // the users alone, for the imports
};

// One kept file opened in a data module of its own.
struct Scheme {
    int users = 0;
    Holds holds = Holds::Year;
    Tdm data;
    QString path;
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
    return qint64(s.users) * (s.holds == Holds::Year ? Weeks : s.holds == Holds::Week25 ? 1 : 0);
}

// Which order type and water type user n orders in week w.
const char *OrderTypeOf(int n, int w)
{
    return (n + w) % 7 == 0 ? "A" : (n + w) % 11 == 0 ? "K" : "O";
}
const char *WaterTypeOf(int n)
{
    return n % 5 == 0 ? "E" : n % 9 == 0 ? "F" : "K";
}

QByteArray UserId(int n)
{
    return 'U' + QByteArray::number(n).rightJustified(5, '0');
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
    if (s.holds == Holds::NoOrders) {
        s.data.CommitAll();
        return;
    }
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
            .arg(s.holds == Holds::Week25 ? Week : 1)
            .arg(s.holds == Holds::Week25 ? Week : Weeks)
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
                             .arg(s.holds == Holds::Year     ? QStringLiteral("year")
                                  : s.holds == Holds::Week25 ? QStringLiteral("week25")
                                                             : QStringLiteral("import"));
    const QString kept = QDir(KeptFolder()).filePath(name);
    s.path = kept;
    if (QFile::exists(kept) && !s.data.OpenDatabase(kept)) {
        // Most likely another run holds it: building it anew would take it
        // from under that run.
        std::fprintf(stderr, "cannot open %s\n", qPrintable(kept));
        return false;
    }
    if (s.data.Connected()) {
        // The imports' file holds whatever the last import left.
        const bool current =
            Scalar(s.data, QStringLiteral("SELECT MAX(VERSION) FROM T_SCHEMA_VERSION"))
                == schema::CurrentVersion()
            && Scalar(s.data, QStringLiteral("SELECT COUNT(*) FROM T_USERS WHERE USERID "
                                             "STARTING WITH 'U'"))
                   == s.users
            && (s.holds == Holds::NoOrders
                || Scalar(s.data, QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE USERID "
                                                 "STARTING WITH 'U'"))
                       == OrdersOf(s));
        if (current)
            return s.data.LoadScheme(testdb::DemoScheme);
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
    return QFile::rename(building, kept) && s.data.OpenDatabase(kept)
           && s.data.LoadScheme(testdb::DemoScheme);
}

// The year's order file as the central system sends it: the orders of the
// year file, user after user, week after week; kept beside the files.
QString OrderFile(int users)
{
    const QString path = QDir(KeptFolder()).filePath(QStringLiteral("wo_%1_users.txt").arg(users));
    const auto linesOf = [](int n) {
        QByteArray lines;
        for (int w = 1; w <= Weeks; ++w)
            lines += bare::OrderLine(
                UserId(n), w, (QByteArray(OrderTypeOf(n, w)) + ',' + WaterTypeOf(n)).constData());
        return lines;
    };
    // Every user's lines take as many bytes: the ids are of one length.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() == linesOf(1).size() * users)
        return path;
    file.close();
    QByteArray bytes;
    for (int n = 1; n <= users; ++n)
        bytes += linesOf(n);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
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


// The plain window's table: each fetched row kept as the message it came in,
// a cell decoded only when it is drawn.
class PlainRowsModel : public QAbstractTableModel {
public:
    struct Column {
        unsigned offset, nullOffset, type, length;
    };
    explicit PlainRowsModel(bare::Statement &q)
    {
        for (unsigned i = 0; i < q.outCount(); ++i)
            m_columns.push_back({q.outOffset(i), q.outNullOffset(i), q.outType(i), q.outLength(i)});
        m_length = q.outMessageLength();
        m_count = q.fetch([&](const unsigned char *row) {
            m_rows.insert(m_rows.end(), row, row + m_length);
        });
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_count);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const unsigned char *row = m_rows.data() + size_t(index.row()) * m_length;
        const Column &c = m_columns[size_t(index.column())];
        short null = 0;
        std::memcpy(&null, row + c.nullOffset, sizeof null);
        if (null)
            return {};
        switch (c.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            return QString::number(bare::NumberAt(row + c.offset, c.type));
        case SQL_VARYING: {
            const std::string_view t = bare::TextAt(row + c.offset);
            return QString::fromUtf8(t.data(), qsizetype(t.size()));
        }
        case SQL_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char *>(row + c.offset),
                                     qsizetype(c.length));
        case SQL_DOUBLE: {
            double d;
            std::memcpy(&d, row + c.offset, sizeof d);
            return QString::number(d);
        }
        default:
            return {};
        }
    }

private:
    std::vector<Column> m_columns;
    std::vector<unsigned char> m_rows; // one message after the other
    size_t m_length = 0;
    size_t m_count = 0;
};

// A column of plain fetched texts, "*ALL*" first.
QStringList PlainItems(Scheme &s, const char *sql, bool withYear)
{
    bare::Statement q(s.data.IBDatabase1, s.data.IBTransaction1, sql);
    if (withYear) {
        q.set<qint16>(0, qint16(testdb::DemoScheme));
        q.set<qint16>(1, qint16(testdb::DemoYear));
    }
    QStringList items{QStringLiteral("*ALL*")};
    q.fetch([&](const unsigned char *row) {
        const std::string_view t = bare::TextAt(row + q.outOffset(0));
        items << QString::fromUtf8(t.data(), qsizetype(t.size()));
    });
    return items;
}

// The plain window: the week, user and order type boxes and the week's
// orders in a table view, shown and painted.
double PlainWindowOpen(Scheme &s)
{
    QElapsedTimer t;
    t.start();
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    // Boxes set as the window's are: the week and user typed, widths in characters.
    const auto box = [](bool editable, int chars) {
        auto *b = new QComboBox;
        b->setEditable(editable);
        b->setInsertPolicy(QComboBox::NoInsert);
        b->setMinimumContentsLength(chars);
        b->setMaxVisibleItems(25);
        return b;
    };
    auto *weeks = box(true, 6);
    QStringList weekItems{QStringLiteral("*ALL*")};
    for (int w = 1; w <= Weeks; ++w)
        weekItems << QString::number(w);
    weeks->addItems(weekItems);
    weeks->setCurrentText(QString::number(Week));
    auto *users = box(true, 10);
    users->addItems(PlainItems(s,
                               "SELECT USERID FROM T_USERS WHERE SCHEME = ? AND YR = ?"
                               " ORDER BY USERID",
                               true));
    auto *types = box(false, 10);
    types->addItems(PlainItems(
        s, "SELECT DESCR FROM T_LOOKUPSTR WHERE GRP = 'ORDERTYPES' ORDER BY IDSTR", false));
    bare::Statement q(s.data.IBDatabase1, s.data.IBTransaction1,
                      "SELECT * FROM V_ORDERS WHERE SCHEME = ? AND YRDESCR = ?"
                      " AND WEEKNO = ? ORDER BY WEEKNO, USERID, ORDERTYPE");
    q.set<qint16>(0, qint16(testdb::DemoScheme));
    q.setText(1, Tdm::YearToDescr(testdb::DemoYear).toStdString());
    q.set<qint16>(2, qint16(Week));
    PlainRowsModel model(q);
    auto *table = new QTableView;
    table->setModel(&model);
    for (QWidget *w : {static_cast<QWidget *>(weeks), static_cast<QWidget *>(users),
                       static_cast<QWidget *>(types), static_cast<QWidget *>(table)})
        layout->addWidget(w);
    window->resize(1000, 700);
    window->show();
    QApplication::processEvents();
    const double seconds = t.nsecsElapsed() / 1e9;
    window.reset();
    QApplication::processEvents();
    return seconds;
}

// The orders window opened on week 25 as a clerk opens it, until painted.
double WindowOpen(Scheme &s)
{
    SetDataModule(&s.data);
    State.DefWeek = QString::number(Week);
    State.DefUserId = QStringLiteral("*ALL*");
    State.DefOrderType = QStringLiteral("*ALL*");
    QElapsedTimer t;
    t.start();
    auto window = std::make_unique<Tt_ordersf>();
    window->resize(1000, 700);
    window->show();
    QApplication::processEvents();
    const double seconds = t.nsecsElapsed() / 1e9;
    benchmark::DoNotOptimize(window->Model().rowCount());
    window->close();
    window.reset();
    QApplication::processEvents();
    return seconds;
}

void WindowOpenBench(benchmark::State &state, Scheme *s)
{
    Report(state,
           benchrun::Alternate(
               state, [&] { return WindowOpen(*s); }, [&] { return PlainWindowOpen(*s); }),
           "window_ms", "plain_ms");
}

// Every order of the file gone and collected: each side of an import starts
// from an empty orders table (a hard commit lets the engine collect the
// deleted rows, and reading them once does). The entries earlier imports
// wrote in the history go too, so that every import starts from the same
// history however often the file was used.
void ClearOrders(Scheme &s)
{
    {
        const OrderImportHistory quiet(s.data);
        s.data.ExecSql(QStringLiteral("DELETE FROM T_ORDERS"));
        s.data.ExecSql(
            QStringLiteral("DELETE FROM T_HISTORY WHERE TABLENAME = 'T_ORDERS' AND ACTION = 'M'"));
    }
    s.data.IBTransaction1.commit();
    s.data.IBTransaction1.start();
    s.data.ExecSql(QStringLiteral("SELECT COUNT(*) FROM T_ORDERS"));
    s.data.ExecSql(QStringLiteral("SELECT COUNT(*) FROM T_HISTORY"));
}

// The import as download-orders runs it once the archive is extracted: the
// file indexed and read user by user, every user's orders written through
// ovractl's statements, the year's water used, committed. False when a
// user's import stopped.
bool ProgramImport(Scheme &s, const QString &orderFile, bool held = false)
{
    const ExchangeContext context = ExchangeContextFor(s.data, CurrentSchemeYear(), State.AppDir);
    TextReport report;
    ftp::FtpClient client;
    DatabaseOrderWriter writer(s.data);
    OrderDownload download(s.data, context, report, client, writer);
    auto file = std::make_shared<QFile>(orderFile);
    if (!file->open(QIODevice::ReadOnly))
        return false;
    // Held: the index over the file's bytes read whole, as the import kept
    // them until it read users' lines from the file.
    download.Import(held ? OrderFileIndex::fromBytes(file->readAll())
                         : OrderFileIndex::fromFile(std::move(file)));
    s.data.CommitAll();
    return download.StoppedImports() == 0;
}

bool BareImport(Scheme &s, const QString &orderFile, double *waterUsedSeconds = nullptr,
                bool savepointPerUser = false)
{
    const bool read = bare::ImportOrderFile(s.data, orderFile, testdb::DemoScheme, testdb::DemoYear,
                                            waterUsedSeconds, savepointPerUser);
    s.data.CommitAll();
    return read;
}

void ImportBench(benchmark::State &state, Scheme *s, const QString *orderFile)
{
    bool ok = true;
    double waterUsed = 0;
    Report(state,
           benchrun::Alternate(
               state,
               [&] {
                   ClearOrders(*s);
                   return Seconds([&] { ok = ProgramImport(*s, *orderFile) && ok; });
               },
               [&] {
                   ClearOrders(*s);
                   double w = 0;
                   const double seconds =
                       Seconds([&] { ok = BareImport(*s, *orderFile, &w) && ok; });
                   waterUsed += w;
                   return seconds;
               }),
           "import_ms", "bare_ms");
    // Of the bare side: the set-based water used statement.
    state.counters["bare_water_used_ms"] = waterUsed / double(state.iterations()) * 1e3;
    state.counters["lines"] = double(OrdersOf(Scheme{s->users, Holds::Year, {}, {}}));
    if (!ok)
        state.SkipWithError("an import stopped");
}

// What keeping each user's import whole costs the engine: the bare import
// with a savepoint per user, against the bare import.
void SavepointsBench(benchmark::State &state, Scheme *s, const QString *orderFile)
{
    bool ok = true;
    Report(state,
           benchrun::Alternate(
               state,
               [&] {
                   ClearOrders(*s);
                   return Seconds([&] { ok = BareImport(*s, *orderFile, nullptr, true) && ok; });
               },
               [&] {
                   ClearOrders(*s);
                   return Seconds([&] { ok = BareImport(*s, *orderFile) && ok; });
               }),
           "savepoints_ms", "bare_ms");
    if (!ok)
        state.SkipWithError("an import stopped");
}

// The year's water used worked out again, by the program's one call and by
// the bare statement, each from used volumes of 0 as after a new year's
// first import.
void WaterUsedBench(benchmark::State &state, Scheme *s, const QString *orderFile)
{
    if (Scalar(s->data, QStringLiteral("SELECT COUNT(*) FROM T_ORDERS")) == 0)
        ProgramImport(*s, *orderFile);
    const auto fromZero = [&](const std::function<void()> &work) {
        const OrderImportHistory import(s->data);
        s->data.ExecSql(
            QStringLiteral("UPDATE T_USERS SET QUOTAUSED = 0, EXTRAUSED = 0, FLEXYUSED = 0"));
        s->data.CommitAll();
        return Seconds([&] {
            work();
            s->data.CommitAll();
        });
    };
    Report(state,
           benchrun::Alternate(
               state,
               [&] {
                   return fromZero([&] {
                       UsersTable(s->data).UpdateWaterUsedYear(testdb::DemoScheme,
                                                               testdb::DemoYear);
                   });
               },
               [&] {
                   return fromZero([&] {
                       bare::UpdateWaterUsed(s->data, testdb::DemoScheme, testdb::DemoYear);
                   });
               }),
           "water_used_ms", "bare_ms");
}

// The process's peak resident size in KiB: VmHWM, its own since its start
// (getrusage's maximum keeps the parent's from before the exec).
long PeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// A process of its own for one side of an import: attaches, imports,
// commits and prints its peak resident size and the peak after the attach,
// in KiB.
int ImportPeakChild(const QString &side, const QString &database, const QString &orderFile)
{
    Scheme s;
    s.data.SetConnectionParams(testdb::Params());
    if (!s.data.OpenDatabase(database) || !s.data.LoadScheme(testdb::DemoScheme))
        return 1;
    const long attached = PeakKiB();
    const bool ok = side == QLatin1String("bare")
                        ? BareImport(s, orderFile)
                        : ProgramImport(s, orderFile, side == QLatin1String("held"));
    std::printf("%ld %ld\n", PeakKiB(), attached);
    s.data.CloseDatabase();
    return ok ? 0 : 1;
}

// Peak resident size of each side in a process of its own, from an empty
// orders table; the parent lets go of the file while a child runs. Beside
// them the import with the file's bytes held whole (held_peak_mib).
void ImportPeakBench(benchmark::State &state, Scheme *s, const QString *orderFile)
{
    bool ok = true;
    double attached = 0;
    const auto side = [&](const char *name) {
        ClearOrders(*s);
        s->data.CloseDatabase();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--import-peak"), QLatin1String(name), s->path, *orderFile});
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        ok = ok && child.exitCode() == 0 && figures.size() == 2;
        s->data.OpenDatabase(s->path);
        s->data.LoadScheme(testdb::DemoScheme);
        attached = figures.size() == 2 ? figures[1].toDouble() / 1024 : 0;
        return figures.isEmpty() ? 0.0 : figures[0].toDouble() / 1024;
    };
    std::vector<double> peaks[3];
    bool importFirst = true;
    for (auto _ : state) {
        if (importFirst) {
            peaks[0].push_back(side("import"));
            peaks[1].push_back(side("bare"));
        } else {
            peaks[1].push_back(side("bare"));
            peaks[0].push_back(side("import"));
        }
        peaks[2].push_back(side("held"));
        importFirst = !importFirst;
        state.SetIterationTime(peaks[0].back() / 1e3); // reported as MiB / 1000
    }
    const auto mean = [](const std::vector<double> &v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    };
    state.counters["import_peak_mib"] = mean(peaks[0]);
    state.counters["bare_peak_mib"] = mean(peaks[1]);
    state.counters["held_peak_mib"] = mean(peaks[2]);
    state.counters["attached_mib"] = attached;
    state.counters["ratio"] = mean(peaks[1]) > 0 ? mean(peaks[0]) / mean(peaks[1]) : 0;
    if (!ok)
        state.SkipWithError("a child import failed");
}

// Where the uploads go: an FTP server on 127.0.0.1 with the central
// system's folders, and a program folder of the benchmark's own.
struct UploadSetup {
    FtpServer *server;
    QString appDir;
};

ExchangeContext UploadContext(Scheme &s, const UploadSetup &setup)
{
    ExchangeContext context;
    context.SchemeId = testdb::DemoScheme;
    context.Scheme = s.data.SchemeRec().SCHEME;
    context.YearIndex = testdb::DemoYear;
    context.YearDescr = Tdm::YearToDescr(testdb::DemoYear);
    context.FtpRemotePath = s.data.SchemeRec().FTPREMOTEPATH;
    context.AppDir = setup.appDir;
    context.Ftp.host = QStringLiteral("127.0.0.1");
    context.Ftp.port = setup.server->port();
    context.Ftp.user = setup.server->options().user;
    context.Ftp.password = setup.server->options().password;
    context.Ftp.tls = install::TlsMode::Off;
    return context;
}

const QDateTime UploadMoment(QDate(2026, 12, 13), QTime(10, 0, 0));

// One transfer of a handle through libcurl's multi interface, each wait no
// longer than libcurl asks for and at most 5 ms: curl_easy_perform at times
// waits a whole second here when a reply came in with the command's own
// call (libcurl 7.88).
CURLcode CurlPerform(CURLM *multi, CURL *curl)
{
    curl_multi_add_handle(multi, curl);
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (!running)
            break;
        long ms = -1;
        curl_multi_timeout(multi, &ms);
        curl_multi_poll(multi, nullptr, 0, int(ms >= 0 && ms < 5 ? ms : 5), nullptr);
    }
    CURLcode result = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg *m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE && m->easy_handle == curl)
            result = m->data.result;
    curl_multi_remove_handle(multi, curl);
    return result;
}

// The bare transfer: libcurl called straight on one handle (one login),
// with the upload's commands: SIZE of the name (not there), the file stored
// under a temporary name and renamed to its own, logout.
bool CurlStore(const ExchangeContext &context, const QString &localPath)
{
    const std::string base = "ftp://127.0.0.1:" + std::to_string(context.Ftp.port) + "/"
                             + context.FtpRemotePath.toStdString() + "/orders/";
    const std::string user = context.Ftp.user.toStdString();
    const std::string password = context.Ftp.password.toStdString();
    CURLM *multi = curl_multi_init();
    CURL *curl = curl_easy_init();
    if (!curl || !multi)
        return false;
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Whether the name is taken: SIZE, no transfer.
    const std::string remote = base + "bare.txt";
    curl_easy_setopt(curl, CURLOPT_URL, remote.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CURLcode asked = CurlPerform(multi, curl);
    bool stored = asked == CURLE_REMOTE_FILE_NOT_FOUND;
    FILE *in = stored ? std::fopen(localPath.toLocal8Bit().constData(), "rb") : nullptr;
    if (in) {
        const std::string temporary = base + ".bare.txt.part";
        curl_slist *rename = curl_slist_append(nullptr, "RNFR .bare.txt.part");
        rename = curl_slist_append(rename, "RNTO bare.txt");
        curl_easy_setopt(curl, CURLOPT_URL, temporary.c_str());
        curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READDATA, in);
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, rename);
        stored = CurlPerform(multi, curl) == CURLE_OK;
        std::fclose(in);
        curl_easy_cleanup(curl); // QUIT
        curl_multi_cleanup(multi);
        curl_slist_free_all(rename);
        return stored;
    }
    curl_easy_cleanup(curl);
    curl_multi_cleanup(multi);
    return false;
}

// The bare writer: the week's orders fetched through the OO API, each line
// written from the fetched message (the first three rates of the slots in
// slot order named A, B and C), the file written once; then the same
// commands through libcurl straight (CurlStore).
bool BareWrite(Tdm &data, const ExchangeContext &context, const QDateTime &at,
               const QString &localPath, int *lines)
{
    bare::Statement q(data.IBDatabase1, data.IBTransaction1,
                      "SELECT * FROM V_ORDERS WHERE SCHEME = ? AND YRDESCR = ?"
                      " AND WEEKNO = ? ORDER BY WEEKNO, USERID, ORDERTYPE");
    q.set<qint16>(0, qint16(context.SchemeId));
    q.setText(1, context.YearDescr.toStdString());
    q.set<qint16>(2, qint16(Week));
    struct Column {
        unsigned index, offset, type;
    };
    const auto column = [&](std::string_view name) {
        const unsigned i = unsigned(q.outIndex(name));
        return Column{i, q.outOffset(i), q.outType(i)};
    };
    const Column user = column("USERID"), week = column("WEEKNO"), orderType = column("ORDERTYPE"),
                 waterType = column("WATERTYPE"), totalQ = column("TOTALQ"),
                 totalH = column("TOTALH"), openTime = column("OPENTIME");
    std::array<Column, SlotCount> slotQ, slotH;
    for (int k = 0; k < SlotCount; ++k) {
        slotQ[size_t(k)] = column(SlotColumnNames[size_t(k)].Q.data());
        slotH[size_t(k)] = column(SlotColumnNames[size_t(k)].H.data());
    }
    const std::string head = std::to_string(context.Scheme) + ','
                             + std::to_string(context.YearIndex);
    const std::string tail = ",SYSDBA," + UploadTimeStamp(at).toStdString() + "\r\n";
    std::string out;
    char digits[24];
    const auto number = [&](std::int64_t v) {
        out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    };
    const auto value = [&](const unsigned char *row, const Column &c) -> std::int64_t {
        return q.isNull(row, c.index) ? 0 : bare::NumberAt(row + c.offset, c.type);
    };
    *lines = 0;
    q.fetch([&](const unsigned char *row) {
        const std::int64_t volume = value(row, totalQ);
        if (volume == 0)
            return;
        ++*lines;
        std::array<std::int64_t, 3> rates{};
        int found = 0;
        std::array<std::int64_t, SlotCount> q16{};
        for (int k = 0; k < SlotCount; ++k) {
            const std::int64_t rate = std::abs(value(row, slotQ[size_t(k)]));
            q16[size_t(k)] = rate;
            if (rate == 0 || rate == rates[0] || rate == rates[1] || rate == rates[2])
                continue;
            if (found < 3)
                rates[size_t(found)] = rate;
            ++found;
        }
        out += head;
        for (const Column *c : {&user}) {
            out += ',';
            out += bare::TextAt(row + c->offset);
        }
        out += ',';
        number(value(row, week));
        out += ',';
        out += bare::TextAt(row + orderType.offset);
        out += ',';
        out += bare::TextAt(row + waterType.offset);
        for (std::int64_t rate : rates) {
            out += ',';
            number(rate);
        }
        for (int k = 0; k < SlotCount; ++k) {
            out += ',';
            const std::int64_t rate = q16[size_t(k)];
            const int letter = rate == 0          ? -1
                               : rate == rates[0] ? 0
                               : rate == rates[1] ? 1
                               : rate == rates[2] ? 2
                                                  : -1;
            if (letter >= 0)
                out += char('A' + letter);
            out += ',';
            const std::int64_t hours = value(row, slotH[size_t(k)]);
            number(hours == 0 ? 12 : hours);
        }
        out += ',';
        number(std::abs(volume));
        out += ',';
        number(value(row, totalH));
        out += ',';
        if (!q.isNull(row, openTime.index))
            out += bare::TextAt(row + openTime.offset);
        out += tail;
    });
    QFile file(localPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(out.data(), qint64(out.size())) == qint64(out.size());
}

bool BareUpload(Scheme &s, const ExchangeContext &context, const QString &setupRoot,
                const QString &localPath, int *lines)
{
    if (!BareWrite(s.data, context, UploadMoment, localPath, lines))
        return false;
    const bool stored = CurlStore(context, localPath);
    // The next run stores the same name again.
    QFile::remove(setupRoot + QStringLiteral("/%1/orders/bare.txt").arg(context.FtpRemotePath));
    return stored;
}

void UploadBench(benchmark::State &state, Scheme *s, const UploadSetup *setup)
{
    const ExchangeContext context = UploadContext(*s, *setup);
    const QString bareFile = setup->appDir + QStringLiteral("bare-upload.txt");
    QString uploaded;
    bool ok = true;
    int lines = 0;
    Report(state,
           benchrun::Alternate(
               state,
               [&] {
                   return Seconds([&] {
                       UploadFilter filter;
                       filter.Week = Week;
                       UploadWeek week = ReadUploadWeek(s->data, UploadKind::DayNightOrders,
                                                        context, filter);
                       TextReport report;
                       ftp::FtpClient client;
                       OrderUpload upload(s->data, UploadKind::DayNightOrders, context, report,
                                          client);
                       upload.SetClock([] { return UploadMoment; });
                       ok = upload.Run(week) == ExchangeOutcome::Finished && ok;
                       uploaded = upload.LocalPath();
                   });
               },
               [&] {
                   return Seconds([&] {
                       ok = BareUpload(*s, context, setup->server->root(), bareFile, &lines) && ok;
                   });
               }),
           "upload_ms", "bare_ms");
    s->data.CommitAll(); // the upload counter
    QFile a(uploaded);
    QFile b(bareFile);
    state.counters["lines"] = lines;
    state.counters["same_bytes"] = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)
                                   && a.readAll() == b.readAll();
    if (!ok)
        state.SkipWithError("an upload failed");
}

// ovractl upload as an office runs it, against the bare writer in a process
// of its own (its time stamp worked out once) followed by curl -T of its
// file under the temporary name and its renaming; each from its start to its
// end. The parent lets go of the file while they run.
struct OvractlUploadSetup {
    const UploadSetup *upload;
    QString programDir; // ovractl copied here, as installed
    QString settings;
};

int BareWriterChild(const QString &database, const QString &localPath)
{
    Tdm data;
    data.SetConnectionParams(testdb::Params());
    if (!data.OpenDatabase(database) || !data.LoadScheme(testdb::DemoScheme))
        return 1;
    ExchangeContext context;
    context.SchemeId = testdb::DemoScheme;
    context.Scheme = data.SchemeRec().SCHEME;
    context.YearIndex = testdb::DemoYear;
    context.YearDescr = Tdm::YearToDescr(testdb::DemoYear);
    int lines = 0;
    const bool ok = BareWrite(data, context, QDateTime::currentDateTime(), localPath, &lines);
    data.CloseDatabase();
    return ok ? 0 : 1;
}

double RunSeconds(const QString &program, const QStringList &args, bool *ok)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    benchmark::DoNotOptimize(p.readAll());
    const double seconds = t.nsecsElapsed() / 1e9;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), p.readAllStandardError().constData());
        *ok = false;
    }
    return seconds;
}

void OvractlUploadBench(benchmark::State &state, Scheme *s, const OvractlUploadSetup *setup)
{
    const UploadSetup &upload = *setup->upload;
    const QString ordersDir = setup->programDir + QStringLiteral("/orders");
    const QString bareFile = upload.appDir + QStringLiteral("bare-upload.txt");
    const QString remoteDir = upload.server->root() + QStringLiteral("/")
                              + s->data.SchemeRec().FTPREMOTEPATH + QStringLiteral("/orders/");
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/%2/orders/.bare.txt.part")
                            .arg(upload.server->port())
                            .arg(s->data.SchemeRec().FTPREMOTEPATH);
    const QString login = upload.server->options().user + QLatin1Char(':')
                          + upload.server->options().password;
    s->data.CloseDatabase();
    bool ok = true;
    Report(state,
           benchrun::Alternate(
               state,
               [&] {
                   return RunSeconds(setup->programDir + QStringLiteral("/ovractl"),
                                     {QStringLiteral("upload"), QStringLiteral("--kind"),
                                      QStringLiteral("daynight"), QStringLiteral("--week"),
                                      QString::number(Week), QStringLiteral("--database"), s->path,
                                      QStringLiteral("--settings"), setup->settings},
                                     &ok);
               },
               [&] {
                   const double write =
                       RunSeconds(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--bare-writer"), s->path, bareFile}, &ok);
                   const double send =
                       RunSeconds(QStringLiteral("curl"),
                                  {QStringLiteral("-sS"), QStringLiteral("-T"), bareFile,
                                   QStringLiteral("--user"), login, QStringLiteral("-Q"),
                                   QStringLiteral("-RNFR .bare.txt.part"), QStringLiteral("-Q"),
                                   QStringLiteral("-RNTO bare.txt"), url},
                                  &ok);
                   QFile::remove(remoteDir + QStringLiteral("bare.txt"));
                   return write + send;
               }),
           "ovractl_ms", "bare_ms");
    // Both files hold the same lines but for their time stamps.
    const QStringList sent = QDir(ordersDir).entryList({QStringLiteral("wco_*")}, QDir::Files,
                                                       QDir::Time);
    const QFileInfo ours(sent.isEmpty() ? QString() : ordersDir + u'/' + sent.first());
    state.counters["same_size"] = ours.exists() && ours.size() == QFileInfo(bareFile).size();
    for (const QString &f : sent)
        QFile::remove(ordersDir + u'/' + f);
    if (!s->data.OpenDatabase(s->path) || !s->data.LoadScheme(testdb::DemoScheme) || !ok)
        state.SkipWithError("an upload failed");
}

void ExportBench(benchmark::State &state, Scheme *s)
{
    benchexport::Export(state, &s->data);
}

// The forms of week 25: the list read as the Print button finds it, then
// every page through the page printer, against the recorded pages drawn
// straight on a PDF writer.
void FormsBench(benchmark::State &state, Scheme *s)
{
    auto list = s->data.NewQuery();
    OrderListFilter filter;
    filter.Week = QString::number(Week);
    OpenOrderList(*list, OrderList::DayNight, testdb::DemoScheme,
                  Tdm::YearToDescr(testdb::DemoYear), filter);
    const QList<OrderFormRow> rows = OrderFormRowsOf(s->data, *list, CurrentSchemeYear());
    const OrderFormHeader header = OrderFormHeaderOf(s->data, *list, CurrentSchemeYear());
    const int pages = OrderFormPageCount(rows);
    QPrinter printer(QPrinter::HighResolution);
    benchprint::SetUpPrinter(printer);
    print::RecordingCanvas recorder(benchprint::PortraitSize(printer), benchprint::Dpi);
    {
        const OrderPageFn draw = OrderFormPages(header, rows);
        print::DocumentScope document(recorder, print::Orientation::Landscape);
        for (int page = 1; page <= pages; ++page) {
            draw(recorder, page, recorder.width(), recorder.height());
            if (page < pages)
                recorder.newPage();
        }
    }
    benchprint::PrintAgainstDirect(
        state, recorder.ops(), [] {},
        [&](QPrinter &target) { PrintOrderPages(target, pages, OrderFormPages(header, rows)); });
    state.counters["orders"] = double(rows.size());
}

void UsersReportBench(benchmark::State &state, Scheme *s)
{
    benchprint::UsersReport(state, &s->data);
}

} // namespace

int main(int argc, char **argv)
{
    State.SchemeId = testdb::DemoScheme;
    State.YearIndex = testdb::DemoYear;
    State.YearDescr = Tdm::YearToDescr(testdb::DemoYear);
    State.SchemeName = QStringLiteral("Demo irrigation scheme");
    if (argc == 5 && std::strcmp(argv[1], "--import-peak") == 0) {
        QCoreApplication app(argc, argv);
        return ImportPeakChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               QString::fromLocal8Bit(argv[4]));
    }
    if (argc == 4 && std::strcmp(argv[1], "--bare-writer") == 0) {
        QCoreApplication app(argc, argv);
        return BareWriterChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingMessages messages; // an error would show here instead of a box

    // The server first: a process started later would inherit the files' locks.
    FtpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the FTP server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QDir(server.root()).mkpath(QStringLiteral("demo/orders"));
    QTemporaryDir appDir;
    const UploadSetup upload{&server, appDir.path() + QLatin1Char('/')};
    State.AppDir = upload.appDir;
    // ovractl installed in a program folder of its own, its settings beside it.
    QTemporaryDir programDir;
    const OvractlUploadSetup ovractl{&upload, programDir.path(),
                                     programDir.filePath(QStringLiteral("ovraclient.ini"))};
    {
        QFile::copy(qEnvironmentVariable("OVRA_TEST_BINARY") + QStringLiteral("/bin/ovractl"),
                    programDir.filePath(QStringLiteral("ovractl")));
        QSettings ini(ovractl.settings, QSettings::IniFormat);
        ini.setValue(QStringLiteral("ftp/host"), server.address());
        ini.setValue(QStringLiteral("ftp/user"), server.options().user);
        ini.setValue(QStringLiteral("ftp/password"), server.options().password);
        ini.setValue(QStringLiteral("ftp/tls"), QStringLiteral("off"));
        ini.setValue(QStringLiteral("ftp/timeout"), 5);
    }

    struct Size {
        std::unique_ptr<Scheme> year, weekOnly, imports;
        QString orderFile;
    };
    std::vector<Size> sizes;
    for (int users : {1000, 10000}) {
        Size size;
        for (Holds holds : {Holds::Year, Holds::Week25, Holds::NoOrders}) {
            auto s = std::make_unique<Scheme>();
            s->users = users;
            s->holds = holds;
            if (!Open(*s)) {
                std::fprintf(stderr, "cannot build the file of %d users\n", users);
                return 1;
            }
            (holds == Holds::Year     ? size.year
             : holds == Holds::Week25 ? size.weekOnly
                                      : size.imports) = std::move(s);
        }
        size.orderFile = OrderFile(users);
        if (size.orderFile.isEmpty()) {
            std::fprintf(stderr, "cannot write the order file of %d users\n", users);
            return 1;
        }
        sizes.push_back(std::move(size));
    }
    for (Size &size : sizes) {
        Scheme *year = size.year.get();
        Scheme *weekOnly = size.weekOnly.get();
        Scheme *imports = size.imports.get();
        const bool large = year->users > 1000;
        const std::string users = std::to_string(year->users);
        const auto name = [&](const char *what) {
            return "LargeScheme/" + std::string(what) + "/" + users;
        };
        // Read once, so that no timed run pays for first visits.
        List(*year, false);
        List(*weekOnly, false);
        benchrun::Timed(
            benchmark::RegisterBenchmark(name("WeekDemand").c_str(), WeekDemandBench, year), 5);
        benchrun::Timed(benchmark::RegisterBenchmark(name("WeekList").c_str(), WeekListBench, year,
                                                     weekOnly),
                        5);
        benchrun::Timed(
            benchmark::RegisterBenchmark(name("WindowOpen").c_str(), WindowOpenBench, year), 6);
        benchrun::Timed(benchmark::RegisterBenchmark(name("YearList").c_str(), YearListBench, year),
                        2);
        benchrun::Timed(benchmark::RegisterBenchmark(name("Import").c_str(), ImportBench, imports,
                                                     &size.orderFile),
                        large ? 2 : 4);
        benchrun::Timed(benchmark::RegisterBenchmark(name("BareSavepoints").c_str(),
                                                     SavepointsBench, imports, &size.orderFile),
                        2);
        benchrun::Timed(benchmark::RegisterBenchmark(name("WaterUsed").c_str(), WaterUsedBench,
                                                     imports, &size.orderFile),
                        4);
        benchrun::Timed(benchmark::RegisterBenchmark(name("ImportPeakMemory").c_str(),
                                                     ImportPeakBench, imports, &size.orderFile),
                        2);
        benchrun::Timed(
            benchmark::RegisterBenchmark(name("Upload").c_str(), UploadBench, year, &upload), 4);
        benchrun::Timed(benchmark::RegisterBenchmark(name("OvractlUpload").c_str(),
                                                     OvractlUploadBench, year, &ovractl),
                        4);
        benchrun::Timed(benchmark::RegisterBenchmark(name("Export").c_str(), ExportBench, year),
                        large ? 2 : 4);
        benchrun::Timed(benchmark::RegisterBenchmark(name("Forms").c_str(), FormsBench, year),
                        large ? 2 : 4);
        benchrun::Timed(
            benchmark::RegisterBenchmark(name("UsersReport").c_str(), UsersReportBench, year), 4);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetDataModule(nullptr);
    for (Size &size : sizes)
        for (Scheme *s : {size.year.get(), size.weekOnly.get(), size.imports.get()})
            s->data.CloseDatabase();
    return 0;
}
