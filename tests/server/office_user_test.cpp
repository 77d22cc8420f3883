// The desktops of an office log in through the server as the office user with
// the role ADMIN, never as SYSDBA: every window opens with its lists filled
// and no refusal, and every ovractl command does an office's work or, for
// the server's own work, says that it needs the server's administrator.
#include "server_fixture.h"

#include "db_fixture.h"
#include "every_window.h"
#include "modal.h"

#include "core/State.h"
#include "db/lookups.h"
#include "db/users_table.h"
#include "orders/_capt_ordersf.h"
#include "orders/_capt_qhf.h"
#include "orders/_t_ordersf.h"
#include "orders/_t_qhf.h"
#include "ui/ui_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QToolButton>
#include <QTemporaryDir>

#include <map>

using namespace ovra;
using namespace servertest;

namespace {

class OfficeUserTest : public ServerExchangeTest {
protected:
    fbsql::Database::Params DesktopParams() const override { return OfficeParams(); }

    void SetUp() override
    {
        ServerExchangeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(OfficeParams().password.isEmpty());
        // An order of week 5 and a flow rate order, to show, print and upload.
        Exec(m_dm, QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,"
                                  "WATERTYPE,OPENTIME,SOD1Q,SOD1H,TOTALQ,TOTALH,NOTE) VALUES "
                                  "(1,33,'A001',5,'O','K','08:00',100,10,1000,10,'office')"));
        Exec(m_dm, QStringLiteral("INSERT INTO T_QH (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,"
                                  "WATERTYPE,Q,H) VALUES (1,33,'A002',5,'O','K',20,24)"));
        m_dm.CommitAll();
    }
};

// The procedures that only the history's triggers and the import's own
// entry call, through grants of their own: the role never runs them.
const QSet<QString> HistoryInternals{
    QStringLiteral("HISTORY_ADD"),          QStringLiteral("T_ORDERS_HISTORY_ROW"),
    QStringLiteral("T_QH_HISTORY_ROW"),     QStringLiteral("T_USERS_HISTORY_ROW"),
    QStringLiteral("T_SCHEME_HISTORY_ROW"), QStringLiteral("T_WEEKS_HISTORY_ROW"),
};

} // namespace

// Every function and procedure the desktops call is granted to their role.
TEST_F(OfficeUserTest, TheRoleRunsEveryFunctionAndProcedureOfTheSchema)
{
    auto q = m_dm.NewQuery();
    q->add(QStringLiteral("SELECT TRIM(RDB$FUNCTION_NAME), 15 FROM RDB$FUNCTIONS WHERE "
                          "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 UNION ALL "
                          "SELECT TRIM(RDB$PROCEDURE_NAME), 5 FROM RDB$PROCEDURES WHERE "
                          "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q->open();
    ASSERT_GT(q->rowCount(), 10);
    auto granted = m_dm.NewQuery();
    granted->add(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = "
                                "'ADMIN' AND RDB$USER_TYPE = 13 AND RDB$PRIVILEGE = 'X' AND "
                                "RDB$RELATION_NAME = :NAME AND RDB$OBJECT_TYPE = :KIND"));
    for (int row = 0; row < q->rowCount(); ++row) {
        const QString name = q->value(row, 0).asString();
        if (HistoryInternals.contains(name)
            || (name.startsWith(QLatin1String("T_"))
                && name.endsWith(QLatin1String("_HISTORY_ROW"))))
            continue;
        SCOPED_TRACE(name.toStdString());
        granted->setText(QStringLiteral("NAME"), name);
        granted->setInt(QStringLiteral("KIND"), q->value(row, 1).asInt());
        granted->open();
        EXPECT_EQ(granted->value(0, 0).asInt(), 1);
        granted->close();
    }
    // And the office user runs them: the selection boxes' lists.
    EXPECT_TRUE(UsersTable(m_dm).Items(1, 33, 1).contains(QStringLiteral("A001")));
    EXPECT_TRUE(LookupsTable(m_dm).StrItems(1, QStringLiteral("ORDERTYPES")).contains(u','));
    EXPECT_TRUE(LookupsTable(m_dm).StrItems(0, QStringLiteral("WATERTYPES")).contains(u','));
    EXPECT_TRUE(
        LookupsTable(m_dm).Items(0, QStringLiteral("MONTHS"), QStringLiteral("ID")).contains(u','));
}

// The entry dialog that a window's Insert opens: its boxes hold the year's
// users, the order types and the water types.
template <typename Window, typename Entry>
void ExpectFilledEntry(const char *name)
{
    SCOPED_TRACE(name);
    Window w;
    w.show();
    QApplication::processEvents();
    EXPECT_GT(w.USERIDBox->count(), 1);
    EXPECT_GT(w.ORDERTYPEBox->count(), 1);
    bool shown = false;
    testui::WhenModal<Entry>([&](Entry *d) {
        shown = true;
        EXPECT_GT(d->USERIDBox->count(), 1);
        EXPECT_GT(d->ORDERTYPEBox->count(), 1);
        EXPECT_GT(d->WaterTypeBox->count(), 1);
        d->CancelBtn->click();
    });
    w.InsertBtn->click();
    EXPECT_TRUE(shown);
    w.close();
}

// Each window as its menu opens it, the main window last as a desktop starts
// it: no refusal, and the users, order types and water types in the boxes.
TEST_F(OfficeUserTest, EveryWindowOpensWithItsListsAndNoRefusal)
{
    ASSERT_TRUE(m_dm.LoadScheme(testdb::DemoScheme));
    RecordingMessages messages;
    const auto expectNoMessage = [&] {
        EXPECT_TRUE(messages.texts().isEmpty())
            << messages.texts().join(u'|').toStdString() << " "
            << (messages.entries().empty() ? std::string()
                                           : messages.entries().front().details.toStdString());
        messages.clear();
    };
    ExpectFilledEntry<Tt_ordersf, Tcapt_ordersf>("day and night orders");
    expectNoMessage();
    ExpectFilledEntry<Tt_qhf, Tcapt_qhf>("flow rate orders");
    expectNoMessage();

    QTemporaryDir programDir;
    testui::EveryWindow windows;
    for (const testui::WindowCase &c : windows.cases()) {
        SCOPED_TRACE(c.name);
        if (c.name == std::string("main window"))
            PrepareMainWindow(programDir.path());
        std::unique_ptr<QWidget> w = c.open();
        w->show();
        QApplication::processEvents();
        expectNoMessage();
        w->close();
    }
}

// Every command of ovractl, as a desktop's scheduled task runs it with the
// office user's settings.
TEST_F(OfficeUserTest, EveryOvractlCommandWorksOrNamesTheAdministrator)
{
    PutOrderFile("1,33,B011,2,O,K,40,0,0,A,6" + QByteArray(",,12").repeated(15)
                 + ",240,6,07:00,SYSDBA, 4.5E+004\r\n");
    {
        QFile timetable(m_ftp.localPath(QStringLiteral("demo/demo_weektimetable_20262027.sql")));
        ASSERT_TRUE(timetable.open(QIODevice::WriteOnly));
        ASSERT_GT(timetable.write("INSERT INTO T_WEEKS (SKEMA,JAAR,PERIODE,FROMDTE,TODTE,NOTE,"
                                  "POSTDTE,MNTH,YR) VALUES (1,33,1,'2026-10-04','2026-10-10',"
                                  "'Week 1','2026-09-29',10,2026);\r\n"),
                  0);
    }
    const QString out = m_appDir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const auto file = [&](const char *name) { return QDir(out).filePath(QLatin1String(name)); };
    const QStringList year{QStringLiteral("--scheme"), QStringLiteral("1"),
                           QStringLiteral("--year"), QStringLiteral("2026/2027")};
    const QString administrator = QStringLiteral("is the server administrator's work, and the "
                                                 "database refused it to OFFICE");
    // A backup of the server's administrator, for the office user's restore.
    const QString fbk = server().dataPath(QStringLiteral("office-user.fbk"));
    QFile::remove(fbk);
    const testprog::Run backedUp =
        testprog::Ovractl({QStringLiteral("backup"), fbk, QStringLiteral("--database"), m_conn,
                           QStringLiteral("--settings"), file("sysdba.ini")});
    ASSERT_EQ(backedUp.exitCode, 0) << backedUp.err.toStdString();

    struct Case {
        QStringList args;
        int exitCode;   // -1: the command reaches no database, so it is not run here
        QString output; // a file it writes, or a text its error has
    };
    const std::vector<Case> cases{
        {{"create-database", server().prefix() + server().dataPath("new.fdb")}, 1, administrator},
        {{"set-password"}, -1, {}},
        {{"set-secret"}, -1, {}},
        {{"print", "weeks", "--pdf", file("weeks.pdf")}, 0, file("weeks.pdf")},
        {{"print", "schemes", "--pdf", file("schemes.pdf")}, 0, file("schemes.pdf")},
        {{"print", "users", "--pdf", file("users.pdf")}, 0, file("users.pdf")},
        {{"print", "flowrate", "--week", "5", "--pdf", file("flowrate.pdf")},
         0,
         file("flowrate.pdf")},
        {{"print", "forms", "--week", "5", "--pdf", file("forms.pdf")}, 0, file("forms.pdf")},
        {{"print", "statements", "--pdf", file("statements.pdf")}, 0, file("statements.pdf")},
        {{"export", "schemes", "--csv", file("schemes.csv")}, 0, file("schemes.csv")},
        {{"export", "users", "--csv", file("users.csv")}, 0, file("users.csv")},
        {{"export", "weeks", "--csv", file("weeks.csv")}, 0, file("weeks.csv")},
        {{"export", "orders", "--csv", file("orders.csv")}, 0, file("orders.csv")},
        {{"export", "flowrate", "--csv", file("flowrate.csv")}, 0, file("flowrate.csv")},
        {{"demand", "5", "--csv", file("demand.csv")}, 0, file("demand.csv")},
        {{"history", "--csv", file("history.csv")}, 0, file("history.csv")},
        {{"canal-week", "--week", "5", "--csv", file("canals.csv")}, 0, file("canals.csv")},
        {{"schedule", "--week", "5", "--csv", file("schedule.csv")}, 0, file("schedule.csv")},
        // These two need a canal of the scheme, which the demo file has not.
        {{"restrict"}, -1, {}},
        {{"lift-restriction"}, -1, {}},
        // The uploads before the download replaces the year's orders.
        {{"upload", "--kind", "daynight", "--week", "5"}, 0, {}},
        {{"upload", "--kind", "flowrate", "--week", "5"}, 0, {}},
        {{"download-orders"}, 0, {}},
        {{"download-timetable"}, 0, {}},
        {{"backup", file("office.fbk")}, 1, administrator},
        {{"restore", fbk, server().prefix() + server().dataPath("restored.fdb")}, 1, administrator},
        {{"upgrade-database"}, 1, administrator},
        {{"check-database"}, 1, administrator},
    };
    // The commands on a scheme and water year.
    const QStringList ofAYear{
        "print", "export", "demand", "history", "upload", "download-orders", "download-timetable"};

    // Each command the program lists has its cases here.
    const testprog::Run help = testprog::Ovractl({QStringLiteral("--help")});
    QStringList listed;
    for (const QString &line : help.out.split(u'\n')) {
        if (line.startsWith(QLatin1String("  ")) && !line.startsWith(QLatin1String("   ")))
            listed << line.trimmed().section(u' ', 0, 0);
    }
    ASSERT_GT(listed.size(), 10) << help.out.toStdString();
    QStringList covered;
    for (const Case &c : cases)
        covered << c.args.first();
    for (const QString &command : listed)
        EXPECT_TRUE(covered.contains(command)) << command.toStdString();

    for (const Case &c : cases) {
        if (c.exitCode < 0)
            continue;
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QStringList args = c.args;
        if (ofAYear.contains(args.first()))
            args << year;
        const testprog::Run run = finish(startOvractl(args));
        const std::string said = (run.out + run.err).toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << said;
        if (c.exitCode == 0 && !c.output.isEmpty()) {
            EXPECT_GT(QFileInfo(c.output).size(), 0) << said;
        }
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.err.contains(c.output)) << said;
        }
    }
    QFile::remove(fbk);
    // The imports were kept.
    m_dm.CommitAll();
    EXPECT_EQ(
        Scalar(m_dm, QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE USERID = 'B011'")).asInt(),
        1);
    EXPECT_EQ(Scalar(m_dm, QStringLiteral("SELECT COUNT(*) FROM T_WEEKS WHERE SKEMA = 1 AND "
                                          "JAAR = 33"))
                  .asInt(),
              1);
}
