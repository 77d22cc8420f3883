// The scheduled exchange: ovractl's exchange commands, run as a program from
// a program directory of their own, against the same server and database.
#include "exchange_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QStringList out;
    QString err;
};

} // namespace

class OvractlTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                            "OPENTIME,SOD1Q,SOD1H,TOTALQ,TOTALH) "
                            "VALUES (1,33,'A001',50,'O','K','08:00',100,10,1000,10)"));
        dm->CommitAll();
        // The program directory is where ovractl lies: a copy of its own.
        const QString built =
            qEnvironmentVariable("OVRA_TEST_BINARY") + QStringLiteral("/bin/ovractl");
        ASSERT_TRUE(QFile::copy(built, m_appDir.filePath(QStringLiteral("ovractl"))))
            << built.toStdString();
    }

    // Runs ovractl on the test's database, which this process lets go of meanwhile.
    ProgramRun Ovractl(QStringList args)
    {
        m_dm.CloseDatabase();
        args << QStringLiteral("--database") << m_file << QStringLiteral("--settings")
             << install::InstallSettingsPath();
        QProcess process;
        process.start(m_appDir.filePath(QStringLiteral("ovractl")), args);
        ProgramRun run;
        if (process.waitForFinished(120000))
            run.exitCode = process.exitCode();
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(m_dm.OpenDatabase(m_file));
        return run;
    }
};

TEST_F(OvractlTest, ExchangeCommands)
{
    WriteZip(m_server->localPath(QStringLiteral("demo/orders/wo_1_20262027.zip")),
             {{QStringLiteral("wo_1_20262027.txt"),
               "1,33,B011,2,O,K,40,0,0,A,6" + QByteArray(",,12").repeated(15)
                   + ",240,6,07:00,SYSDBA, 4.5E+004\r\n"}});
    struct Case {
        const char *name;
        QStringList args;
        int exitCode;
        QString lastLine;     // of standard output
        QString error;        // standard error holds it
        int ordersAfter;
        QByteArray timetable = {};   // the time table script on the server, when given
    };
    const Case cases[] = {
        {"upload a week", {"upload", "--kind", "daynight", "--week", "50", "--user", "a001"}, 0,
         QStringLiteral("Finished uploading water orders!"), QString(), 1},
        {"a week out of range", {"upload", "--kind", "daynight", "--week", "54"}, 1, QString(),
         QStringLiteral("ovractl: --week takes a week from 1 to 53"), 1},
        {"a year that is none", {"download-orders", "--year", "2026/2028"}, 1, QString(),
         QStringLiteral("ovractl: '2026/2028' is not a water year such as 2013/2014"), 1},
        {"download the orders", {"download-orders"}, 0, QStringLiteral("Finished . . ."),
         QString(), 1},
        {"no time table on the server", {"download-timetable", "--scheme", "1", "--year",
         "2026/2027"}, 1, QStringLiteral("Reason: "), QString(), 1},
        {"a time table without an accepted line", {"download-timetable"}, 1,
         QStringLiteral("Finished . . ."), QString(), 1,
         "INSERT INTO T_WEEKS (SKEMA,JAAR,PERIODE) VALUES (2,33,1)\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.timetable.isEmpty())
            WriteFile(m_server->localPath(QStringLiteral("demo/demo_weektimetable_20262027.sql")),
                      c.timetable);
        const int weeksBefore = Count(QStringLiteral("SELECT COUNT(*) FROM T_WEEKS"));
        const ProgramRun run = Ovractl(c.args);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_WEEKS")), weeksBefore);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        const QStringList lines = run.out.mid(0, run.out.size() - 1);   // after the last "\n"
        if (!c.lastLine.isEmpty())
            EXPECT_TRUE(lines.value(lines.size() - 1).startsWith(c.lastLine))
                << run.out.join(u'\n').toStdString();
        if (!c.error.isEmpty())
            EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
        EXPECT_EQ(OrderCount(), c.ordersAfter);
        // The transfer line is printed once, when it is complete.
        EXPECT_LE(lines.filter(QStringLiteral("Transferring file")).size(), 1);
    }
    // The upload's file lies below ovractl's own directory, as the window's does.
    const QStringList uploaded =
        QDir(OrdersDir()).entryList({QStringLiteral("wco_1_A001_2026_50_*.txt")});
    ASSERT_EQ(uploaded.size(), 1);
    EXPECT_TRUE(
        QFileInfo::exists(m_server->localPath(QStringLiteral("demo/orders/") + uploaded[0])));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE USERID = 'B011'")), 1);
}
