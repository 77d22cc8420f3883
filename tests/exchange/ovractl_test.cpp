// The scheduled exchange: ovractl's exchange commands, run as a program from
// a program directory of their own, against the same server and database.
#include "exchange_fixture.h"

#include "db/history.h"
#include "case_name.h"

#include "core/install_settings.h"
#include "core/program_folders.h"
#include "exchange/exchange_text.h"

#include <QRegularExpression>
#include <QSettings>

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ovra;

using namespace exchangetest;

// Gives each test one committed order, user A001 in week 50 of year 33, which is 2026/2027 in file
// names, and a copy of ovractl in the temporary program directory. A test lays files on the
// server, runs the program through Ovractl() and then looks at its output, the database and the
// folders.
class OvractlTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        // This comes first because it opens the database and loads the scheme that the insert
        // needs. The order has not been uploaded, which the download tests rely on.
        ExchangeTest::SetUp();
        Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                            "OPENTIME,SOD1Q,SOD1H,TOTALQ,TOTALH) "
                            "VALUES (1,33,'A001',50,'O','K','08:00',100,10,1000,10)"));
        // ovractl is another process and would not see a row that is not committed.
        m_dm.CommitAll();
        // The program directory is where ovractl lies: a copy of its own.
        CopyOvractl(m_appDir.path());
    }

    // Runs ovractl on the test's database, which this process lets go of meanwhile.
    ProgramRun Ovractl(const QStringList &args)
    {
        // The open database file is locked, so ovractl could not open it. It is opened again
        // before returning because the tests query it next. EXPECT_TRUE records a failure there,
        // since ASSERT_TRUE cannot stand in a function that returns a value.
        m_dm.CloseDatabase();
        const ProgramRun run = RunOvractl(m_appDir.path(), args, m_file);
        EXPECT_TRUE(m_dm.OpenDatabase(m_file));
        return run;
    }

    // The users of the year's orders, in order.
    QStringList Users()
    {
        // Gives one entry for each order, so a user with two orders is listed twice. Comparing the
        // whole list thus also shows that no other order is left.
        auto q = m_dm.NewQuery();
        q->add(QStringLiteral("SELECT USERID FROM T_ORDERS WHERE SCHEME = 1 AND YR = 33"));
        q->add(QStringLiteral("ORDER BY USERID, WEEKNO"));
        q->open();
        QStringList users;
        for (; !q->eof(); q->next())
            users << q->field(QStringLiteral("USERID")).asString();
        return users;
    }
};

namespace {

// An empty lastLine or error is not checked, but an empty uploaded demands that no upload file was
// written.
struct CommandCase {
    const char *name;
    QStringList args;
    int exitCode;
    QString lastLine;  // of standard output
    QString error;     // standard error holds it
    QStringList users; // whose orders the year holds afterwards
    QString uploaded;  // the name of the file sent, below ovractl's directory and on the server
};

// The user typed in small letters must find A001. Week 54 and a year that skips 2027 are refused
// before they touch the order. The download swaps A001's order for the one of B011 in the file. No
// case puts a time table on the server, so the last one fails for want of it.
const CommandCase CommandCases[] = {
    {"upload a week",
     {"upload", "--kind", "daynight", "--week", "50", "--user", "a001"},
     0,
     QStringLiteral("Finished uploading water orders!"),
     QString(),
     {"A001"},
     QStringLiteral("wco_1_A001_2026_50_*.txt")},
    {"a week out of range",
     {"upload", "--kind", "daynight", "--week", "54"},
     1,
     QString(),
     QStringLiteral("ovractl: --week takes a week from 1 to 53"),
     {"A001"},
     QString()},
    {"a year that is none",
     {"download-orders", "--year", "2026/2028"},
     1,
     QString(),
     QStringLiteral("ovractl: '2026/2028' is not a water year such as 2013/2014"),
     {"A001"},
     QString()},
    {"download the orders",
     {"download-orders", "--replace-local"},
     0,
     QStringLiteral("Finished . . ."),
     QString(),
     {"B011"},
     QString()},
    {"no time table on the server",
     {"download-timetable", "--scheme", "1", "--year", "2026/2027"},
     1,
     QStringLiteral("Reason: "),
     QString(),
     {"A001"},
     QString()},
};

class OvractlCommand : public OvractlTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(OvractlCommand, ExchangesAsTheWindowsDo)
{
    const CommandCase &c = GetParam();
    // The archive is there for every case, though just the order download needs it. Its line fills
    // one slot, rate A of 40 for 6 hours, which makes the 240 and 6 near its end.
    WriteZip(m_server->localPath(QStringLiteral("demo/orders/wo_1_20262027.zip")),
             {{QStringLiteral("wo_1_20262027.txt"), "1,33,B011,2,O,K,40,0,0,A,6"
                                                        + QByteArray(",,12").repeated(15)
                                                        + ",240,6,07:00,SYSDBA, 4.5E+004\r\n"}});
    const ProgramRun run = Ovractl(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    const QStringList lines = run.out.mid(0, run.out.size() - 1); // after the last "\n"
    if (!c.lastLine.isEmpty()) {
        // value() gives an empty text when nothing was printed, so a silent run fails this check
        // instead of reading outside the list.
        EXPECT_TRUE(lines.value(lines.size() - 1).startsWith(c.lastLine))
            << run.out.join(u'\n').toStdString();
    }
    if (!c.error.isEmpty()) {
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
    }
    EXPECT_EQ(Users(), c.users);
    // The transfer line is printed once, when it is complete.
    EXPECT_LE(lines.filter(QStringLiteral("Transferring file")).size(), 1);
    // The upload's file lies below ovractl's own directory, as the window's does.
    const QStringList uploaded = QDir(OrdersDir()).entryList({QStringLiteral("wco_*")});
    // Refused commands and downloads must leave no wco_ file. After an upload the same name has to
    // exist in the local folder and on the server.
    ASSERT_EQ(uploaded.size(), c.uploaded.isEmpty() ? 0 : 1) << uploaded.join(u' ').toStdString();
    for (const QString &file : uploaded) {
        EXPECT_TRUE(QDir::match(c.uploaded, file)) << file.toStdString();
        EXPECT_TRUE(QFileInfo::exists(m_server->localPath(QStringLiteral("demo/orders/") + file)));
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, OvractlCommand, ::testing::ValuesIn(CommandCases),
                         testcase::CaseName());

// A scheduled upload that sent slots without a rate letter says so in its
// exit status, which its help explains.
struct UploadStatusCase {
    const char *name;
    QStringList users; // --user, or none for every user
    int exitCode;
    bool warned;
};

// A line has room for three rates, A to C. A001's slots run at 100, 200, 300 and 400, so 400 gets
// no letter; A002's run at 100, 200, 300 and 100 and need just three. One order like A001's gives
// the whole upload status 3.
const UploadStatusCase UploadStatusCases[] = {
    {"an order with four rates", {"--user", "A001"}, 3, true},
    {"an order with three rates", {"--user", "A002"}, 0, false},
    {"the week of both", {}, 3, true},
};

class OvractlUploadStatus : public OvractlTest,
                            public ::testing::WithParamInterface<UploadStatusCase> {};

TEST_P(OvractlUploadStatus, SaysWhetherSlotsWentWithoutALetter)
{
    const UploadStatusCase &c = GetParam();
    // %2 is the rate of the fourth slot and %3 the volume: (100 + 200 + 300 + 400) * 12 = 12000,
    // or 8400 with 100 as the last rate. Week 9 keeps both orders apart from the one of SetUp in
    // week 50.
    const QString insert =
        QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,OPENTIME,"
                       "SOD1Q,SOD1H,SON1Q,SON1H,MADQ,MADH,MANQ,MANH,TOTALQ,TOTALH) "
                       "VALUES (1,33,'%1',9,'O','K','08:00',100,12,200,12,300,12,%2,12,%3,48)");
    Exec(insert.arg(QStringLiteral("A001")).arg(400).arg(12000));
    Exec(insert.arg(QStringLiteral("A002")).arg(100).arg(8400));
    m_dm.CommitAll();
    const QString warning = QStringLiteral("Warning: A001, 9, Original, Quota: the slots at 400 "
                                           "m3/hour were sent without a rate letter");
    const ProgramRun run =
        Ovractl(QStringList{"upload", "--kind", "daynight", "--week", "9"} + c.users);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    const QStringList lines = run.out.mid(0, run.out.size() - 1);
    // Status 3 does not mean a failed run: the orders were sent, and the output ends as it does
    // with status 0.
    EXPECT_EQ(lines.value(lines.size() - 1), "Finished uploading water orders!");
    // contains() on a list compares whole lines, so the warning must match exactly. The count
    // after it rules out a second one, such as for A002.
    EXPECT_EQ(lines.contains(warning), c.warned) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Warning: ")).size(), c.warned ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, OvractlUploadStatus, ::testing::ValuesIn(UploadStatusCases),
                         testcase::CaseName());

TEST_F(OvractlTest, HelpExplainsTheUploadStatus)
{
    const QString explained =
        QStringLiteral("exit status 3 when it sent slots without a rate letter");
    for (const QStringList &help : {QStringList{"upload", "--help"}, QStringList{"--help"}}) {
        SCOPED_TRACE(help.join(u' ').toStdString());
        const ProgramRun run = Ovractl(help);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out.filter(explained).size(), 1) << run.out.join(u'\n').toStdString();
    }
}

// Every command the program's help lists answers --help with the same usage
// line, and its help explains every option that line shows.
TEST_F(OvractlTest, EveryCommandOfTheHelpExplainsItsOptions)
{
    // The commands come from the program's own help, so a new one is checked by the loop at once,
    // but the list at the end then needs its name too.
    const ProgramRun all = Ovractl({"--help"});
    ASSERT_EQ(all.exitCode, 0);
    static const QRegularExpression optionWord(QStringLiteral("--[a-z-]+"));
    QStringList names;
    for (const QString &line : all.out) {
        // Two to five blanks at the start mark a command's line; six or more mark text that goes
        // on below it and is passed over.
        if (!line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1String("      ")))
            continue;
        const QString usage = line.trimmed();
        names << usage.section(u' ', 0, 0);
        SCOPED_TRACE(names.last().toStdString());
        const ProgramRun one = Ovractl({names.last(), "--help"});
        EXPECT_EQ(one.exitCode, 0);
        ASSERT_FALSE(one.out.isEmpty());
        EXPECT_EQ(one.out.first(), QStringLiteral("Usage: ovractl ") + usage);
        for (const QRegularExpressionMatch &m : optionWord.globalMatch(usage)) {
            // An option counts as explained when a line of the help starts with it after two
            // blanks. The usage line does not, as it starts with "Usage:".
            const QString explained = QStringLiteral("  ") + m.captured();
            EXPECT_TRUE(std::any_of(one.out.begin(), one.out.end(), [&](const QString &l) {
                return l.startsWith(explained);
            })) << m.captured().toStdString();
        }
    }
    // This also fixes the order of the commands, and it fails if a new layout of the help makes
    // the loop skip them.
    EXPECT_EQ(names,
              (QStringList{"create-database", "set-password", "set-secret", "print", "export",
                           "demand", "canal-week", "schedule", "restrict", "lift-restriction",
                           "history", "upload", "download-orders", "download-timetable", "backup",
                           "restore", "upgrade-database", "check-database"}));
}

} // namespace

// A user whose import the database refuses (water used past its column, an
// open time longer than its column) ends that user's import only: the log
// names it, that user keeps the orders from before, the rest is imported and
// kept, and the exit status says so.
TEST_F(OvractlTest, AUserWhoseImportFailsStopsOnlyThatUser)
{
    // Builds one order line whose totals fit its pairs for the rates used below. Sixteen slots of
    // 12 hours are 192 hours, so a rate of 5000000 gives 960000000; one slot of 6 hours at 40
    // gives 240.
    const auto line = [](const char *user, int week, const QByteArray &rate,
                         const QByteArray &pairs, const char *openTime) {
        const bool full = pairs.count(",A,") == 16;
        const QByteArray totals = full ? rate.toLongLong() * 192 == 960000000
                                             ? QByteArray("960000000,192")
                                             : QByteArray("0,192")
                                       : QByteArray::number(rate.toLongLong() * 6) + ",6";
        return QByteArray("1,33,") + user + "," + QByteArray::number(week) + ",O,K," + rate + ",0,0"
               + pairs + "," + totals + "," + openTime + ",SYSDBA, 4.5E+004\r\n";
    };
    const QByteArray fullWeek = QByteArray(",A,12").repeated(16);
    const QByteArray oneSlot = ",A,6" + QByteArray(",,12").repeated(15);
    struct Case {
        const char *name;
        QByteArray file;
        QString logged;
        int ordersAfter;
    };
    // The cases run on one database, so their order matters. Two full weeks make 1920000000, which
    // is below 2147483647, and the third goes past it. A001 then still has its week 50 order and
    // A002 gains week 2, two in all, and the second case starts from there.
    const Case cases[] = {
        // Three weeks of 960 million m3 each: the user's water used does not fit.
        {"water used past its column",
         line("A001", 1, "5000000", fullWeek, "07:00")
             + line("A001", 2, "5000000", fullWeek, "07:00")
             + line("A001", 3, "5000000", fullWeek, "07:00")
             + line("A002", 2, "40", oneSlot, "07:00"),
         QStringLiteral("Import of A001 stopped: arithmetic exception"), 2},
        // A002 keeps the order of the download before; A001 has none any more.
        {"an open time longer than its column", line("A002", 2, "40", oneSlot, "08:00:00"),
         QStringLiteral("Import of A002 stopped: "), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteZip(m_server->localPath(QStringLiteral("demo/orders/wo_1_20262027.zip")),
                 {{QStringLiteral("wo_1_20262027.txt"), c.file}});
        const ProgramRun run = Ovractl({"download-orders", "--replace-local"});
        EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
        EXPECT_EQ(run.out.filter(c.logged).size(), 1) << run.out.join(u'\n').toStdString();
        // The year's water used, refused at once, is worked out user by user
        // after saying so; the lines after that say what is kept.
        const auto lineWith = [&run](const QString &text) {
            // Finds the first line with the text, or -1, so that the order of two messages can be
            // compared.
            for (qsizetype i = 0; i < run.out.size(); ++i)
                if (run.out[i].contains(text))
                    return int(i);
            return -1;
        };
        const int again = lineWith(QStringLiteral("importing the users again one by one"));
        // Two orders left marks the first case, where the sum fails for all users together and
        // each is then imported alone. A time with seconds is already refused by OrderFromLine, so
        // the second case announces no new pass.
        EXPECT_EQ(again >= 0, c.ordersAfter == 2) << run.out.join(u'\n').toStdString();
        if (again >= 0) {
            EXPECT_GT(lineWith(c.logged), again);
        }
        EXPECT_TRUE(run.err.contains(QStringLiteral("the import stopped early")))
            << run.err.toStdString();
        EXPECT_EQ(OrderCount(), c.ordersAfter);
    }
}

// A scheduled download never replaces orders that were not uploaded unless
// it is told to.
TEST_F(OvractlTest, ADownloadKeepsOrdersNotUploadedWithoutReplaceLocal)
{
    WriteZip(m_server->localPath(QStringLiteral("demo/orders/wo_1_20262027.zip")),
             {{QStringLiteral("wo_1_20262027.txt"), "1,33,A001,2,O,K,40,0,0,A,6"
                                                        + QByteArray(",,12").repeated(15)
                                                        + ",240,6,07:00,SYSDBA, 4.5E+004\r\n"}});
    ASSERT_EQ(OrderCount(), 1);
    const ProgramRun kept = Ovractl({"download-orders"});
    // Status 1 with the week and its count printed tells the reader of a scheduled run's log what
    // was at stake, and standard error names the option that goes ahead.
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_TRUE(kept.out.contains(QStringLiteral("The download replaces 1 local order(s) that "
                                                 "were changed since they were last uploaded "
                                                 "(week 50: 1)")))
        << kept.out.join(u'\n').toStdString();
    EXPECT_TRUE(kept.err.contains(QStringLiteral("--replace-local replaces them")))
        << kept.err.toStdString();
    // Week 2 is in the file and not in the database, so 0 here means nothing was imported, and 1
    // below that the option let the same file in.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE WEEKNO = 2")), 0);

    const ProgramRun replaced = Ovractl({"download-orders", "--replace-local"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE WEEKNO = 2")), 1);
}

// A download says in the history, for each user it changed, how many of the
// user's orders went and came and from which file; its orders say nothing.
TEST_F(OvractlTest, ADownloadIsOneHistoryEntryPerUserItChanged)
{
    const QByteArray rest = ",A,6" + QByteArray(",,12").repeated(15)
                            + ",240,6,07:00,SYSDBA, 4.5E+004\r\n";
    WriteZip(m_server->localPath(QStringLiteral("demo/orders/wo_1_20262027.zip")),
             {{QStringLiteral("wo_1_20262027.txt"), "1,33,A001,2,O,K,40,0,0" + rest
                                                        + "1,33,A001,3,O,K,40,0,0" + rest
                                                        + "1,33,A002,2,O,K,40,0,0" + rest}});
    // Leaves out action M, which marks the download's own entry, and so counts the entries about
    // single orders. The count is compared with the one before the run, since SetUp's insert may
    // have left entries.
    const auto orderEntries = [this] {
        return Count(QStringLiteral("SELECT COUNT(*) FROM T_HISTORY WHERE TABLENAME = 'T_ORDERS' "
                                    "AND ACTION <> 'M'"));
    };
    const int before = orderEntries();
    ASSERT_EQ(OrderCount(), 1);
    const ProgramRun run = Ovractl({"download-orders", "--replace-local"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(orderEntries(), before);

    HistoryFilter filter;
    filter.scheme = 1;
    filter.yr = 33;
    filter.table = QStringLiteral("T_ORDERS");
    QStringList downloads;
    for (const HistoryEntry &e : ReadHistory(m_dm.IBDatabase1, m_dm.IBTransaction1, filter)) {
        if (e.action != QLatin1String("M"))
            continue;
        EXPECT_EQ(e.place, QStringLiteral("ovractl download-orders"));
        const QString what = HistoryWhat(e, false);
        EXPECT_TRUE(what.startsWith(QStringLiteral("order download wo_1_20262027.txt of ")))
            << what.toStdString();
        // Keeps the user and the counts, as in "A001: deleted 1, imported 2": the week 50 order
        // went, weeks 2 and 3 came. Prepending turns the list round, because the history gives the
        // latest entry first.
        downloads.prepend(e.userId + what.mid(what.indexOf(QStringLiteral(": "))));
    }
    EXPECT_EQ(downloads, (QStringList{QStringLiteral("A001: deleted 1, imported 2"),
                                      QStringLiteral("A002: deleted 0, imported 1")}));
}

// An order archive past the limit is refused before a byte of it comes: the
// disk is not filled and the year's orders stay.
TEST_F(OvractlTest, AnArchivePastTheLimitIsRefusedBeforeItComes)
{
    QFile huge(m_server->localPath(QStringLiteral("demo/orders/wo_1_20262027.zip")));
    QDir().mkpath(QFileInfo(huge).absolutePath());
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over is the smallest size that must be refused. The content is no ZIP archive, but
    // the size stops the run before that matters.
    ASSERT_TRUE(huge.resize(MaxOrderArchiveBytes + 1)); // sparse: no room taken
    huge.close();
    const ProgramRun run = Ovractl({"download-orders"});
    // Status 1 alone would prove little: without --replace-local the order not uploaded stops a
    // download with 1 as well. The reason printed tells the two apart.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Reason: The file on the server is %1 bytes, "
                                                "more than the limit of %2 bytes")
                                     .arg(MaxOrderArchiveBytes + 1)
                                     .arg(MaxOrderArchiveBytes)))
        << run.out.join(u'\n').toStdString();
    EXPECT_EQ(Users(), QStringList{QStringLiteral("A001")});
    EXPECT_TRUE(QDir(OrdersDir()).entryList(QDir::Files).isEmpty());
}

// --settings names the installation file every command reads and writes.
TEST_F(OvractlTest, SettingsOptionIsHonoured)
{
    const QString other = m_appDir.filePath(QStringLiteral("office.ini"));
    // This file holds the login that the fixture wrote. Comparing its bytes before and after shows
    // a secret that went to the usual file in spite of the option.
    const auto besideProgram = [this] {
        QFile ini(m_appDir.filePath(QStringLiteral("ovraclient.ini")));
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    };
    const QByteArray before = besideProgram();
    // RunOvractl does not fit here: it adds a --settings of its own and passes the program no
    // input.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVRA_NO_KEYCHAIN"), QStringLiteral("1"));
    // With this variable gone from the environment, the option alone can be what leads ovractl to
    // the file.
    env.remove(QStringLiteral("OVRA_SETTINGS"));
    process.setProcessEnvironment(env);
    process.start(m_appDir.filePath(QStringLiteral("ovractl")),
                  {QStringLiteral("set-secret"), QStringLiteral("ftp"),
                   QStringLiteral("--settings"), other});
    ASSERT_TRUE(process.waitForStarted());
    process.write("Secret-Of-The-Office\n");
    // The program now meets the end of its input if it reads on, instead of waiting until the
    // timeout.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile written(other);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("[ftp]"));
    EXPECT_EQ(besideProgram(), before);
}

// The settings template that every new user copies never gets a password.
TEST_F(OvractlTest, SetSecretNeverWritesIntoTheSharedTemplate)
{
    // The program names this path, which does not come from the test's own directory. Its state is
    // therefore recorded first, to compare with and to restore if need be.
    const QString shared = folders::InstalledSettingsTemplate();
    QFile before(shared);
    const bool existed = before.exists();
    const QByteArray content = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVRA_NO_KEYCHAIN"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(m_appDir.filePath(QStringLiteral("ovractl")),
                  {QStringLiteral("set-secret"), QStringLiteral("ftp"),
                   QStringLiteral("--settings"), shared});
    ASSERT_TRUE(process.waitForStarted());
    process.write("Secret-Of-The-Office\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(process.readAllStandardError())
                    .contains(QStringLiteral("is the settings template that every new user")));
    QFile after(shared);
    EXPECT_EQ(after.exists(), existed);
    // A template that was not there has no content to compare. If the run made one after all, it
    // is removed so that it does not affect later tests.
    if (!existed) {
        QFile::remove(shared);
        return;
    }
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), content);
}

// A password prompt's answer is replaced only by who knows the current one.
TEST_F(OvractlTest, SetPasswordAsksForTheCurrentAnswerFirst)
{
    const QString ini = m_appDir.filePath(QStringLiteral("answers.ini"));
    struct Case {
        const char *name;
        QByteArray input;
        int exitCode;
        QString admin; // the answer the prompt takes afterwards
    };
    // The cases share one settings file, so the one that changes the answer comes last. The two
    // refused ones must leave the answer that holds before anything is stored.
    const Case cases[] = {
        {"a wrong current answer", "Wrong@01\nNew@Answer2\n", 1, QStringLiteral("Admin@01")},
        {"no current answer", "", 1, QStringLiteral("Admin@01")},
        {"the current answer", "Admin@01\nNew@Answer2\n", 0, QStringLiteral("New@Answer2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.start(m_appDir.filePath(QStringLiteral("ovractl")),
                      {QStringLiteral("set-password"), QStringLiteral("admin"),
                       QStringLiteral("--settings"), ini});
        ASSERT_TRUE(process.waitForStarted());
        // The first line answers for the current password and the second is the new one. With
        // empty input the program finds the end at once and must refuse.
        process.write(c.input);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), c.exitCode) << process.readAllStandardError().toStdString();
        // CheckPassword works on the settings in force in this process, and SetUp pointed those at
        // another file, so they are switched to the one ovractl was given.
        install::SetInstallSettingsPath(ini);
        EXPECT_TRUE(install::CheckPassword(install::PasswordKind::Admin, c.admin));
        install::SetInstallSettingsPath(QString());
    }
}
