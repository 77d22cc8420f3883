// ovractl canal-week, schedule, restrict and lift-restriction run as programs
// on a copy of the demo database (week 3 from Sunday 18 October 2026, the
// scheme opening at 08:00): the bailiffs' example, both restriction examples
// round-tripped byte for byte, the printed schedule, and refused arguments.
#include "db_fixture.h"
#include "pdf_support.h"
#include "programs.h"

#include "db/canals.h"
#include "order_rules/DayNightOrder.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace ovra;

namespace {

// Each test stores its orders through the fixture's own connection, calls Close() and only then
// runs ovractl on the file. Results are read back from the command's output, its CSV or PDF, or a
// dump of the tables.
class OvractlCanals : public testdb::DemoDbTest {
protected:
    void SetUp() override
    {
        DemoDbTest::SetUp();
        // The capacity of 300 m3/h is the figure the tests measure against: 130 stays below it,
        // 450 has to be cut.
        CanalsTable(m_dm).Write({testdb::DemoScheme, "C1", "Main canal", 300, {}, {}}, wmInsert);
        // The route runs A002, A001, A003, which is deliberately not the order of the ids, so a
        // listing sorted by user would be noticed. The areas are 10 for A001, 20 for A002 and 30
        // for A003.
        Exec("UPDATE T_USERS SET CANAL = 'C1', TURNOUT = 'T-' || USERID, "
             "ROUTEPOS = IIF(USERID = 'A002', 1, IIF(USERID = 'A001', 2, 3)), "
             "AREA = IIF(USERID = 'A001', 10, IIF(USERID = 'A002', 20, 30)) "
             "WHERE USERID IN ('A001', 'A002', 'A003')");
    }

    // An Original Quota order of week 3, rate q[k] for 12 hours in slot k + 1.
    void Store(const char *user, const QList<int> &q)
    {
        // Columns and values grow side by side and must stay in step. Sixteen slots at 80 give a
        // volume of 16 * 80 * 12 = 15360 and 192 hours; slots with rate 0 count their 12 hours
        // too.
        QStringList cols{"SCHEME", "YR", "USERID", "WEEKNO", "ORDERTYPE", "WATERTYPE"};
        QStringList vals{"1", "33", QStringLiteral("'%1'").arg(user), "3", "'O'", "'K'"};
        qint64 volume = 0;
        for (int k = 0; k < q.size(); ++k) {
            cols << QString(SlotColumnNames[size_t(k)].Q) << QString(SlotColumnNames[size_t(k)].H);
            vals << QString::number(q[k]) << "12";
            volume += qint64(q[k]) * 12;
        }
        cols << "TOTALQ"
             << "TOTALH";
        vals << QString::number(volume) << QString::number(12 * q.size());
        Exec("INSERT INTO T_ORDERS (" + cols.join(',') + ") VALUES (" + vals.join(',') + ")");
    }

    // Commits before closing, since ovractl is a separate process and can see only committed rows.
    void Close()
    {
        m_dm.CommitAll();
        m_dm.CloseDatabase();
    }

    // The settings file is placed in the test's temporary folder, so a run neither reads nor
    // changes the settings of the person running the tests.
    testprog::Run Ovractl(const QStringList &args)
    {
        return testprog::Ovractl(args
                                 + QStringList{"--database", m_file, "--settings",
                                               m_out.filePath("ovraclient.ini")});
    }

    // Cuts out the dump's text after the first T_ORDERS, up to the next one if there is one. The
    // tests compare two such texts, so a change in any dumped value of an order shows.
    QString Orders()
    {
        return testprog::TableDump(m_file).section(QStringLiteral("T_ORDERS"), 1, 1);
    }

    QTemporaryDir m_out;
};

// Each pair gives the last slot of a run and its rate, so the slots must rise. {2, 0}, {6, 50},
// {16, 0} means nothing in slots 1 and 2, 50 in slots 3 to 6 and nothing in 7 to 16. A slot
// already passed adds nothing.
QList<int> Runs(std::initializer_list<std::pair<int, int>> runs)
{
    QList<int> q;
    for (auto [to, rate] : runs)
        while (q.size() < to)
            q << rate;
    return q;
}

} // namespace

TEST_F(OvractlCanals, TheScheduleOfTheBailiffsExample)
{
    Store("A001", Runs({{2, 0}, {6, 50}, {16, 0}}));
    Store("A002", Runs({{16, 80}}));
    Close();
    const QString csv = m_out.filePath("gates.csv");
    const testprog::Run run = Ovractl({"schedule", "--week", "3", "--csv", csv});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QStringList> rows = testprog::ReadCsvWithPython(csv);
    // The titles and three changes. A steady rate gives no further row, so A002's sixteen equal
    // slots show only as the opening on Sunday.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], GateScheduleTitles());
    // The last three columns are the old rate, the new rate and the canal's flow after the change.
    // The flow goes to 80, then 80 + 50 = 130, then back to 80 when A001 closes in slot 7,
    // Wednesday by day.
    EXPECT_EQ(rows[1], (QStringList{"C1", "2026-10-18", "08:00", "Sun D", "T-A002", "A002",
                                    "Nkosi Farming Trust", "0", "80", "80"}));
    EXPECT_EQ(rows[2], (QStringList{"C1", "2026-10-19", "08:00", "Mon D", "T-A001", "A001",
                                    "J. van der Merwe", "0", "50", "130"}));
    EXPECT_EQ(rows[3], (QStringList{"C1", "2026-10-21", "08:00", "Wed D", "T-A001", "A001",
                                    "J. van der Merwe", "50", "0", "80"}));

    const testprog::Run week = Ovractl({"canal-week", "--week", "3"});
    ASSERT_EQ(week.exitCode, 0) << week.err.toStdString();
    EXPECT_TRUE(week.out.contains(
        QRegularExpression(QStringLiteral("C1 +Main canal +80 +80 +130 +130 +130 +130 +80 +80"))))
        << week.out.toStdString();
    EXPECT_TRUE(week.out.contains("No canal is over its capacity.")) << week.out.toStdString();

    const QString pdf = m_out.filePath("gates.pdf");
    ASSERT_EQ(Ovractl({"schedule", "--week", "3", "--canal", "C1", "--pdf", pdf}).exitCode, 0);
    testpdf::Keep(pdf);
    const QString text = testpdf::PdfText(pdf);
    for (const char *expected : {"Gate changes", "Canal C1 Main canal, capacity 300 m3/h",
                                 "Week 3: 18/10/2026 to 25/10/2026", "Nkosi Farming Trust"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
}

TEST_F(OvractlCanals, BothRestrictionsRoundTripEveryOrder)
{
    // Slots 3 and 4 ask for 200 + 150 + 100 = 450 against a capacity of 300. The other slots stay
    // at 30 or below, so only Monday needs a cut.
    Store("A001", Runs({{2, 0}, {4, 200}, {16, 10}}));
    Store("A002", Runs({{2, 0}, {4, 150}, {16, 10}}));
    Store("A003", Runs({{2, 0}, {4, 100}, {16, 10}}));
    Close();
    const QString before = Orders();
    struct Case {
        const char *method;
        QString rates;
    };
    // In route order: A002, A001, A003.
    for (const Case &c : {Case{"prorata", "100 133 66"}, Case{"area", "133 66 100"}}) {
        SCOPED_TRACE(c.method);
        const testprog::Run cut = Ovractl({"restrict", "--week", "3", "--canal", "C1", "--slots",
                                           "3-4", "--method", c.method});
        ASSERT_EQ(cut.exitCode, 0) << cut.err.toStdString();
        EXPECT_TRUE(cut.out.contains("cut in Mon D, Mon N")) << cut.out.toStdString();
        const QString csv = m_out.filePath("week.csv");
        ASSERT_EQ(Ovractl({"schedule", "--week", "3", "--csv", csv}).exitCode, 0);
        QStringList to; // the rates each turnout opens to on Monday
        for (const QStringList &row : testprog::ReadCsvWithPython(csv))
            if (row.value(3) == "Mon D")
                to << row.value(8);
        // The rates are joined in the order of the rows, so this checks the route order along with
        // the figures.
        EXPECT_EQ(to.join(' '), c.rates);
        // Lifting inside the loop lets the second method start from the original orders, not from
        // rates already cut.
        const testprog::Run lift = Ovractl({"lift-restriction", "--week", "3", "--canal", "C1"});
        ASSERT_EQ(lift.exitCode, 0) << lift.err.toStdString();
        EXPECT_EQ(Orders(), before);
    }
    // With nothing left to lift the command says so and still succeeds; it is not treated as an
    // error.
    const testprog::Run none = Ovractl({"lift-restriction", "--week", "3", "--canal", "C1"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.contains("has no restriction in force")) << none.out.toStdString();
}

TEST_F(OvractlCanals, RefusedArgumentsChangeNothing)
{
    // 400 is above the capacity of 300 in every slot, so a restriction that got past the argument
    // checks would have something to cut and would show in the orders.
    Store("A001", Runs({{16, 400}}));
    Close();
    const QString before = Orders();
    struct Case {
        QStringList args;
        const char *error;
    };
    // The expected errors are parts of the message. Most rows are complete commands with one bad
    // value, so the refusal can be traced to that value.
    const Case cases[] = {
        {{"restrict", "--week", "3", "--canal", "C1", "--slots", "9-3", "--method", "area"},
         "--slots wants FROM-TO"},
        {{"restrict", "--week", "3", "--canal", "C1", "--slots", "1-16", "--method", "shares"},
         "--method is prorata or area, not 'shares'"},
        {{"restrict", "--week", "3", "--canal", "C1", "--slots", "1-16", "--method", "area",
          "--capacity", "-1"},
         "--capacity wants whole m3/h"},
        {{"restrict", "--week", "3", "--canal", "NONE", "--slots", "1-16", "--method", "area"},
         "has no canal NONE"},
        {{"canal-week", "--week", "60"}, "--week takes a week from 1 to 53"},
        {{"schedule", "--week", "3", "--canal", "X9"}, "has no canal X9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const testprog::Run run = Ovractl(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.error))) << run.err.toStdString();
    }
    // Compared once after all the runs, as not one of them may have written to the orders.
    EXPECT_EQ(Orders(), before);
}
