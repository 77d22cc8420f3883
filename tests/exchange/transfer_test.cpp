// The three exchanges end to end against a real FTP server and a real
// database: what lands on the server, what lands in the database, and what
// the log says.
#include "exchange_fixture.h"
#include "case_name.h"

#include "exchange/order_download.h"
#include "exchange/order_upload.h"
#include "exchange/timetable_download.h"

#include <QRandomGenerator>
#include <QSettings>

#include <functional>

#include <gtest/gtest.h>

using namespace ovra;

using namespace exchangetest;

namespace {

// Every user, order type and water type of one week.
UploadFilter WeekOnly(int week)
{
    // Sets the week alone. The other members keep the defaults of UploadFilter, and those must go
    // on meaning "no restriction" for the tests that count on seeing the whole week.
    UploadFilter filter;
    filter.Week = week;
    return filter;
}

// The fixed clock of the tests that compare order lines byte for byte. Counted in days since 30
// December 1899 it is 45306.4375 (10.5 / 24 = 0.4375), which is the last field,
// 4.5306437500000000E+004, of the expected lines. Change the one and the other must follow.
const QDateTime WrittenAt(QDate(2024, 1, 15), QTime(10, 30));

// Both paths are relative to the server's root and go through localPath, so a test can put the
// file straight on the server's disk before the download asks for it.
const QString ArchiveRemote = QStringLiteral("demo/orders/wo_1_20262027.zip");
const QString ScriptRemote = QStringLiteral("demo/demo_weektimetable_20262027.sql");

// An order line of the central system: user, week, types, rates A B C, then
// the sixteen slots as letter and hours pairs given by the caller.
QByteArray orderLine(const QString &user, const QString &week, const QString &type,
                     const QString &rates, const QStringList &pairs)
{
    // The scheme, year and water type are fixed at 1, 33 and K. The rates come as one text such as
    // "100,200,0", whose own commas make it three fields once the list is joined.
    QStringList fields{
        QStringLiteral("1"), QStringLiteral("33"), user, week, type, QStringLiteral("K"), rates};
    // Always writes sixteen pairs, whatever the caller gives: a missing one becomes an empty
    // letter with 12 hours, the form an unused slot has in an uploaded line. Pairs past the
    // sixteenth are dropped.
    for (int k = 0; k < 16; ++k)
        fields << (k < pairs.size() ? pairs[k] : QStringLiteral(",12"));
    // The two zeros stand where an uploaded line has its total water and total hours. The import
    // cases expect totals worked out from the slots all the same, for example 200 and 4 for the
    // one slot "A,4" at rate 50.
    fields << QStringLiteral("0,0,06:00,SYSDBA, 4.5306437500000000E+004");
    return fields.join(u',').toLatin1() + "\r\n";
}

// Random bytes that no compression shrinks: a transfer of them takes several blocks.
QByteArray noise(int size)
{
    // The buffer may start uninitialized because the loop below writes every byte before anyone
    // reads it.
    QByteArray data(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so the size of the archive made from them
    // does not vary between runs.
    QRandomGenerator generator(7);
    for (char &c : data)
        c = char(generator.bounded(256));
    return data;
}

} // namespace

// Base of all the test classes here. It starts from one known order and reads orders, weeks and
// water used back as plain text, so that a test can compare the whole state of scheme 1, year 33
// with a list of strings.
class TransferTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        // The statements below work through members inherited from ExchangeTest, so its set-up has
        // to run first.
        ExchangeTest::SetUp();
        // The orders the office already has: one for A001 that counts in its water used.
        Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                            "OPENTIME,SOD1Q,SOD1H,TOTALQ,TOTALH) "
                            "VALUES (1,33,'A001',50,'O','K','08:00',100,10,1000,10)"));
        // The order came in by plain SQL, so the user's water used is brought up to date
        // separately. 100 x 10 gives the 1000 that ExchangeFailure later expects to find
        // unchanged.
        m_dm.UpdateWaterUsed(1, 33, QStringLiteral("A001"));
    }

    // Each order of the year as "user,week,type,water,totalq,totalh" and its
    // non-empty slots as "k:QxH".
    QStringList Orders()
    {
        // Reads the tables directly and not through the exchange classes, so a mistake in those
        // cannot hide itself. Rows of another scheme or year do not show up here.
        auto q = m_dm.NewQuery();
        q->add(QStringLiteral("SELECT * FROM T_ORDERS WHERE SCHEME = 1 AND YR = 33"));
        // A fixed sort order is what lets the tests compare complete lists with EXPECT_EQ.
        q->add(QStringLiteral("ORDER BY USERID, WEEKNO, ORDERTYPE, WATERTYPE"));
        q->open();
        QStringList rows;
        for (; !q->eof(); q->next()) {
            QStringList row;
            for (const char *f : {"USERID", "WEEKNO", "ORDERTYPE", "WATERTYPE", "TOTALQ", "TOTALH"})
                row << q->field(QLatin1String(f)).asString();
            // The slot columns come from SlotColumnNames, and the printed number is the index plus
            // one: the first slot, SOD1, appears as "1:100x10" for a rate of 100 during 10 hours.
            for (int k = 0; k < SlotCount; ++k) {
                const fbsql::Value &rate = q->field(SlotColumnNames[k].Q);
                const fbsql::Value &hours = q->field(SlotColumnNames[k].H);
                // A slot is left out only if both columns are null. One with a rate but no hours,
                // or the reverse, is still printed, so a half-filled slot makes the comparison
                // fail.
                if (!rate.isNull() || !hours.isNull())
                    row << QStringLiteral("%1:%2x%3")
                               .arg(k + 1)
                               .arg(rate.asString(), hours.asString());
            }
            rows << row.join(u',');
        }
        return rows;
    }

    // The year's weeks as "PERIODE,NOTE".
    QStringList Weeks()
    {
        // T_WEEKS keeps the scheme and the year number in SKEMA and JAAR. Its own YR column holds
        // the calendar year, 2026 in the scripts below, so filtering on YR = 33 as for T_ORDERS
        // would find none of them.
        auto q = m_dm.NewQuery();
        q->add(QStringLiteral("SELECT PERIODE, NOTE FROM T_WEEKS WHERE SKEMA = 1 AND JAAR = 33"));
        q->add(QStringLiteral("ORDER BY PERIODE"));
        q->open();
        QStringList weeks;
        for (; !q->eof(); q->next())
            weeks << q->field(QStringLiteral("PERIODE")).asString() + u','
                         + q->field(QStringLiteral("NOTE")).asString();
        return weeks;
    }

    // The stored figure, not a fresh sum. Tests compare it with the totals of the user's orders of
    // water type K to see that it was recalculated after an import, or left alone after a failure.
    int QuotaUsed(const QString &user)
    {
        return Count(QStringLiteral("SELECT QUOTAUSED FROM T_USERS WHERE SCHEME = 1 AND YR = 33 "
                                    "AND USERID = '%1'")
                         .arg(user));
    }
};

namespace {

// The order that SetUp inserts, in the form Orders() gives it. Finding exactly this line after a
// download shows that the local orders were kept.
const QString OldOrder = QStringLiteral("A001,50,O,K,1000,10,1:100x10");

// One case for each kind of upload. The same test body serves both, so everything that differs
// between them has to be in here: the folder, the file name's prefix, the bytes and the log line
// of the order.
struct UploadExampleCase {
    const char *name;
    UploadKind kind;
    QString remoteFolder;
    QString prefix;
    QByteArray bytes;
    QString orderLog;
};

// Day and night: rate A is 120 and B is 80, so A,12 A,12 B,6 makes 1440 + 1440 + 480 = 3360 in 30
// hours, and the unused third rate is written as 0. Flow rate: the line holds just 150 and 24,
// while the log gives their product, 3600.
const UploadExampleCase UploadExampleCases[] = {
    {"day and night orders", UploadKind::DayNightOrders, QStringLiteral("/three/orders/"),
     QStringLiteral("wco_"),
     "3,20,A12,14,A,K,120,80,0,A,12,A,12,B,6,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12"
     ",,12,3360,30,06:00,SYSDBA, 4.5306437500000000E+004\r\n",
     QStringLiteral("A12, 14, Additional, Quota, 120, 80")},
    {"flow rate orders", UploadKind::FlowRateOrders, QStringLiteral("/three/orders_qh/"),
     QStringLiteral("wcoqh_"), "3,20,A12,14,A,K,150,24, 4.5306437500000000E+004\r\n",
     QStringLiteral("A12, 14, Additional, Quota, 3600")},
};

class UploadExample : public TransferTest,
                      public ::testing::WithParamInterface<UploadExampleCase> {};

// Sets up a scheme of its own, runs one upload of a single order, and then compares the file on
// the server, the local copy and the entire log with fixed texts.
TEST_P(UploadExample, ByteForByte)
{
    const UploadExampleCase &c = GetParam();
    Exec(QStringLiteral("INSERT INTO T_SCHEME (SCHEME,NAME,STARTMNTH,STARTDAY,OPENTIME,"
                        "FTPREMOTEPATH) VALUES (3,'Scheme three',10,0,'06:00','three')"));
    // Both tables get a row for the same user and week. The day and night case expects the figures
    // of this one, the flow rate case those of the T_QH row below, so neither file can pass with
    // the other's data.
    Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                        "OPENTIME,SOD1Q,SOD1H,SON1Q,SON1H,MADQ,MADH,TOTALQ,TOTALH) "
                        "VALUES (3,20,'A12',14,'A','K','06:00',120,12,120,12,80,6,3360,30)"));
    Exec(QStringLiteral("INSERT INTO T_QH (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,Q,H) "
                        "VALUES (3,20,'A12',14,'A','K',150,24)"));
    // The fixture stands on scheme 1, so the state is moved to scheme 3 by hand. This has to be
    // done before CurrentExchangeContext() is called, since the upload works from the context it
    // returns.
    State.SchemeId = 3;
    State.YearIndex = 20;
    State.YearDescr = QStringLiteral("2013/2014");
    // An ASSERT, because without the scheme's remote path the checks further down would fail for a
    // reason that has nothing to do with the upload.
    ASSERT_TRUE(m_dm.LoadScheme(3));
    // The upload does not create its remote folder: a missing one makes it fail, as a case of
    // UploadRestricted shows. Scheme three is new, so its two folders are made here.
    QDir(m_server->root()).mkpath(QStringLiteral("three/orders"));
    QDir(m_server->root()).mkpath(QStringLiteral("three/orders_qh"));

    // GEN_ID with a step of 0 reads the counter without moving it. The upload takes the next
    // number, hence the + 1, and the value must be read before Run.
    const qint64 counter =
        Scalar(QStringLiteral("SELECT GEN_ID(UPLOAD_COUNTER, 0) FROM RDB$DATABASE")).asInt64() + 1;
    const QString name = c.prefix + QStringLiteral("3_A12_2013_14_%1.txt").arg(counter);

    const ExchangeContext context = CurrentExchangeContext();
    UploadWeek week = ReadUploadWeek(m_dm, c.kind, context, WeekOnly(14));
    TextReport report;
    ftp::FtpClient client;
    OrderUpload upload(m_dm, c.kind, context, report, client);
    // Set before Run, because the time is written into the order line and would otherwise differ
    // on every run.
    upload.SetClock([] { return WrittenAt; });
    EXPECT_EQ(upload.Run(week), ExchangeOutcome::Finished);

    EXPECT_EQ(upload.FileName(), name);
    // The file on the server and the local copy are both compared with the same bytes, so a change
    // made on the way, to the line ends for instance, would show.
    EXPECT_EQ(ReadFile(m_server->localPath(c.remoteFolder + name)), c.bytes);
    EXPECT_EQ(ReadFile(OrdersDir() + name), c.bytes);
    // Run reads the rows to their end; the same UploadWeek cannot serve a second run without being
    // read again.
    EXPECT_TRUE(week.Rows->eof());
    const QStringList expected{
        QStringLiteral("FTP login . . ."),
        QStringLiteral("Attempting login to ") + Host() + QStringLiteral(" . . ."),
        QStringLiteral("Login successful . . ."),
        QStringLiteral("Uploading water orders for week 14 . . ."),
        c.orderLog,
        QStringLiteral("Local file: ") + OrdersDir() + name,
        QStringLiteral("Remote file: ") + c.remoteFolder + name,
        QStringLiteral("Transferring file . . .100 %"),
        QStringLiteral("Uploading complete."),
        QStringLiteral("Finished uploading water orders!"),
    };
    // Compares the complete list, so an extra, missing or misplaced line fails too. The progress
    // is part of the transfer line, which ends in "100 %" and does not grow into several lines.
    EXPECT_EQ(report.Lines(), expected);
    // The maximum of the progress display is the size of the file in bytes.
    EXPECT_EQ(report.Maximum(), c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UploadExample, ::testing::ValuesIn(UploadExampleCases),
                         testcase::CaseName());

struct UploadEdgeCase {
    const char *name;
    QString ftpRemotePath;
    // Pasted into the VALUES list as it stands, so it can hold NULL as well as numbers: order
    // type, water type, opening time, rate and hours of the first slot, then the two totals.
    QString order;        // values of one order of A002 in week 7
    QString remoteFolder; // as the log names it
    QString serverFolder; // where the server keeps it
    bool emptyFile;
};

// The log's folder is a slash, the scheme's path and "/orders/". An empty path therefore gives
// "//orders/", which the server resolves to orders/ below its root. In the second case the order
// has no rate and no hours; it yields no line, yet the file is still sent, with zero bytes.
const UploadEdgeCase UploadEdgeCases[] = {
    {"empty remote path", QString(), QStringLiteral("'O','K','08:00',90,12,1080,12"),
     QStringLiteral("//orders/"), QStringLiteral("orders/"), false},
    {"no water in the week", QStringLiteral("demo"),
     QStringLiteral("'O','K','08:00',NULL,NULL,0,0"), QStringLiteral("/demo/orders/"),
     QStringLiteral("demo/orders/"), true},
};

class UploadEdge : public TransferTest, public ::testing::WithParamInterface<UploadEdgeCase> {};

// Checks where the file ends up and whether it has content, not its exact bytes, so the clock is
// left running.
TEST_P(UploadEdge, StoresTheWeeksFileWhereTheSchemeSays)
{
    const UploadEdgeCase &c = GetParam();
    // Needed by the case with the empty path, whose file goes to a folder directly below the root.
    QDir(m_server->root()).mkpath(QStringLiteral("orders"));
    Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                        "OPENTIME,SOD1Q,SOD1H,TOTALQ,TOTALH) VALUES (1,33,'A002',7,%1)")
             .arg(c.order));
    Exec(QStringLiteral("UPDATE T_SCHEME SET FTPREMOTEPATH = '%1' WHERE SCHEME = 1")
             .arg(c.ftpRemotePath));
    // The path was changed by SQL behind the back of m_dm, so the scheme is loaded again, and
    // before the context is taken.
    ASSERT_TRUE(m_dm.LoadScheme(1));

    const ExchangeContext context = CurrentExchangeContext();
    UploadWeek week = ReadUploadWeek(m_dm, UploadKind::DayNightOrders, context, WeekOnly(7));
    TextReport report;
    ftp::FtpClient client;
    OrderUpload upload(m_dm, UploadKind::DayNightOrders, context, report, client);
    EXPECT_EQ(upload.Run(week), ExchangeOutcome::Finished);

    EXPECT_TRUE(report.Lines().contains(QStringLiteral("Remote file: ") + c.remoteFolder
                                        + upload.FileName()));
    const QString stored = m_server->localPath(c.serverFolder + upload.FileName());
    // Stops here if the file is absent, so that a missing file cannot be taken for the empty one
    // that the next check may expect.
    ASSERT_TRUE(QFileInfo::exists(stored)) << stored.toStdString();
    EXPECT_EQ(ReadFile(stored).isEmpty(), c.emptyFile);
    // An order that yields no line in the file must not be named in the log either.
    EXPECT_EQ(report.Lines().filter(QStringLiteral("A002, 7")).size(), c.emptyFile ? 0 : 1);
    EXPECT_EQ(report.Lines().last(), QStringLiteral("Finished uploading water orders!"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadEdge, ::testing::ValuesIn(UploadEdgeCases),
                         testcase::CaseName());

// An order with a fourth flow rate goes out as ever, its slots at that rate
// without a letter; the log names it before its last line.
struct RateLetterCase {
    const char *name;
    // Goes into the INSERT unchanged; the total hours are not part of it, because the four slots
    // of 12 hours make 48 in every case.
    QString values;    // Q and H of the first four slots, then TOTALQ
    QByteArray fields; // of the line, from the rates to the fourth slot
    QByteArray total;
    QStringList warnings;
};

// Letters go to the rates in the order they first appear. With 100, 200, 300, 400 the first three
// become A, B, C, and the fourth slot goes out as ",12", just like an unused slot, though the
// total still counts it: 12 x 1000 = 12000. In the second case the fourth slot is 100 again and
// reuses A, giving 12 x 700 = 8400 and no warning.
const RateLetterCase RateLetterCases[] = {
    {"four rates",
     QStringLiteral("100,12,200,12,300,12,400,12,12000"),
     "100,200,300,A,12,B,12,C,12,,12",
     "12000",
     {QStringLiteral("Warning: A001, 9, Original, Quota: the slots at 400 m3/hour were sent "
                     "without a rate letter")}},
    {"three rates",
     QStringLiteral("100,12,200,12,300,12,100,12,8400"),
     "100,200,300,A,12,B,12,C,12,A,12",
     "8400",
     {}},
};

class UploadRateLetters : public TransferTest,
                          public ::testing::WithParamInterface<RateLetterCase> {};

// Checks the exact line that is sent and then the end of the log, where the warning has its fixed
// place.
TEST_P(UploadRateLetters, NamesOrdersWithSlotsWithoutALetter)
{
    const RateLetterCase &c = GetParam();
    Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                        "OPENTIME,SOD1Q,SOD1H,SON1Q,SON1H,MADQ,MADH,MANQ,MANH,TOTALQ,TOTALH) "
                        "VALUES (1,33,'A001',9,'O','K','08:00',%1,48)")
             .arg(c.values));

    const ExchangeContext context = CurrentExchangeContext();
    UploadWeek week = ReadUploadWeek(m_dm, UploadKind::DayNightOrders, context, WeekOnly(9));
    TextReport report;
    ftp::FtpClient client;
    OrderUpload upload(m_dm, UploadKind::DayNightOrders, context, report, client);
    upload.SetClock([] { return WrittenAt; });
    EXPECT_EQ(upload.Run(week), ExchangeOutcome::Finished);

    // The case supplies the first four slots, so twelve empty ones are added to make sixteen.
    // Total water comes from the case; the 48 hours are the same for both.
    const QByteArray expected = "1,33,A001,9,O,K," + c.fields + QByteArray(",,12").repeated(12)
                                + ',' + c.total + ",48,08:00,SYSDBA, 4.5306437500000000E+004\r\n";
    EXPECT_EQ(ReadFile(m_server->localPath(QStringLiteral("demo/orders/") + upload.FileName())),
              expected);
    // Counts orders, not slots. Each case uploads one order, so the number equals the number of
    // warnings expected.
    EXPECT_EQ(upload.OrdersWithoutLetters(), c.warnings.size());
    const QStringList &lines = report.Lines();
    // The warnings belong between "Uploading complete." and the closing line. Comparing everything
    // from the first of these on also catches any line after the last.
    const QStringList ending = QStringList{QStringLiteral("Uploading complete.")} + c.warnings
                               + QStringList{QStringLiteral("Finished uploading water orders!")};
    EXPECT_EQ(lines.mid(lines.indexOf(QStringLiteral("Uploading complete."))), ending)
        << lines.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadRateLetters, ::testing::ValuesIn(RateLetterCases),
                         testcase::CaseName());

// The order file is on the server under its final name only once it is whole.
enum class UploadFault { None, NoRenaming, NoDotNames, ServerStops, Cancel };

struct FinalNameCase {
    const char *name;
    UploadFault fault;
    ExchangeOutcome outcome;
    bool stored;   // the server holds the file under its final name
    int transfers; // "Transferring file" lines
};

// Two transfers mean a second store, under the final name, after the temporary name could not be
// used to the end. The log line is written before the server answers, so an attempt refused at
// once, as with dot names, counts as well.
const FinalNameCase FinalNameCases[] = {
    {"a server that renames", UploadFault::None, ExchangeOutcome::Finished, true, 1},
    {"a server that refuses renaming", UploadFault::NoRenaming, ExchangeOutcome::Finished, true, 2},
    // pure-ftpd -x: "553 Prohibited file name" for the temporary name.
    {"a server that refuses names beginning with a dot", UploadFault::NoDotNames,
     ExchangeOutcome::Finished, true, 2},
    {"the server stops after the first block", UploadFault::ServerStops,
     ExchangeOutcome::TransferFailed, false, 1},
    {"Close pressed during the transfer", UploadFault::Cancel, ExchangeOutcome::Cancelled, false,
     1},
};

class UploadFinalName : public TransferTest, public ::testing::WithParamInterface<FinalNameCase> {};

// Runs one upload against a server with the chosen limits or fault, then checks the folder on the
// server, hidden files included, and the lines with which the log explains a fallback.
TEST_P(UploadFinalName, TakenOnlyWhenTheFileIsWhole)
{
    const FinalNameCase &c = GetParam();
    const QString noRenaming =
        QStringLiteral("The server does not allow renaming: storing under the final name . . .");
    // The options are filled in before StartServer, which takes them as its argument; the context
    // is read after the server is up.
    FtpServer::Options options;
    options.allowRename = c.fault != UploadFault::NoRenaming;
    options.allowDotNames = c.fault != UploadFault::NoDotNames;
    StartServer(options);

    const ExchangeContext context = CurrentExchangeContext();
    UploadWeek week = ReadUploadWeek(m_dm, UploadKind::DayNightOrders, context, WeekOnly(50));
    TriggerReport report;
    ftp::FtpClient client;
    // The fault is hooked to the first progress report, so it strikes inside Run while the file is
    // under way, not before the login or after the store.
    if (c.fault == UploadFault::ServerStops)
        report.OnFirstProgress = [this] { m_server->stop(); };
    // Cancels from within the transfer's own progress call, the way a button pressed during the
    // upload would. The client is captured by reference and must outlive the run.
    if (c.fault == UploadFault::Cancel)
        report.OnFirstProgress = [&client] { client.cancel(); };
    OrderUpload upload(m_dm, UploadKind::DayNightOrders, context, report, client);
    EXPECT_EQ(upload.Run(week), c.outcome);

    const QStringList &lines = report.Lines();
    // QDir::Hidden matters: the temporary name begins with a dot, and without this flag a part
    // file left behind would go unnoticed on Unix systems.
    const QStringList onServer = QDir(m_server->localPath(QStringLiteral("demo/orders")))
                                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    if (c.stored) {
        // Nothing else: the part file went once renamed or stored again.
        EXPECT_EQ(onServer, QStringList{upload.FileName()});
        const QString remote = QStringLiteral("demo/orders/") + upload.FileName();
        EXPECT_EQ(ReadFile(m_server->localPath(remote)), ReadFile(OrdersDir() + upload.FileName()));
    } else {
        // Only the final name is ruled out here. After the server has stopped nobody can delete
        // the temporary file, so its presence is no failure.
        EXPECT_FALSE(onServer.contains(upload.FileName())) << onServer.join(u' ').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Upload failed . . .")));
    }
    // Where the server still answers, the part file went too.
    if (c.fault == UploadFault::Cancel) {
        EXPECT_TRUE(onServer.isEmpty()) << onServer.join(u' ').toStdString();
    }
    // Checked in both directions: the line must appear with this fault and must be absent with
    // every other.
    EXPECT_EQ(lines.contains(noRenaming), c.fault == UploadFault::NoRenaming);
    if (c.fault == UploadFault::NoRenaming) {
        // value() returns an empty string past the end of the list, so a log that stops at the
        // notice fails the check and does not crash the test.
        EXPECT_TRUE(lines.value(lines.indexOf(noRenaming) + 1).startsWith("Reason: "));
    }
    const QString noDotNames = QStringLiteral("The server does not allow the temporary name: "
                                              "storing under the final name . . .");
    EXPECT_EQ(lines.contains(noDotNames), c.fault == UploadFault::NoDotNames);
    if (c.fault == UploadFault::NoDotNames) {
        // The line after the notice has to carry the server's reply code, so that the reader of
        // the log learns why the temporary name was given up.
        EXPECT_TRUE(lines.value(lines.indexOf(noDotNames) + 1).contains(QStringLiteral("553")))
            << lines.join(u'\n').toStdString();
    }
    EXPECT_EQ(lines.filter(QStringLiteral("Transferring file . . .")).size(), c.transfers)
        << lines.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, UploadFinalName, ::testing::ValuesIn(FinalNameCases),
                         testcase::CaseName());

// How central systems restrict an orders folder, and what an upload does there:
// it never replaces a file, leaves no cut file under a final name, and tells
// a refused name from a missing folder.
struct RestrictedCase {
    const char *name;
    // Switches on the restrictions of one server. It is applied to default options, so whatever it
    // does not mention stays allowed.
    std::function<void(FtpServer::Options &)> rules;
    // Tells the upload that it may rely on the server to refuse a name already in use, which
    // matters once neither SIZE nor a listing gives an answer.
    bool refusesOverwrite; // [ftp] refusesoverwrite=yes
    bool taken;            // a file has the next number's name already
    bool noFolder;         // the orders folder is missing
    bool killServer;       // the server dies during the store under the final name
    ExchangeOutcome outcome;
    // Besides -1 the table uses -2, for a cut file that stays on the server under its final name.
    // The test has a branch for each of the three: zero or more, -1, and the rest.
    int storedAs;     // numbers past the next one of the stored file; -1: none stored
    bool partialLeft; // the log says a partial file stays on the server
    QString line;     // a line (or the start of one) the log must hold
    QString notLine;  // a line start the log must not hold
};

// Expected where dot names are refused, and ruled out where the folder is missing: both can fail
// on the same first store, and the log must not blame the name for a missing folder.
const QString TempNameRefused =
    QStringLiteral("The server does not allow the temporary name: storing under the final "
                   "name . . .");

// The four flags after the rules are, in order, refusesOverwrite, taken, noFolder and killServer;
// the one after storedAs is partialLeft. Where SIZE alone is refused, the upload still finds out
// whether the name is taken and moves on to the next number if it is, so storedAs is 1 and the
// earlier file stays.
const RestrictedCase RestrictedCases[] = {
    {"SIZE refused, the name free",
     [](FtpServer::Options &o) { o.refuseSize = true; },
     false,
     false,
     false,
     false,
     ExchangeOutcome::Finished,
     0,
     false,
     QStringLiteral("Finished uploading water orders!"),
     {}},
    // proftpd <Limit READ> DenyAll: SIZE "550 Operation not permitted", NLST allowed.
    {"SIZE refused, the name taken",
     [](FtpServer::Options &o) { o.refuseSize = true; },
     false,
     true,
     false,
     false,
     ExchangeOutcome::Finished,
     1,
     false,
     QStringLiteral("is already on the server"),
     {}},
    {"every read refused, the name taken",
     [](FtpServer::Options &o) {
         // With SIZE and the listing both refused there is no way to learn that the name is in
         // use. The upload gives up, because storing could replace a file.
         o.refuseSize = true;
         o.refuseListing = true;
     },
     false,
     true,
     false,
     false,
     ExchangeOutcome::TransferFailed,
     -1,
     false,
     QStringLiteral("Reason: The server does not say whether"),
     {}},
    {"every read refused, the name free",
     [](FtpServer::Options &o) {
         // Same rules with the name free: the upload cannot know that, so it has to fail here too.
         // Storing in this case would mean replacing the file in the case above.
         o.refuseSize = true;
         o.refuseListing = true;
     },
     false,
     false,
     false,
     false,
     ExchangeOutcome::TransferFailed,
     -1,
     false,
     QStringLiteral("Reason: The server does not say whether"),
     {}},
    // proftpd AllowOverwrite off, with the setting that says so.
    {"every read refused, a server that refuses to replace files",
     [](FtpServer::Options &o) {
         // Now the setting says that the server itself protects existing files. The upload may
         // simply try: the store under the taken name is refused, and the next number succeeds.
         o.refuseSize = true;
         o.refuseListing = true;
         o.refuseOverwrite = true;
     },
     true,
     true,
     false,
     false,
     ExchangeOutcome::Finished,
     1,
     false,
     QStringLiteral("The server refused to store"),
     {}},
    // proftpd <Limit ALL> DenyAll with STOR allowed, AllowOverwrite off.
    {"the upload-only rule of a server that refuses to replace files",
     [](FtpServer::Options &o) {
         // DELE and renaming are forbidden as well, so neither a temporary file that is renamed
         // later nor any tidying up is possible. The result must still be one whole file under the
         // next number.
         o.refuseSize = true;
         o.refuseListing = true;
         o.refuseOverwrite = true;
         o.refuseDelete = true;
         o.allowRename = false;
     },
     true,
     true,
     false,
     false,
     ExchangeOutcome::Finished,
     1,
     false,
     QStringLiteral("The server refused to store"),
     {}},
    // vsftpd deny_file={.*}
    {"dot names refused with 550 Permission denied",
     [](FtpServer::Options &o) {
         // The reply code is 550 here and not 553. The upload must still recognise a refused name
         // and store under the final one, not stop as it does for a missing folder.
         o.allowDotNames = false;
         o.dotNameReply = QStringLiteral("550 Permission denied.");
     },
     false,
     false,
     false,
     false,
     ExchangeOutcome::Finished,
     0,
     false,
     TempNameRefused,
     {}},
    // proftpd PathDenyFilter
    {"dot names refused as a forbidden file name",
     [](FtpServer::Options &o) {
         // Another wording of the same refusal: the outcome must not depend on the text
         // "Permission denied".
         o.allowDotNames = false;
         o.dotNameReply = QStringLiteral("550 %s: Forbidden filename");
     },
     false,
     false,
     false,
     false,
     ExchangeOutcome::Finished,
     0,
     false,
     TempNameRefused,
     {}},
    {"a missing orders folder", [](FtpServer::Options &) {}, false, false, true, false,
     ExchangeOutcome::TransferFailed, -1, false,
     QStringLiteral("Reason: The folder /demo/orders/ is not on the server"), TempNameRefused},
    {"the link breaks during the store under the final name",
     [](FtpServer::Options &o) {
         // Refusing dot names forces the store under the final name, where a link cut after 100
         // bytes leaves a partial file that looks finished. The upload has to delete it, so
         // nothing remains and storedAs is -1.
         o.allowDotNames = false;
         o.breakStoreAfter = 100;
     },
     false,
     false,
     false,
     false,
     ExchangeOutcome::TransferFailed,
     -1,
     false,
     QStringLiteral("The part of the file stored under its final name was removed"),
     {}},
    {"the link breaks and the server refuses DELE",
     [](FtpServer::Options &o) {
         // The same break, but the cleaning up is refused too. The partial file stays, so the log
         // has to name it and PartialFileLeft() must be true.
         o.allowDotNames = false;
         o.breakStoreAfter = 100;
         o.refuseDelete = true;
     },
     false,
     false,
     false,
     false,
     ExchangeOutcome::TransferFailed,
     -2,
     true,
     QStringLiteral("A partial file /demo/orders/"),
     {}},
    {"the server dies during the store under the final name",
     [](FtpServer::Options &o) { o.allowDotNames = false; },
     false,
     false,
     false,
     true,
     ExchangeOutcome::TransferFailed,
     -2,
     true,
     QStringLiteral("A partial file /demo/orders/"),
     {}},
};

class UploadRestricted : public TransferTest,
                         public ::testing::WithParamInterface<RestrictedCase> {};

// Puts one restricted server in place, optionally with the next file name already taken, runs one
// upload, and checks that the earlier file is untouched and that any cut file is reported.
TEST_P(UploadRestricted, NeverReplacesNorLeavesACutFile)
{
    const RestrictedCase &c = GetParam();
    // A week of several lines: a broken store is cut mid-file.
    Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                        "OPENTIME,SOD1Q,SOD1H,TOTALQ,TOTALH) "
                        "SELECT 1,33,USERID,50,'O','K','08:00',100,10,1000,10 FROM T_USERS "
                        "WHERE SCHEME = 1 AND YR = 33 AND USERID <> 'A001'"));
    FtpServer::Options options;
    c.rules(options);
    StartServer(options);
    if (c.refusesOverwrite) {
        // The settings object lives only in this block: its destructor writes the value to the
        // file, so it is there before the context is read and the upload starts.
        QSettings ini(install::InstallSettingsPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("ftp/refusesoverwrite"), QStringLiteral("yes"));
    }
    const QString folder = m_server->localPath(QStringLiteral("demo/orders"));
    if (c.noFolder)
        QDir(folder).removeRecursively();

    const ExchangeContext context = CurrentExchangeContext();
    // Read before the run, while the counter still stands at the last number used.
    const qint64 next = Scalar(QStringLiteral("SELECT GEN_ID(UPLOAD_COUNTER, 0) FROM "
                                              "RDB$DATABASE"))
                            .asInt64()
                        + 1;
    UploadWeek week = ReadUploadWeek(m_dm, UploadKind::DayNightOrders, context, WeekOnly(50));
    // Taken from the current row without moving on. The file is named after the user of the first
    // row, and the upload still needs that row afterwards.
    const QString firstUser = week.Rows->field(QStringLiteral("USERID")).asString();
    // Builds the name the upload would give for any counter value, so the test can address both
    // the next number and the one after it.
    const auto nameOf = [&](qint64 counter) {
        return UploadFileName(UploadKind::DayNightOrders, context.SchemeId, firstUser,
                              context.YearDescr, QStringLiteral("50"), counter);
    };
    // Text that no upload produces, so that any overwriting shows up in the comparison after the
    // run.
    const QByteArray earlier("sent before the restore\r\n");
    if (c.taken)
        WriteFile(folder + u'/' + nameOf(next), earlier);
    TriggerReport report;
    ftp::FtpClient client;
    OrderUpload upload(m_dm, UploadKind::DayNightOrders, context, report, client);
    if (c.killServer) {
        // At the first block, which goes under the final name.
        report.OnFirstProgress = [this] { m_server->stop(); };
    }
    const ExchangeOutcome outcome = upload.Run(week);
    const QStringList &lines = report.Lines();
    // Attached to the checks below, since the log is the quickest way to see why a server case
    // went wrong.
    const std::string log = lines.join(u'\n').toStdString();
    EXPECT_EQ(outcome, c.outcome) << log;
    EXPECT_EQ(upload.PartialFileLeft(), c.partialLeft) << log;
    // filter() matches parts of lines, so a case may give just a piece, such as "is already on the
    // server", and leave out the file name in it.
    EXPECT_FALSE(lines.filter(c.line).isEmpty()) << log;
    if (!c.notLine.isEmpty()) {
        EXPECT_TRUE(lines.filter(c.notLine).isEmpty()) << log;
    }
    if (c.taken) {
        EXPECT_EQ(ReadFile(folder + u'/' + nameOf(next)), earlier);
    }
    const QStringList names = QDir(folder).entryList(QDir::Files
                                                     | QDir::NoDotAndDotDot); // dot names aside
    // The local copy is complete whatever happened to the transfer, so it serves as the measure
    // for the file on the server.
    const QByteArray sent = ReadFile(OrdersDir() + upload.FileName());
    if (c.storedAs != -1) {
        // Makes sure the file is much longer than the 100 bytes after which the link breaks. With
        // a shorter one the break would not happen and the case would prove nothing.
        ASSERT_GT(sent.size(), 256);
    }
    if (c.storedAs >= 0) {
        EXPECT_EQ(upload.FileName(), nameOf(next + c.storedAs));
        EXPECT_EQ(ReadFile(folder + u'/' + upload.FileName()), sent);
        // Two files if the name was taken, the earlier one and the new one; otherwise the new one
        // alone.
        EXPECT_EQ(names.size(), c.taken ? 2 : 1) << names.join(u' ').toStdString();
    } else if (c.storedAs == -1) {
        // Nothing may have been added: the folder holds the earlier file, if there was one, and is
        // empty or missing otherwise.
        EXPECT_EQ(names, c.taken ? QStringList{nameOf(next)} : QStringList{})
            << names.join(u' ').toStdString();
    } else {
        // The cut file the log names.
        EXPECT_EQ(names, QStringList{upload.FileName()});
        // Really shorter than what was to be sent, so this is a cut file and not a whole one
        // wrongly reported as partial.
        EXPECT_LT(ReadFile(folder + u'/' + upload.FileName()).size(), sent.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, UploadRestricted, ::testing::ValuesIn(RestrictedCases),
                         testcase::CaseName());

enum class Exchange { Upload, Download, Timetable };
enum class ExchangeFault { WrongPassword, MissingRemoteFile, ServerStopsMidway };

struct FailureCase {
    const char *name;
    Exchange exchange;
    ExchangeFault fault;
    // The line that tells the user which step failed; it must match a whole log line, not just
    // part of one.
    QString line;
    ExchangeOutcome outcome;
};

const FailureCase FailureCases[] = {
    {"upload, login refused", Exchange::Upload, ExchangeFault::WrongPassword,
     QStringLiteral("Login failed . . ."), ExchangeOutcome::LoginFailed},
    {"upload, server stops", Exchange::Upload, ExchangeFault::ServerStopsMidway,
     QStringLiteral("Upload failed . . ."), ExchangeOutcome::TransferFailed},
    {"download, login refused", Exchange::Download, ExchangeFault::WrongPassword,
     QStringLiteral("Login failed . . ."), ExchangeOutcome::LoginFailed},
    {"download, no archive", Exchange::Download, ExchangeFault::MissingRemoteFile,
     QStringLiteral("Download failed . . ."), ExchangeOutcome::TransferFailed},
    {"download, server stops", Exchange::Download, ExchangeFault::ServerStopsMidway,
     QStringLiteral("Download failed . . ."), ExchangeOutcome::TransferFailed},
    {"time table, login refused", Exchange::Timetable, ExchangeFault::WrongPassword,
     QStringLiteral("Login failed . . ."), ExchangeOutcome::LoginFailed},
    {"time table, no script", Exchange::Timetable, ExchangeFault::MissingRemoteFile,
     QStringLiteral("Download failed . . ."), ExchangeOutcome::TransferFailed},
};

class ExchangeFailure : public TransferTest, public ::testing::WithParamInterface<FailureCase> {};

// Runs one of the three exchanges into a fault and then checks that orders, water used and weeks
// are as they were before.
TEST_P(ExchangeFailure, IsLoggedAndKeepsLocalData)
{
    const FailureCase &c = GetParam();
    // Taken before anything is started, to be compared with the state after the failure.
    const QStringList ordersBefore = Orders();
    const int weeksBefore = Count(QStringLiteral("SELECT COUNT(*) FROM T_WEEKS"));
    FtpServer::Options options;
    // At 64 KB a second the archive of about 400 KB needs some six seconds, so stopping the server
    // at the first progress report hits the transfer well before its end.
    if (c.fault == ExchangeFault::ServerStopsMidway)
        options.throttleBytesPerSecond = 64 * 1024;
    StartServer(options);
    // The wrong password is stored before the context is read further down, so that the exchange
    // logs in with it.
    if (c.fault == ExchangeFault::WrongPassword)
        SetFtpLogin(options.user, QStringLiteral("not the password"));
    if (c.fault != ExchangeFault::MissingRemoteFile) {
        // Not a usable order file, and it need not be: in the cases that have this archive the
        // login is refused or the server stops, so its content is not reached. Random bytes keep
        // the ZIP from shrinking.
        WriteZip(m_server->localPath(ArchiveRemote),
                 {{QStringLiteral("wo_1_20262027.txt"), noise(400 * 1024)}});
        WriteFile(m_server->localPath(ScriptRemote), "\r\n");
    }
    // Removes what earlier steps may have written, so that the file found after the upload can
    // only come from this run. The upload has to make the folder again by itself.
    QDir(OrdersDir()).removeRecursively();

    const ExchangeContext context = CurrentExchangeContext();
    TriggerReport report;
    if (c.fault == ExchangeFault::ServerStopsMidway)
        report.OnFirstProgress = [this] { m_server->stop(); };
    ftp::FtpClient client;
    // No failure case expects Finished, so an exchange missing from the switch would not pass
    // unnoticed.
    ExchangeOutcome outcome = ExchangeOutcome::Finished;
    switch (c.exchange) {
    case Exchange::Upload: {
        UploadWeek week = ReadUploadWeek(m_dm, UploadKind::DayNightOrders, context, WeekOnly(50));
        OrderUpload upload(m_dm, UploadKind::DayNightOrders, context, report, client);
        outcome = upload.Run(week);
        // Written only once logged in; kept whatever the transfer did.
        EXPECT_EQ(QFileInfo::exists(OrdersDir() + upload.FileName()),
                  c.fault != ExchangeFault::WrongPassword);
        break;
    }
    case Exchange::Download: {
        DatabaseOrderWriter writer(m_dm);
        outcome = OrderDownload(m_dm, context, report, client, writer).Run();
        // The download closes its log with this line after every kind of failure, a refused login
        // included, to tell the user that the local orders are still there.
        EXPECT_EQ(report.Lines().last(),
                  QStringLiteral("No water orders were deleted from ZivuVedura . . ."));
        break;
    }
    case Exchange::Timetable:
        outcome = TimetableDownload(m_dm, context, report, client).Run();
        break;
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_TRUE(report.Lines().contains(c.line)) << report.Lines().join(u'\n').toStdString();
    EXPECT_FALSE(report.Lines().contains(QStringLiteral("Finished . . .")));
    EXPECT_EQ(Orders(), ordersBefore);
    // 100 x 10 from the order of SetUp: a failed exchange must not touch the stored sum.
    EXPECT_EQ(QuotaUsed(QStringLiteral("A001")), 1000);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_WEEKS")), weeksBefore);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExchangeFailure, ::testing::ValuesIn(FailureCases),
                         testcase::CaseName());

// Name of the entry inside the archive and also of the file the download extracts into the orders
// folder.
const QString OrderFile = QStringLiteral("wo_1_20262027.txt");
// The sign in the log that an import did not take place; the tests expect it exactly when the
// outcome is not Finished.
const QString KeptLine = QStringLiteral("No water orders were deleted from ZivuVedura . . .");
// The line names scheme 3 and year 20, yet the test looks for the order under scheme 1 and year 33
// and expects it there: the import files it under the current scheme and year, not under those in
// the line.
const QByteArray ExampleLine =
    "3,20,A12,14,A,K,120,80,0,A,12,A,12,B,6,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12"
    ",,12,3360,30,06:00,SYSDBA, 4.5306437500000000E+004\r\n";

// Turns the order type A into K and leaves the rest alone, so it works only for a line with
// ",14,A,K," in it. The import stores such a line with negative rates and total: 120 becomes -120
// and 3360 becomes -3360, while the hours stay positive.
QByteArray cancelOf(QByteArray line)
{
    return line.replace(",14,A,K,", ",14,K,K,");
}

struct ImportCase {
    const char *name;
    QByteArray archive; // raw bytes; empty: a ZIP of the entries
    Entries entries;
    // Compared as the complete list, so it also says which of the earlier orders are gone. After a
    // successful import SetUp's order is missing from it unless that user's import was stopped.
    QStringList orders; // the year's orders afterwards
    QStringList logged; // lines the log holds
    ExchangeOutcome outcome;
    bool orderFileMissing = false; // the log says the archive held no order file
    QString notExtracted;          // the entry the log names as not extracted
};

// In the letters case the second line replaces the first altogether. D is no known letter and the
// third slot has none, which leaves C,2 at rate 300: 600 in 2 hours, in slot 2. In the case after
// it, "A002   " is stored as A002, while the line for "a003" yields no order, since ids must match
// in upper and lower case.
const ImportCase ImportCases[] = {
    {"the example line and its cancel order",
     {},
     {{OrderFile, ExampleLine + cancelOf(ExampleLine)}},
     {QStringLiteral("A12,14,A,K,3360,30,1:120x12,2:120x12,3:80x6"),
      QStringLiteral("A12,14,K,K,-3360,30,1:-120x12,2:-120x12,3:-80x6")},
     {QStringLiteral("A12"), QStringLiteral("Finished . . .")},
     ExchangeOutcome::Finished,
     false,
     {}},
    {"letters other than A, B, C and a later line replacing an earlier one",
     {},
     {{OrderFile, orderLine("A001", "3", "O", "100,200,0", {"A,10", "B,5"})
                      + orderLine("A001", "3", "O", "100,200,300", {"D,12", "C,2", ",12"})}},
     {QStringLiteral("A001,3,O,K,600,2,2:300x2")},
     {},
     ExchangeOutcome::Finished,
     false,
     {}},
    {"user ids with trailing blanks and in other case",
     {},
     {{OrderFile, orderLine("A002   ", "4", "O", "50,0,0", {"A,4"})
                      + orderLine("a003", "4", "O", "50,0,0", {"A,4"})}},
     {QStringLiteral("A002,4,O,K,200,4,1:50x4")},
     {},
     ExchangeOutcome::Finished,
     false,
     {}},
    // None of that user's lines is kept, and the user's earlier orders stay.
    {"a malformed number ends only that user's import",
     {},
     {{OrderFile, orderLine("A001", "1", "O", "10,0,0", {"A,1"})
                      + orderLine("A001", "1x", "O", "10,0,0", {"A,1"})
                      + orderLine("A001", "3", "O", "10,0,0", {"A,1"})
                      + orderLine("B010", "2", "O", "20,0,0", {"A,1"})}},
     {OldOrder, QStringLiteral("B010,2,O,K,20,1,1:20x1")},
     {QStringLiteral("Import of A001 stopped: '1x' is not a valid integer value; its earlier "
                     "orders are kept"),
      QStringLiteral("B010"), QStringLiteral("C100"), QStringLiteral("Finished . . .")},
     ExchangeOutcome::Finished,
     false,
     {}},
    // A file without one order line is no word that the year has no orders.
    {"an order file of blank lines",
     {},
     {{OrderFile, "\r\n   \r\n\t\r\n"}},
     {OldOrder},
     {KeptLine, QStringLiteral("Finished . . .")},
     ExchangeOutcome::NotImported,
     false,
     {}},
    {"an empty order file",
     {},
     {{OrderFile, ""}},
     {OldOrder},
     {KeptLine, QStringLiteral("Finished . . .")},
     ExchangeOutcome::NotImported,
     false,
     {}},
    {"a damaged archive",
     "PK\x03\x04 this is no archive",
     {},
     {OldOrder},
     {KeptLine, QStringLiteral("Finished . . .")},
     ExchangeOutcome::NotImported,
     false,
     {}},
    {"an archive without the order file",
     {},
     {{QStringLiteral("readme.txt"), "nothing here"}},
     {OldOrder},
     {KeptLine},
     ExchangeOutcome::NotImported,
     true,
     {}},
    {"an entry that climbs out of the folder",
     {},
     {{QStringLiteral("../escaped.txt"), "x"},
      {OrderFile, orderLine("C100", "9", "A", "30,0,0", {"A,2"})}},
     {QStringLiteral("C100,9,A,K,60,2,1:30x2")},
     {},
     ExchangeOutcome::Finished,
     false,
     QStringLiteral("../escaped.txt")},
    {"CR line ends and a byte-order mark",
     {},
     {{OrderFile, QByteArray("\xEF\xBB\xBF")
                      + QByteArray(orderLine("B010", "1", "O", "20,0,0", {"A,1"})
                                   + orderLine("C100", "9", "A", "30,0,0", {"A,2"}))
                            .replace("\r\n", "\r")}},
     {QStringLiteral("B010,1,O,K,20,1,1:20x1"), QStringLiteral("C100,9,A,K,60,2,1:30x2")},
     {QStringLiteral("Finished . . .")},
     ExchangeOutcome::Finished,
     false,
     {}},
    {"a folder where the order file should be",
     {},
     {{OrderFile + QStringLiteral("/inside.txt"), orderLine("C100", "9", "A", "30,0,0", {"A,2"})}},
     {OldOrder},
     {KeptLine, QStringLiteral("Finished . . .")},
     ExchangeOutcome::NotImported,
     false,
     {}},
};

class OrderImport : public TransferTest, public ::testing::WithParamInterface<ImportCase> {};

// Places an archive on the server, runs one download that may replace the local orders, and
// compares orders, log, water used and extracted files with the case.
TEST_P(OrderImport, OfDownloadedOrders)
{
    const ImportCase &c = GetParam();
    // User of the example line. He is not among the fixture's users, and the import needs him to
    // exist.
    Exec(QStringLiteral("INSERT INTO T_USERS (SCHEME,YR,USERID,NAME) VALUES (1,33,'A12','A12')"));
    // The order file of an earlier download must never be imported again.
    WriteFile(OrdersDir() + OrderFile, orderLine("B011", "8", "O", "10,0,0", {"A,1"}));
    // An empty archive field means that the entries are zipped; otherwise the raw bytes are
    // stored, which is how the damaged archive gets onto the server.
    if (c.archive.isEmpty())
        WriteZip(m_server->localPath(ArchiveRemote), c.entries);
    else
        WriteFile(m_server->localPath(ArchiveRemote), c.archive);

    const ExchangeContext context = CurrentExchangeContext();
    TextReport report;
    ftp::FtpClient client;
    DatabaseOrderWriter writer(m_dm);
    OrderDownload download(m_dm, context, report, client, writer);
    // The order of SetUp was never uploaded, so the download would ask about it. Answering yes
    // keeps that question out of these cases; it has a test of its own below.
    download.SetReplaceLocal([](const QString &) { return true; }); // the orders made here
    EXPECT_EQ(download.Run(), c.outcome);

    EXPECT_EQ(Orders(), c.orders);
    for (const QString &line : c.logged)
        EXPECT_TRUE(report.Lines().contains(line)) << line.toStdString();
    const bool imported = c.outcome == ExchangeOutcome::Finished;
    EXPECT_EQ(report.Lines().contains(KeptLine), !imported);
    // The deletion is announced once, and only if the import goes ahead: with nothing usable in
    // the archive the step must not even begin to delete.
    EXPECT_EQ(report.Lines().filter(QStringLiteral("Deleting water orders")).size(),
              imported ? 1 : 0);
    EXPECT_EQ(report.Lines().contains(OrdersDir() + OrderFile + QStringLiteral(" does not exist")),
              c.orderFileMissing);
    // Water used follows the orders, also for a user whose orders went or
    // whose import stopped.
    int quotaOfA001 = 0;
    // Works out the expected sum from the case's own list: field 3 is the water type and field 4
    // the total. "A001,3,O,K,600,2,2:300x2" gives 600. Without any order of A001 it stays 0, so a
    // user whose orders were all replaced must end at 0 as well.
    for (const QString &order : c.orders.filter(QStringLiteral("A001,"))) {
        if (order.section(u',', 3, 3) == QLatin1String("K"))
            quotaOfA001 += order.section(u',', 4, 4).toInt();
    }
    EXPECT_EQ(QuotaUsed(QStringLiteral("A001")), quotaOfA001);
    // Only the damaged archive is reported as an error. An unsuitable but readable archive is a
    // matter for the log.
    EXPECT_EQ(report.Errors().size(), c.archive.isEmpty() ? 0 : 1);
    if (!c.archive.isEmpty()) {
        EXPECT_TRUE(report.Errors().value(0).startsWith(QStringLiteral("Exception: ")));
    }
    // The application folder is where an entry named ../escaped.txt would show up if the
    // extraction followed its path.
    EXPECT_FALSE(QFileInfo::exists(State.AppDir + QStringLiteral("escaped.txt")));
    const QStringList notExtracted = report.Lines().filter(QStringLiteral("Not extracted: "));
    EXPECT_EQ(notExtracted.size(), c.notExtracted.isEmpty() ? 0 : 1);
    // The colon checked after the entry's name separates it from the rest of the line, so a longer
    // name with the same beginning would not match.
    for (const QString &line : notExtracted)
        EXPECT_TRUE(line.startsWith(QStringLiteral("Not extracted: ") + c.notExtracted + u':'))
            << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Archives, OrderImport, ::testing::ValuesIn(ImportCases),
                         testcase::CaseName());

// A download replaces the year's orders: orders changed here since they
// were last uploaded (or downloaded) are named by week and kept unless the
// clerk says to replace them.
TEST_F(TransferTest, ADownloadAsksBeforeReplacingOrdersChangedSinceTheLastUpload)
{
    WriteZip(m_server->localPath(ArchiveRemote),
             {{OrderFile, orderLine("C100", "9", "A", "30,0,0", {"A,2"})}});
    const ExchangeContext context = CurrentExchangeContext();
    // Shared by all the runs in this test, so the client is used again after earlier logins and
    // transfers.
    ftp::FtpClient client;
    DatabaseOrderWriter writer(m_dm);
    QStringList asked;
    // One complete download with a fresh log. The answer to the question is fixed in advance, and
    // the question's text is collected, so the caller can see afterwards whether it was asked at
    // all.
    const auto download = [&](bool replace) {
        TextReport report;
        OrderDownload d(m_dm, context, report, client, writer);
        d.SetReplaceLocal([&](const QString &text) {
            asked << text;
            return replace;
        });
        const ExchangeOutcome outcome = d.Run();
        // The archive here is good, so NotImported can only come from answering no. Both signs,
        // the flag and the log line, must agree with that on every run.
        EXPECT_EQ(d.KeptLocalChanges(), outcome == ExchangeOutcome::NotImported);
        EXPECT_EQ(report.Lines().contains(KeptLine), outcome == ExchangeOutcome::NotImported);
        return outcome;
    };

    // The order made here was never sent: No keeps it.
    EXPECT_EQ(download(false), ExchangeOutcome::NotImported);
    // Counts the orders and lists them by week; SetUp's order of week 50 is the only one.
    EXPECT_EQ(asked, QStringList{"The download replaces 1 local order(s) that were changed since "
                                 "they were last uploaded (week 50: 1)"});
    EXPECT_EQ(Orders(), QStringList{OldOrder});

    // Once uploaded it goes without a question.
    {
        TextReport report;
        UploadWeek week = ReadUploadWeek(m_dm, UploadKind::DayNightOrders, context, WeekOnly(50));
        // A successful upload marks the week's orders as sent, which is what makes the next
        // download go ahead without asking.
        ASSERT_EQ(OrderUpload(m_dm, UploadKind::DayNightOrders, context, report, client).Run(week),
                  ExchangeOutcome::Finished);
    }
    // The list keeps growing over the runs, so it is emptied before each check that no question
    // was asked.
    asked.clear();
    // The answer would still be no, so a result of Finished shows that the question did not come
    // up.
    EXPECT_EQ(download(false), ExchangeOutcome::Finished);
    EXPECT_EQ(asked, QStringList{});
    EXPECT_EQ(Orders(), QStringList{QStringLiteral("C100,9,A,K,60,2,1:30x2")});

    // What came with the download is not asked about; what changed after it
    // is, added, changed and deleted alike, by week.
    asked.clear();
    EXPECT_EQ(download(false), ExchangeOutcome::Finished);
    EXPECT_EQ(asked, QStringList{});
    Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                        "SOD1Q,SOD1H,TOTALQ,TOTALH) VALUES (1,33,'A002',15,'O','K',80,12,960,12)"));
    Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                        "SOD1Q,SOD1H,TOTALQ,TOTALH) VALUES (1,33,'A003',15,'O','K',80,12,960,12)"));
    // Adding and then changing the order of A002 counts once. With A003 that makes two for week
    // 15, and the deleted C100, which came with the download, makes one for week 9: three in all.
    Exec(QStringLiteral("UPDATE T_ORDERS SET SOD1H = 10 WHERE USERID = 'A002'"));
    Exec(QStringLiteral("DELETE FROM T_ORDERS WHERE USERID = 'C100'"));
    EXPECT_EQ(download(false), ExchangeOutcome::NotImported);
    EXPECT_EQ(asked, QStringList{"The download replaces 3 local order(s) that were changed since "
                                 "they were last uploaded (week 9: 1, week 15: 2)"});
    // The orders of A002 and A003 stay, and the deleted order of C100 does not come back.
    EXPECT_EQ(Orders().size(), 2);
    // Yes replaces them.
    EXPECT_EQ(download(true), ExchangeOutcome::Finished);
    EXPECT_EQ(Orders(), QStringList{QStringLiteral("C100,9,A,K,60,2,1:30x2")});
}

// An archive once made a folder under the order file's name: the next
// download clears it and imports.
TEST_F(TransferTest, AFolderLeftWhereTheOrderFileGoesDoesNotBlockTheNextDownload)
{
    // A nested folder with a file in it, so that removing a single empty folder would not be
    // enough to clear the way.
    ASSERT_TRUE(QDir().mkpath(OrdersDir() + OrderFile + QStringLiteral("/deeper")));
    WriteFile(OrdersDir() + OrderFile + QStringLiteral("/deeper/left.txt"), "left");
    WriteZip(m_server->localPath(ArchiveRemote),
             {{OrderFile, orderLine("C100", "9", "A", "30,0,0", {"A,2"})}});

    const ExchangeContext context = CurrentExchangeContext();
    TextReport report;
    ftp::FtpClient client;
    DatabaseOrderWriter writer(m_dm);
    OrderDownload download(m_dm, context, report, client, writer);
    download.SetReplaceLocal([](const QString &) { return true; }); // the orders made here
    EXPECT_EQ(download.Run(), ExchangeOutcome::Finished)
        << report.Lines().join(u'\n').toStdString();
    EXPECT_EQ(Orders(), QStringList{QStringLiteral("C100,9,A,K,60,2,1:30x2")});
    // The orders alone would not show it: the folder must have given way to a real file.
    EXPECT_TRUE(QFileInfo(OrdersDir() + OrderFile).isFile());
}

// Takes scheme, year and week, in that order. The week's marker stands twice, in PERIODE and in
// the note, and arg() fills both, so week 1 gets the note 'Week 1'. The dates are the same for
// every week.
const QString WeekInsert =
    QStringLiteral("INSERT INTO T_WEEKS (SKEMA,JAAR,PERIODE,FROMDTE,TODTE,NOTE,POSTDTE,MNTH,YR) "
                   "VALUES (%1,%2,%3,'2026-10-04','2026-10-10','Week %3','2026-09-29',10,2026);");
const QString Week1 = WeekInsert.arg(1).arg(33).arg(1);
const QString Week2 = WeekInsert.arg(1).arg(33).arg(2);
// Four ways of not being a plain insert of a week of this year: another scheme, another year, a
// second statement after the first, and another table. For the third the closing semicolon of
// Week2 is cut off before the rest is added.
const QStringList RefusedLines{
    WeekInsert.arg(2).arg(33).arg(3),
    WeekInsert.arg(1).arg(32).arg(4),
    Week2.left(Week2.size() - 1) + QStringLiteral("; DELETE FROM T_WEEKS"),
    QStringLiteral("INSERT INTO T_USERS (SCHEME,YR,USERID) VALUES (1,33,'X')"),
};

// Finished means that the weeks are replaced, Kept that no line was usable and the old weeks stay,
// and Throws that the database's error leaves Run and the old weeks are back.
enum class ScriptEnd { Finished, Kept, Throws };

struct TimetableCase {
    const char *name;
    QStringList script;
    QStringList weeks; // PERIODE and NOTE of the year's weeks afterwards; none: as before
    // Also says how many entries from the front of RefusedLines the log must quote, so a script
    // has to use that list from its beginning.
    int refusedLines;
    ScriptEnd end;
    QByteArray lineEnd = "\r\n";
    QByteArray start; // bytes before the first line
};

// Blank lines are skipped and do not count as refused. In the second case the repeated Week1 fails
// after two weeks were already inserted, so keeping the old weeks takes undoing work that had
// succeeded.
const TimetableCase TimetableCases[] = {
    {"refused lines and blank lines",
     QStringList{Week1, QString(), QStringLiteral("   \t")} + RefusedLines + QStringList{Week2},
     {QStringLiteral("1,Week 1"), QStringLiteral("2,Week 2")},
     4,
     ScriptEnd::Finished,
     "\r\n",
     {}},
    {"a statement the database refuses",
     {Week1, Week2, Week1},
     {},
     0,
     ScriptEnd::Throws,
     "\r\n",
     {}},
    {"no line accepted", RefusedLines, {}, 4, ScriptEnd::Kept, "\r\n", {}},
    {"an empty script", {}, {}, 0, ScriptEnd::Kept, "\r\n", {}},
    {"CR line ends and a byte-order mark",
     {Week1, Week2},
     {QStringLiteral("1,Week 1"), QStringLiteral("2,Week 2")},
     0,
     ScriptEnd::Finished,
     "\r",
     "\xEF\xBB\xBF"},
};

class TimetableScriptRun : public TransferTest,
                           public ::testing::WithParamInterface<TimetableCase> {};

// Runs one script over existing weeks and checks that the result is either all of the script's
// accepted weeks or exactly the old ones.
TEST_P(TimetableScriptRun, ReplacesTheWeeksOrKeepsThem)
{
    const TimetableCase &c = GetParam();
    // The line end goes between the lines and not after the last, so the script must be read
    // correctly without a closing line end too.
    WriteFile(m_server->localPath(ScriptRemote),
              c.start + c.script.join(QString::fromLatin1(c.lineEnd)).toLatin1());
    // Work of another window, pending in the same transaction, stays either way.
    Exec(QStringLiteral("INSERT INTO T_QH (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,Q,H) "
                        "VALUES (1,33,'A001',1,'O','K',10,10)"));
    const QStringList weeksBefore = Weeks();
    // Without weeks beforehand the cases that keep them would pass even if the step had deleted
    // everything.
    ASSERT_FALSE(weeksBefore.isEmpty()) << "the year needs weeks that a script could lose";

    const ExchangeContext context = CurrentExchangeContext();
    TextReport report;
    ftp::FtpClient client;
    TimetableDownload download(m_dm, context, report, client);
    // The error is not turned into an outcome: the caller of Run has to catch it.
    if (c.end == ScriptEnd::Throws)
        EXPECT_THROW(download.Run(), fbsql::DatabaseError);
    else
        EXPECT_EQ(download.Run(), c.end == ScriptEnd::Finished ? ExchangeOutcome::Finished
                                                               : ExchangeOutcome::NotImported);

    EXPECT_EQ(Weeks(), c.weeks.isEmpty() ? weeksBefore : c.weeks);
    EXPECT_EQ(report.Lines().filter(QStringLiteral("Refused (")).size(), c.refusedLines);
    // Every refused line is quoted in full and once, so the user can see what was left out of the
    // script.
    for (const QString &line : RefusedLines.mid(0, c.refusedLines))
        EXPECT_EQ(report.Lines().filter(line).size(), 1) << line.toStdString();
    // The one empty line is the step's own, after the login.
    EXPECT_EQ(report.Lines().count(QString()), 1);
    // This line also ends a run that kept the weeks, so it does not by itself mean that anything
    // was replaced. Only the thrown error leaves it out.
    EXPECT_EQ(report.Lines().contains(QStringLiteral("Finished . . .")),
              c.end != ScriptEnd::Throws);
    EXPECT_EQ(report.Lines().contains(
                  QStringLiteral("The script holds no accepted line; the weeks are kept")),
              c.end == ScriptEnd::Kept);
    // The row inserted before the download is still there. Undoing a failed script must therefore
    // take back the script's own changes and not roll back the whole transaction, which would lose
    // this row.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_QH")), 1);
}

INSTANTIATE_TEST_SUITE_P(Scripts, TimetableScriptRun, ::testing::ValuesIn(TimetableCases),
                         testcase::CaseName());

} // namespace
