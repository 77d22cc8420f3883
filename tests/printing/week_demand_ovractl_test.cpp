// ovractl demand run as a program on a copy of the demo database (water year
// 2026/2027, week 1 from Sunday 4 October 2026): the CSV read back as a
// spreadsheet would, the PDF read back with pdftotext, the table on standard
// output, and arguments it refuses without writing a file.
#include "db_fixture.h"
#include "pdf_support.h"
#include "programs.h"

#include "db/week_demand.h"
#include "order_rules/DayNightOrder.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace ovra;

namespace {

class OvractlDemand : public testdb::DemoDbTest {
protected:
    void SetUp() override
    {
        DemoDbTest::SetUp();
        // Flows in m3/h with their hours for the first Sunday's day and night and the last
        // Sunday's night: 150 * 12 = 1800, 100 * 12 = 1200 and 80 * 6 = 480 m3.
        Exec("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, SOD1Q,"
             " SOD1H, SON1Q, SON1H, SON2Q, SON2H) VALUES (1, 33, 'A001', 7, 'O', 'K', 150, 12,"
             " 100, 12, 80, 6)");
        Exec("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, SOD1Q,"
             " SOD1H, MADQ, MADH) VALUES (1, 33, 'C100', 7, 'A', 'F', 40, 12, 25, 8)");
        // A cancellation carries a negative flow: -100 for 6 hours takes 600 m3 off that Sunday
        // night's 1200 and brings its flow to 0.
        Exec("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, SON1Q,"
             " SON1H) VALUES (1, 33, 'A001', 7, 'K', 'K', -100, 6)");
        m_expected = ReadWeekDemand(m_dm, testdb::DemoScheme, testdb::DemoYear, 7);
        // The program reads through a connection of its own, so it sees the new orders only once
        // they are committed.
        m_dm.CommitAll();
        m_dm.CloseDatabase();
    }

    // Each run gets the copied database and a settings file path in the temporary folder, so the
    // user's own settings are not the ones named.
    testprog::Run Demand(const QStringList &args)
    {
        return testprog::Ovractl(QStringList{"demand"} + args
                                 + QStringList{"--database", m_file, "--settings",
                                               m_out.filePath("ovraclient.ini")});
    }

    QTemporaryDir m_out;
    WeekDemand m_expected;
};

TEST_F(OvractlDemand, CsvHasOneRowPerHalfDayWithTheTotalVolumeLast)
{
    const QString file = m_out.filePath("week7.csv");
    const testprog::Run run = Demand({"7", "--csv", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The UTF-8 byte order mark tells a spreadsheet the encoding; its three bytes are cut off
    // before decoding.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // takeLast also removes the empty piece after the final CR LF, which leaves the titles and 16
    // half-days, 17 lines.
    ASSERT_EQ(lines.takeLast(), QString()); // the last line ends in CR LF too
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines[0].split(','), WeekDemandColumnTitles());
    EXPECT_EQ(lines[0].split(',').last(), "Total (m3)");
    // The week runs from Sunday to the next Sunday, 8 dates with two halves each, so k / 2 finds
    // the date: k = 5, Tuesday's night, gives dates[2].
    const QStringList dates{"2026-11-15", "2026-11-16", "2026-11-17", "2026-11-18",
                            "2026-11-19", "2026-11-20", "2026-11-21", "2026-11-22"};
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k + 1);
        const QStringList cells = lines[k + 1].split(',');
        ASSERT_EQ(cells.size(), 10);
        EXPECT_EQ(cells[0], HalfDayTitles(false)[k]);
        EXPECT_EQ(cells[1], dates[k / 2]);
        const HalfDayDemand &h = m_expected.HalfDays[size_t(k)];
        // Cells 2 to 4 are flows with their sum in 5; cells 6 to 8 are volumes with their sum in
        // 9.
        EXPECT_EQ(cells[5].toLongLong(), h.FlowTotal);
        EXPECT_EQ(cells[9].toLongLong(), h.VolumeTotal);
    }
    // Worked out by hand: Sunday's day half 150 + 40 m3/h, 1800 + 480 m3; its
    // night half 100 m3/h less the cancelled 100, 1200 - 600 m3.
    EXPECT_EQ(lines[1], "Sun D,2026-11-15,150,0,40,190,1800,0,480,2280");
    EXPECT_EQ(lines[2], "Sun N,2026-11-15,0,0,0,0,600,0,0,600");
    // The order of 25 m3/h for 8 hours on Monday: 200 m3.
    EXPECT_EQ(lines[3], "Mon D,2026-11-16,0,0,25,25,0,0,200,200");
    EXPECT_EQ(lines[16], "Sun N,2026-11-22,80,0,0,80,480,0,0,480");
}

TEST_F(OvractlDemand, PdfAndStandardOutputShowTheSameFigures)
{
    const QString pdf = m_out.filePath("week7.pdf");
    testprog::Run run = Demand({"7", "--pdf", pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    testpdf::Keep(pdf);
    const QString text = testpdf::PdfText(pdf);
    EXPECT_EQ(testpdf::Pages(text).size(), 1);
    for (const char *expected : {"Week demand", "Demo irrigation scheme: 2026/2027",
                                 "Week 7: 15/11/2026 to 22/11/2026", "Half-day", "(m3/h)"}) {
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
    }
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("Sun D\\s+15/11/2026\\s+150\\s+0\\s+40\\s+190\\s+1800\\s+0\\s+480"
                       "\\s+2280"))))
        << text.toStdString();
    // The week's row has volumes and no flows: 1800 + 600 + 480 = 2880 and 480 + 200 = 680,
    // together 3560.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Week\\s+2880\\s+0\\s+680"
                                                                "\\s+3560"))));

    run = Demand({"7"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // Heading, column titles, 16 half-days and the week's totals; empty lines are already dropped.
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[0], "Week demand: Demo irrigation scheme: 2026/2027, week 7");
    EXPECT_EQ(lines[2].simplified(), "Sun D 2026-11-15 150 0 40 190 1800 0 480 2280");
    EXPECT_EQ(lines[18].simplified(), "Week 2880 0 680 3560");
}

// A new PDF gets the rights any new file of the clerk gets: those the umask
// leaves, read from the process without changing it.
TEST_F(OvractlDemand, ANewPdfGetsTheRightsTheUmaskLeaves)
{
    const QString pdf = m_out.filePath("rights.pdf");
    // The umask belongs to the whole process and is inherited by the program it starts.
    const mode_t before = umask(027);
    const testprog::Run run = Demand({"7", "--pdf", pdf});
    // Put back before the first ASSERT, which leaves the function on failure and would pass the
    // changed mask on to later tests.
    umask(before);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Qt reports the current user's rights beside the owner's; they are masked out to leave those
    // of owner, group and others.
    const QFileDevice::Permissions rights = QFile::permissions(pdf)
                                            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser
                                                | QFileDevice::ExeUser);
    // 666 less 027 is 640: the owner reads and writes, the group reads, others get nothing.
    EXPECT_EQ(rights, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

TEST_F(OvractlDemand, RefusesBadArgumentsWithOneLineAndNoFile)
{
    struct Case {
        QStringList args;
        QString error;
    };
    const QString csv = m_out.filePath("refused.csv");
    const QString pdf = m_out.filePath("refused.pdf");
    const Case cases[] = {
        {{}, "ovractl: demand takes a WEEK from 1 to 53\n"},
        {{"54", "--csv", csv}, "ovractl: '54' is not a week from 1 to 53\n"},
        {{"x", "--csv", csv}, "ovractl: 'x' is not a week from 1 to 53\n"},
        {{"7", "8", "--csv", csv}, "ovractl: unexpected argument '8'\n"},
        {{"7", "--csv", csv, "--pdf", pdf}, "ovractl: demand writes --csv or --pdf, not both\n"},
        {{"7", "--csv", m_out.filePath("no/such/folder.csv")}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const testprog::Run run = Demand(c.args);
        EXPECT_EQ(run.exitCode, 1);
        // An empty error means the wording is not compared; exit code, single line and absent
        // files are still checked.
        if (!c.error.isEmpty()) {
            EXPECT_EQ(run.err, c.error);
        }
        EXPECT_EQ(run.err.count('\n'), 1);
        EXPECT_FALSE(QFile::exists(csv));
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

} // namespace
