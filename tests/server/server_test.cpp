// An office with several desktops on one Firebird server: ovractl and the
// client through the server, two desktops on one database, and a server
// that goes away.
#include "server_fixture.h"
#include "modal.h"

#include "db_fixture.h"
#include "ftp_server.h"
#include "programs.h"
#include "schema_files.h"

#include "core/State.h"
#include "db/schema_version.h"
#include "app/_mainf.h"
#include "core/install_settings.h"
#include "core/settings.h"
#include "ui/ui_support.h"
#include "orders/_capt_ordersf.h"
#include "orders/_t_ordersf.h"

#include <QApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <zip.h>

#include <csignal>
#include <functional>

#include <pwd.h>
#include <sys/stat.h>

using namespace ovra;

using namespace servertest;

using testprog::Ovractl;
using testprog::TableDump;
using testui::WhenModal;

namespace {

uid_t firebirdUser()
{
    const passwd *pw = getpwnam("firebird");
    return pw ? pw->pw_uid : uid_t(-1);
}

// A file that cannot be examined gives -2 and a missing firebird account gives -1. The two differ
// on purpose: comparing the owner of a missing file with a missing account must fail, not pass as
// equal.
uid_t ownerOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-2);
}

// Filled by three chained arg() calls: user, week number and note, in that order. Scheme 1 and
// year 33 are fixed, and so is TOTALQ, 100 times 10 = 1000, the figure a later test expects as the
// user's QUOTAUSED.
const char *const OrderInsert =
    "INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,OPENTIME,SOD1Q,SOD1H,"
    "TOTALQ,TOTALH,NOTE) VALUES (1,33,'%1',%2,'O','K','08:00',100,10,1000,10,'%3')";

} // namespace

// ovractl with a settings file of its own (the installation's defaults).
class ServerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running. Tests of this class
        // make their own databases, so nothing is opened here.
        if (!Server::instance().running())
            GTEST_SKIP() << "The Firebird server could not be started by "
                            "scripts/firebird-server, so the server tests do not run: "
                         << Server::instance().failure().toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }
    testprog::Run ovractl(QStringList args)
    {
        // The settings path lies in the test's temporary folder, so a settings file of the
        // machine's user has no influence on the result.
        args << QStringLiteral("--settings") << m_dir.filePath(QStringLiteral("ovraclient.ini"));
        return Ovractl(args);
    }
    QTemporaryDir m_dir;
};

// Takes one database through create, print, backup and restore by ovractl, then compares the
// tables of the restored copy with those of the first file. The files are given by their path on
// the server, which runs on this machine, so the test can also look at their owner and permissions
// directly.
TEST_F(ServerProgramTest, OvractlCreatesBacksUpAndRestoresThroughTheServer)
{
    Server &server = Server::instance();
    const QString file = server.dataPath(QStringLiteral("office.fdb"));
    const QString fbk = server.dataPath(QStringLiteral("office.fbk"));
    const QString copy = server.dataPath(QStringLiteral("office-copy.fdb"));
    // Leftovers of an interrupted run would break the steps below: create-database and a restore
    // without --replace both refuse a file that exists.
    for (const QString &f : {file, fbk, copy})
        QFile::remove(f);
    const QString conn = server.prefix() + file;

    const testprog::Run created =
        ovractl({QStringLiteral("create-database"), conn, QStringLiteral("--demo")});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    // The server made the file: it belongs to the server's user.
    EXPECT_EQ(ownerOf(file), firebirdUser());

    struct Case {
        const char *name;
        QStringList args;
        int exitCode;
        QString text; // in the output on success, in the error otherwise
    };
    // The order of the cases matters. The restores read the file the backup case writes, the
    // second restore fails because the first one made the copy, and the last one replaces that
    // same copy.
    const Case cases[] = {
        {"a second create", {QStringLiteral("create-database"), conn}, 1, QString()},
        {"a printed list",
         {QStringLiteral("print"), QStringLiteral("users"), QStringLiteral("--pdf"),
          m_dir.filePath(QStringLiteral("users.pdf")), QStringLiteral("--database"), conn},
         0,
         QString()},
        {"a backup",
         {QStringLiteral("backup"), fbk, QStringLiteral("--database"), conn},
         0,
         QStringLiteral("writing data for table T_USERS")},
        {"a restore to a new file",
         {QStringLiteral("restore"), fbk, server.prefix() + copy},
         0,
         QStringLiteral("restoring data for table T_USERS")},
        {"a restore onto it again",
         {QStringLiteral("restore"), fbk, server.prefix() + copy},
         1,
         QStringLiteral("already exists; give --replace")},
        {"a replacing restore",
         {QStringLiteral("restore"), fbk, server.prefix() + copy, QStringLiteral("--replace")},
         0,
         QStringLiteral("Restored")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const testprog::Run run = ovractl(c.args);
        // Both output streams are printed on a mismatch, since a command that fails unexpectedly
        // explains itself in the stream the case does not look at.
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(c.text))
            << run.out.toStdString() << run.err.toStdString();
    }
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("users.pdf"))).size() > 0);
    EXPECT_EQ(ownerOf(fbk), firebirdUser());
    // Neither the database nor its backup is for every user of the machine.
    for (const QString &f : {file, fbk})
        EXPECT_EQ(QFile::permissions(f) & (QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions())
            << f.toStdString();
    const QString before = TableDump(conn);
    // A known name has to be in the dump first; otherwise two empty dumps would compare as equal
    // and the round trip would prove nothing.
    EXPECT_TRUE(before.contains(QStringLiteral("Kleinfontein Estate"))) << before.toStdString();
    EXPECT_EQ(TableDump(server.prefix() + copy), before);
    for (const QString &f : {file, fbk, copy})
        QFile::remove(f);
}

// Desktops log in as the office user with the role ADMIN: they do an office's
// work on its database, and change no table and read no other database.
TEST_F(ServerProgramTest, TheOfficeUserWorksOnTheOfficesDatabaseAndNoFurther)
{
    Server &server = Server::instance();
    const QString file = server.dataPath(QStringLiteral("office-user.fdb"));
    const QString otherFile = server.dataPath(QStringLiteral("elsewhere.fdb"));
    for (const QString &f : {file, otherFile})
        QFile::remove(f);
    const QString conn = server.prefix() + file;
    const testprog::Run created =
        ovractl({QStringLiteral("create-database"), conn, QStringLiteral("--demo")});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    // create-database grants the role itself, so the office user can log in below without a
    // further step by the test.
    EXPECT_TRUE(created.out.contains(QStringLiteral("Granted the role ADMIN to OFFICE")));
    // The second database gets a table but no grant for OFFICE, which makes it the one the office
    // user must not be able to read.
    testschema::CreateFromScript(server.prefix() + otherFile,
                                 QStringLiteral("CREATE TABLE T_SECRET (A INTEGER);"));

    QFile passwordFile(QDir(server.folder()).filePath(QStringLiteral("office-password")));
    ASSERT_TRUE(passwordFile.open(QIODevice::ReadOnly));
    fbsql::Database::Params office;
    office.user = QStringLiteral("OFFICE");
    office.password = QString::fromUtf8(passwordFile.readAll()).trimmed();
    office.role = QStringLiteral("ADMIN");
    // An empty password would make the logins below fail for a reason that has nothing to do with
    // the rights under test.
    ASSERT_FALSE(office.password.isEmpty());

    // Stand in for the helpers of ServerDbTest, which this class does not derive from. The query
    // is released when the lambda returns.
    const auto Exec = [](Tdm &d, const QString &sql) {
        auto q = d.NewQuery();
        q->add(sql);
        q->execute();
    };
    const auto Scalar = [](Tdm &d, const QString &sql) {
        auto q = d.NewQuery();
        q->add(sql);
        q->open();
        return q->value(0, 0);
    };
    // The office's work: lists, an order, the water used, an upload number.
    Tdm desk;
    desk.SetConnectionParams(office);
    ASSERT_TRUE(desk.OpenDatabase(conn)) << desk.OpenError().toStdString();
    EXPECT_EQ(Scalar(desk, QStringLiteral("SELECT COUNT(*) FROM V_USERS")).asInt(), 6);
    // The order goes in for week 3; the history query below looks for the insert by that user and
    // week.
    Exec(desk, QString::fromLatin1(OrderInsert)
                   .arg(QStringLiteral("A001"))
                   .arg(3)
                   .arg(QStringLiteral("office")));
    desk.UpdateWaterUsed(1, 33, QStringLiteral("A001"));
    // The value depends on what the demo database holds, so the test asks just for a positive
    // number.
    EXPECT_GT(desk.NextUploadCounter(), 0);
    desk.CommitAll();
    // The order's history names the office user and where the desktop is.
    EXPECT_EQ(Scalar(desk,
                     QStringLiteral("SELECT DBUSER || ' ' || IIF(ADDRESS IS NULL, 'no address', "
                                    "'an address') FROM T_HISTORY WHERE USERID = 'A001' AND "
                                    "WEEKNO = 3 AND ACTION = 'I'"))
                  .asString(),
              QStringLiteral("OFFICE an address"));
    // No change to a table, no grant, and the history is only read.
    for (const char *sql :
         {"DROP TABLE T_ORDERS", "ALTER TABLE T_USERS DROP NAME", "GRANT \"ADMIN\" TO USER SOMEONE",
          "DELETE FROM T_HISTORY", "UPDATE T_HISTORY SET CHANGES = NULL",
          "INSERT INTO T_HISTORY (ID, CHANGED, TABLENAME, ACTION) VALUES "
          "(0, CURRENT_TIMESTAMP, 'T_ORDERS', 'D')",
          "EXECUTE PROCEDURE HISTORY_ADD ('T_ORDERS', 'D', 1, 33, 'A001', 3, "
          "'O', 'K', NULL)",
          "EXECUTE PROCEDURE T_USERS_HISTORY_ROW ('D', 1, 33, 'A001', NULL, "
          "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
          "NULL, NULL, NULL)"}) {
        SCOPED_TRACE(sql);
        // The statements try the history in two ways, by writing to T_HISTORY directly and by
        // calling the procedures that belong to it. Both have to be refused, or a desktop could
        // add entries of its own making.
        EXPECT_THROW(Exec(desk, QLatin1String(sql)), fbsql::DatabaseError);
        // Ends the transaction of the refused statement, so the next one starts afresh and its
        // error is its own.
        desk.RollbackAll();
    }
    desk.CloseDatabase();

    // Another database of the server: nothing to read there.
    fbsql::Database elsewhere;
    elsewhere.setParams(office);
    // The office user may attach to the other database; the refusal is expected at the query. An
    // exception from this open would fail the test.
    elsewhere.open(server.prefix() + otherFile);
    {
        // The transaction and the query live in a block of their own, so both are gone before the
        // database is closed.
        fbsql::Transaction tr(elsewhere);
        tr.start();
        fbsql::Query q(elsewhere, tr);
        q.add(QStringLiteral("SELECT COUNT(*) FROM T_SECRET"));
        EXPECT_THROW(q.open(), fbsql::DatabaseError);
        tr.rollback();
    }
    elsewhere.close();

    // ovractl with the office user's settings does the office's work.
    QSettings ini(m_dir.filePath(QStringLiteral("office.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("database/user"), office.user);
    ini.setValue(QStringLiteral("database/password"), office.password);
    ini.setValue(QStringLiteral("database/role"), office.role);
    // Written out now, because ovractl reads the file from another process.
    ini.sync();
    // Calls Ovractl directly instead of the fixture's ovractl(), which would add the fixture's own
    // settings file and not the one with the office user's login.
    const testprog::Run exported =
        Ovractl({QStringLiteral("export"), QStringLiteral("orders"), QStringLiteral("--csv"),
                 m_dir.filePath(QStringLiteral("orders.csv")), QStringLiteral("--database"), conn,
                 QStringLiteral("--settings"), m_dir.filePath(QStringLiteral("office.ini"))});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    for (const QString &f : {file, otherFile})
        QFile::remove(f);
}

// An upgrade through the server waits for the other desktops to close the
// file, naming each; then the server writes the backup beside the file.
TEST_F(ServerProgramTest, AnUpgradeIsRefusedWhileAnotherDesktopHasTheFileOpen)
{
    Server &server = Server::instance();
    const QString file = server.dataPath(QStringLiteral("old-office.fdb"));
    // ovractl puts the day into the backup's name, as in old-office-before-upgrade-2026-03-05.fbk,
    // so the expected name is built from today's date.
    const QString fbk =
        server.dataPath(QStringLiteral("old-office-before-upgrade-%1.fbk")
                            .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    for (const QString &f : {file, fbk})
        QFile::remove(f);
    const QString conn = server.prefix() + file;
    // Builds a database from the script of an old schema and fills it with rows, so that the
    // upgrade has both a structure to change and data to carry over.
    testschema::CreateFromScript(
        conn, testschema::FixtureScript(QStringLiteral("unrecorded_version1.sql")));
    testschema::Run(conn, testschema::SeedStatements());
    // Taken before the refused attempt, to show afterwards that the refusal changed nothing in the
    // structure.
    const QString schemaBefore = testschema::Metadata(conn);

    {
        // Plays the other desktop from within the test program. Its attachment is what blocks the
        // upgrade, so it has to stay open until the close at the end of this block.
        fbsql::Database desktop;
        desktop.setParams(Params());
        desktop.open(conn);
        const testprog::Run refused =
            ovractl({QStringLiteral("upgrade-database"), QStringLiteral("--database"), conn});
        // Exit code 2 stands for the refusal here, apart from the 1 that the create and restore
        // cases above expect on failure.
        EXPECT_EQ(refused.exitCode, 2) << refused.out.toStdString() << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("is not upgraded while other programs have "
                                                        "it open")))
            << refused.err.toStdString();
        // The other desktop by its address and program.
        EXPECT_TRUE(refused.err.contains(QRegularExpression(
            QStringLiteral("SYSDBA from 127\\.0\\.0\\.1.*, .*server_test \\(pid %1\\)")
                .arg(QCoreApplication::applicationPid()))))
            << refused.err.toStdString();
        EXPECT_EQ(testschema::Metadata(conn), schemaBefore);
        // No backup may exist yet: the check for other programs has to come before the first step
        // that writes a file.
        EXPECT_FALSE(QFileInfo::exists(fbk));

        // The check runs beside the desktop, with the validation that allows it.
        const testprog::Run check =
            ovractl({QStringLiteral("check-database"), QStringLiteral("--database"), conn});
        // The validation itself passes, as the T_ORDERS line shows. The code is 2 because the old
        // schema still needs the upgrade, which the error output asks for.
        EXPECT_EQ(check.exitCode, 2) << check.err.toStdString();
        EXPECT_TRUE(check.out.contains(QStringLiteral("Other programs have the file open, so the "
                                                      "engine's online validation ran")))
            << check.out.toStdString();
        EXPECT_TRUE(check.out.contains(QStringLiteral("(T_ORDERS) is ok")));
        EXPECT_TRUE(check.err.contains(QStringLiteral("run 'ovractl upgrade-database'")));
        // Releases the file; without this the upgrade below would be refused like the first one.
        desktop.close();
    }

    const testprog::Run upgraded =
        ovractl({QStringLiteral("upgrade-database"), QStringLiteral("--database"), conn});
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
    EXPECT_TRUE(upgraded.out.contains(QStringLiteral("Granted the role ADMIN to OFFICE")));
    // Compared with the program's current version instead of a fixed number, so the test still
    // holds after the next schema change.
    EXPECT_EQ(testschema::VersionOf(conn),
              QStringLiteral("version %1").arg(schema::CurrentVersion()));
    EXPECT_TRUE(QFileInfo::exists(fbk)) << upgraded.out.toStdString();
    EXPECT_EQ(ownerOf(fbk), firebirdUser());
    const testprog::Run check =
        ovractl({QStringLiteral("check-database"), QStringLiteral("--database"), conn});
    // With no other program attached and the schema current, the same command now runs the full
    // validation and ends with 0.
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(
        QStringLiteral("Validation of every page, record and index: no errors")));
    for (const QString &f : {file, fbk})
        QFile::remove(f);
}

// The server goes away under an open main window: closing it says so once.
TEST_F(ServerDbTest, ClosingAfterTheServerWentAwaySaysSoOnce)
{
    QTemporaryDir programDir;
    // Closes m_dm and leaves the connection string in State, so the window makes the connection
    // that is about to break.
    PrepareMainWindow(programDir.path());
    RecordingMessages messages;
    {
        // The window lives in a block of its own, so messages from its destruction are counted
        // along with those of close().
        Tmainf w;
        w.show();
        // Opening must be silent, since the count of one below is meant for the closing alone.
        ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        server().stop();
        w.close();
    }
    // Started again before the checks that can end the test early, because the tests after this
    // one need the server. It comes back on the port it had.
    EXPECT_TRUE(server().start()) << server().failure().toStdString();
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts()[0].startsWith(
        QStringLiteral("The connection to the database server was lost.")));
    // The settings path is global and points into this test's temporary folder, which is about to
    // be deleted.
    SetSettingsFilePath(QString());
}

// The built client, its server gone, is sent SIGTERM: the error of its close
// waits for no one, and the client ends within the 3 seconds a desktop waits.
TEST_F(ServerProgramTest, TheClientEndsOnASignalAfterItsServerWentAway)
{
    Server &server = Server::instance();
    const QString file = server.dataPath(QStringLiteral("signal.fdb"));
    QFile::remove(file);
    // The template is copied as a file here, so it belongs to the user running the tests. The
    // server runs as another user, and the permissions below let it write the copy.
    ASSERT_TRUE(QFile::copy(testdb::TemplatePath(true), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                    | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    QFile cfg(m_dir.filePath(QStringLiteral("zivuvedura.cfg")));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    // The client finds its database through this line, the key and the connection string parted by
    // a comma. With it the client attaches through the server at its start, without a dialog.
    cfg.write(("DBFileName," + server.connection(QStringLiteral("signal.fdb")) + "\r\n").toUtf8());
    cfg.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the client run on a machine without a display, and the second
    // variable keeps it away from the user's keychain.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OVRA_NO_KEYCHAIN"), QStringLiteral("1"));
    testprog::Background client(testprog::ClientPath(),
                                {QStringLiteral("--settings"),
                                 m_dir.filePath(QStringLiteral("ovraclient.ini"))},
                                env, m_dir.path());
    ASSERT_TRUE(client.started());
    // Started and attached through the server, as the server's own record says.
    const auto clientAttached = [&] {
        // Opens a new connection for each look and closes it again. Firebird's monitoring tables
        // keep one snapshot for the length of a transaction, so a transaction held open would show
        // the same attachments over and over.
        fbsql::Database watcher;
        watcher.setParams(Params());
        watcher.open(server.connection(QStringLiteral("signal.fdb")));
        fbsql::Transaction tr(watcher);
        tr.start();
        fbsql::Query q(watcher, tr);
        // Leaves out the engine's own attachments and the one asking, then matches the client by
        // its program name. CONTAINING compares without regard to case and finds the name inside a
        // full path.
        q.add(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"
                             " AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
                             " AND MON$REMOTE_PROCESS CONTAINING 'ovraclient'"));
        q.open();
        const bool attached = q.value(0, 0).asInt() > 0;
        q.close();
        tr.commit();
        watcher.close();
        return attached;
    };
    const QDeadlineTimer deadline(60000);
    bool attached = false;
    // Asks ten times a second for up to a minute. The wait is needed because a signal sent before
    // the client has attached would test a plain exit and not the close on a lost connection.
    while (!(attached = clientAttached()) && !deadline.hasExpired() && client.started())
        QThread::msleep(100);
    ASSERT_TRUE(attached) << client.output().toStdString();
    server.stop();
    // The server is already gone at this point, so the client's close has to fail. Waiting for
    // someone to confirm a message would use up the 3000 milliseconds.
    const int rc = client.signalAndWait(SIGTERM, 3000);
    EXPECT_TRUE(server.start()) << server.failure().toStdString();
    EXPECT_EQ(rc, 0) << client.output().toStdString();
    // Exactly one: none would mean the loss went unnoticed, and two that the close reported it
    // again.
    EXPECT_EQ(
        client.output().count(QStringLiteral("The connection to the database server was lost")), 1)
        << client.output().toStdString();
    QFile::remove(file);
}

// A replacing restore while a desktop works on the file: refused, naming the
// desktop, unless --force, which ends the desktop's attachment first; the
// next attach sees the restored file, and nothing written after keeps living
// in a file the server still serves.
TEST_F(ServerDbTest, ARestoreReplacesAFileThatDesktopsHaveOpenOnlyWhenForced)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("ovraclient.ini"));
    const QString fbk = server().dataPath(QStringLiteral("restore-test.fbk"));
    QFile::remove(fbk);
    const auto ovractl = [&](QStringList args) {
        args << QStringLiteral("--settings") << settings;
        return Ovractl(args);
    };
    // The backup is taken before the order below is added. The note 'after the backup' therefore
    // tells the two files apart: a count of 1 means the file in use before the restore, 0 the
    // restored one.
    ASSERT_EQ(
        ovractl({QStringLiteral("backup"), fbk, QStringLiteral("--database"), m_conn}).exitCode, 0);
    Exec(m_dm, QString::fromLatin1(OrderInsert)
                   .arg(QStringLiteral("A001"))
                   .arg(9)
                   .arg(QStringLiteral("after the backup")));
    // The order must be committed, or it would vanish with the attachment and say nothing about
    // which file is read.
    m_dm.CommitAll();
    const QString afterBackup =
        QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE NOTE = 'after the backup'");

    const testprog::Run refused =
        ovractl({QStringLiteral("restore"), fbk, m_conn, QStringLiteral("--replace")});
    EXPECT_EQ(refused.exitCode, 2) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("is not replaced while other programs have it "
                                                    "open; close them, or give --force")))
        << refused.err.toStdString();
    // The desktop named is this test program itself, since m_dm is attached from here; hence its
    // own process id in the pattern.
    EXPECT_TRUE(refused.err.contains(
        QRegularExpression(QStringLiteral("SYSDBA from 127\\.0\\.0\\.1.*server_test \\(pid %1\\)")
                               .arg(QCoreApplication::applicationPid()))))
        << refused.err.toStdString();
    // Read through the attachment that was open all along, to show that the refused restore
    // neither ended it nor touched the file.
    EXPECT_EQ(Scalar(m_dm, afterBackup).asInt(), 1);

    const testprog::Run forced = ovractl({QStringLiteral("restore"), fbk, m_conn,
                                          QStringLiteral("--replace"), QStringLiteral("--force")});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    // The shutdown is what ends the attachments of other programs, so the output has to report it
    // for the file that was replaced.
    EXPECT_TRUE(forced.out.contains(QStringLiteral("Shut down ") + m_conn))
        << forced.out.toStdString();
    // This desktop's attachment was ended; it says so at its next step.
    RecordingMessages messages;
    // RunGuarded returns false when the step inside fails, and the error arrives as a message
    // instead of an exception. The query has to fail here, as its attachment was ended by the
    // forced restore.
    EXPECT_FALSE(RunGuarded([&] { Scalar(m_dm, afterBackup); }));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(
        QStringLiteral("The connection to the database server was lost.")))
        << messages.texts()[0].toStdString();
    try {
        m_dm.CloseDatabase();
    } catch (const std::exception &) {
        // Its attachment is gone already.
    }
    // The next attach finds the restored file, online.
    std::unique_ptr<Tdm> next = OpenDesktop();
    // 0 shows the restored file: the order added after the backup is not in it. The six users
    // below show that the tables themselves came back.
    EXPECT_EQ(Scalar(*next, afterBackup).asInt(), 0);
    EXPECT_EQ(Scalar(*next, QStringLiteral("SELECT COUNT(*) FROM T_USERS")).asInt(), 6);
    next->CloseDatabase();
    QFile::remove(fbk);
}

// The client's main window through the server; the same file opened as a
// plain file meanwhile says where it is served.
TEST_F(ServerDbTest, TheClientWorksThroughTheServerAndNamesItForAPlainFile)
{
    QTemporaryDir programDir;
    // From here on m_dm is closed, and the window connects by the name left in State.DBFileName.
    PrepareMainWindow(programDir.path());
    RecordingMessages messages;
    {
        Tmainf w;
        w.show();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
        // The status line has to show the full connection string, so that a user can tell a served
        // database from a local file.
        EXPECT_EQ(w.StatusText(), m_conn);
        EXPECT_EQ(w.SchemeBox->text(), QStringLiteral("Demo irrigation scheme"));
        EXPECT_TRUE(w.UserBtn->isEnabled());

        // While the server holds the file, the embedded engine cannot open it.
        const QString plain = server().dataPath(m_name);
        // The same file without the server's prefix, opened from this process. The window keeps
        // its attachment meanwhile, so the server still has the file in use.
        Tdm embedded;
        embedded.SetConnectionParams(Params());
        EXPECT_FALSE(embedded.OpenDatabase(plain));
        EXPECT_TRUE(embedded.OpenError().contains(QStringLiteral("is served by a Firebird server")))
            << embedded.OpenError().toStdString();
        // The message has to offer a name that can be used instead, "localhost:" followed by the
        // very path that was tried.
        EXPECT_TRUE(embedded.OpenError().contains(QStringLiteral("localhost:") + plain));

        // The same attempt from a separate process: ovractl must give the hint too, and not just
        // the program's data module.
        const testprog::Run run =
            Ovractl({QStringLiteral("print"), QStringLiteral("users"), QStringLiteral("--pdf"),
                     programDir.filePath(QStringLiteral("u.pdf")), QStringLiteral("--database"),
                     plain, QStringLiteral("--settings"), install::InstallSettingsPath()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("localhost:") + plain))
            << run.err.toStdString();
        // The name is shared by the whole process. It is set back to the window's database before
        // the window closes, whatever the attempts with the plain path left there.
        State.DBFileName = m_conn;
        w.close();
    }
    // Both paths point into this test's temporary folder and would otherwise stay set for the
    // tests that follow.
    SetSettingsFilePath(QString());
    install::SetInstallSettingsPath(QString());
}

// Desktop A edits an order and has not saved yet; desktop B's edit of the
// same order in its orders window fails at once, in plain words, and A's edit
// is what is kept.
TEST_F(ServerDbTest, ASecondEditOfTheSameOrderFailsAtOnceAndKeepsTheFirst)
{
    Exec(m_dm, QString::fromLatin1(OrderInsert)
                   .arg(QStringLiteral("A001"))
                   .arg(5)
                   .arg(QStringLiteral("new")));
    // The order must be committed before the second desktop can see it and change it.
    m_dm.CommitAll();
    std::unique_ptr<Tdm> other = OpenDesktop();
    // Not committed on purpose: the open transaction keeps the row locked until CommitAll below,
    // and the edit in the window runs into that lock.
    Exec(*other, QStringLiteral("UPDATE T_ORDERS SET NOTE = 'first' WHERE SCHEME = 1 AND "
                                "YR = 33 AND USERID = 'A001' AND WEEKNO = 5"));

    RecordingMessages messages;
    Tt_ordersf w;
    w.show();
    w.SetCurrentRow(0);
    // A refused write keeps the dialog open with what was typed: then Cancel.
    QString typedOnReturn;
    const auto editNote = [&](const QString &note, bool refused) {
        // Set up before the click, because the click runs the dialog and returns after it has
        // closed. Without a handler waiting, nobody would fill in the dialog and the test would
        // hang.
        WhenModal<Tcapt_ordersf>([&, note, refused](Tcapt_ordersf *d) {
            d->NoteBox->setText(note);
            d->OkBtn->click();
            // Refused, the dialog stays open with what was typed.
            if (refused && d->isVisible()) {
                // Read before Cancel, while the dialog still shows what the refused save left in
                // it.
                typedOnReturn = d->NoteBox->text();
                d->CancelBtn->click();
            }
        });
        w.EditBtn->click();
    };
    editNote(QStringLiteral("second"), true);
    // Also shows that the refusal took place, since the text is recorded just when the dialog is
    // still open after OK.
    EXPECT_EQ(typedOnReturn, QStringLiteral("second"));
    ASSERT_EQ(messages.texts(RecordingMessages::Kind::Error).size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(
        QStringLiteral("Another user is changing the same record at this moment")))
        << messages.texts()[0].toStdString();

    // Saves the first edit and frees the row, so the next edit of the same order can go through.
    other->CommitAll();
    const QString note =
        QStringLiteral("SELECT NOTE FROM T_ORDERS WHERE USERID = 'A001' AND WEEKNO = 5");
    // 'first' and not 'second': nothing of the refused edit was written.
    EXPECT_EQ(Scalar(m_dm, note).asString(), QStringLiteral("first"));
    // Once saved there, the order is free for the next edit here.
    messages.clear();
    // The same steps again with the row free. This time OK closes the dialog itself, so Cancel is
    // not needed.
    editNote(QStringLiteral("third"), false);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    m_dm.CommitAll();
    // Read through the other desktop, so the result counts what was really committed and not what
    // this connection sees of its own work.
    EXPECT_EQ(Scalar(*other, note).asString(), QStringLiteral("third"));
}

// ovractl exchange commands from their own program directory, against a real
// FTP server and the database through the server.
class ServerExchangeTest : public ServerDbTest {
protected:
    void SetUp() override
    {
        ServerDbTest::SetUp();
        // An ASSERT or a skip in the base class ends that function and not this one. Without the
        // check, the FTP server would be started for a test that does not run.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_appDir.isValid());
        ASSERT_TRUE(m_ftp.start()) << m_ftp.errorString().toStdString();
        // The exchange expects its folders on the FTP server, so both are made under the server's
        // root before ovractl connects.
        QDir(m_ftp.root()).mkpath(QStringLiteral("demo/orders"));
        QDir(m_ftp.root()).mkpath(QStringLiteral("demo/orders_qh"));
        QSettings ini(m_appDir.filePath(QStringLiteral("ovraclient.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("ftp/host"), m_ftp.address());
        ini.setValue(QStringLiteral("ftp/user"), m_ftp.options().user);
        ini.setValue(QStringLiteral("ftp/password"), m_ftp.options().password);
        ini.setValue(QStringLiteral("ftp/tls"), QStringLiteral("off"));
        // Kept short, so that an FTP connection that hangs ends the command long before the two
        // minutes finish() waits.
        ini.setValue(QStringLiteral("ftp/timeout"), 5);
        ini.sync();
        // ovractl runs from a copy in this folder, so the directory of the program is the test's
        // own and not the one it was built in.
        ASSERT_TRUE(QFile::copy(testprog::OvractlPath(),
                                m_appDir.filePath(QStringLiteral("ovractl"))));
    }

    // Returns at once with the process running; a test can then start a second one or stop the
    // server before it calls finish(). The pointer stays owned by m_processes, so callers must not
    // delete it.
    QProcess *startOvractl(QStringList args)
    {
        args << QStringLiteral("--database") << m_conn << QStringLiteral("--settings")
             << m_appDir.filePath(QStringLiteral("ovraclient.ini"));
        auto *p = new QProcess;
        m_processes.emplace_back(p);
        p->start(m_appDir.filePath(QStringLiteral("ovractl")), args);
        return p;
    }

    // The year's order archive on the FTP server, holding these lines.
    void PutOrderFile(const QByteArray &lines)
    {
        const QString zipPath = m_ftp.localPath(QStringLiteral("demo/orders/wo_1_20262027.zip"));
        int error = 0;
        // ZIP_TRUNCATE empties an archive that is already there, so the file holds the lines of
        // the latest call alone.
        zip_t *zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE,
                              &error);
        // A failed ASSERT just returns from this function. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE, so that the test stops too instead of running on without an
        // order file.
        ASSERT_NE(zip, nullptr);
        zip_source_t *source = zip_source_buffer(zip, lines.constData(), zip_uint64_t(lines.size()),
                                                 0);
        ASSERT_GE(zip_file_add(zip, "wo_1_20262027.txt", source, ZIP_FL_ENC_UTF_8), 0);
        // The archive is written to disk here, not when the entry is added, so this result decides
        // whether the file exists.
        ASSERT_EQ(zip_close(zip), 0);
    }

    static testprog::Run finish(QProcess *p)
    {
        testprog::Run run;
        if (p->waitForFinished(120000))
            run.exitCode = p->exitCode();
        // Reading takes what has not been fetched yet. Output a test has read before the call is
        // not in the result and has to be kept by the test.
        run.out = QString::fromLocal8Bit(p->readAllStandardOutput());
        run.err = QString::fromLocal8Bit(p->readAllStandardError());
        return run;
    }

    QTemporaryDir m_appDir;
    FtpServer m_ftp;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Runs two uploads of the same week side by side, as two desktops of an office would, and counts
// the files they leave on the FTP server.
TEST_F(ServerExchangeTest, TwoUploadsAtOnceGetDistinctCounters)
{
    Exec(m_dm, QString::fromLatin1(OrderInsert)
                   .arg(QStringLiteral("A001"))
                   .arg(50)
                   .arg(QStringLiteral("x")));
    m_dm.CommitAll();
    const QStringList upload{QStringLiteral("upload"), QStringLiteral("--kind"),
                             QStringLiteral("daynight"), QStringLiteral("--week"),
                             QStringLiteral("50")};
    // Both are started before either is waited for; one after the other they would not compete for
    // a counter.
    QProcess *first = startOvractl(upload);
    QProcess *second = startOvractl(upload);
    for (QProcess *p : {first, second}) {
        const testprog::Run run = finish(p);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    }
    // The pattern fixes the year 2026 and week 50 and leaves the parts between open. Two files
    // show that the uploads chose different names; with the same name, the later one would have
    // replaced the earlier.
    const QStringList stored = QDir(m_ftp.localPath(QStringLiteral("demo/orders")))
                                   .entryList({QStringLiteral("wco_1_*_2026_50_*.txt")});
    EXPECT_EQ(stored.size(), 2) << stored.join(u' ').toStdString();
}

// Another desktop holds one user's row while the orders are imported: that
// user's import ends, logged, and every other user's orders are imported.
TEST_F(ServerExchangeTest, AnImportEndsOnlyTheUserWhoseRowAnotherDesktopHolds)
{
    QByteArray lines;
    // One line for each user, with scheme 1, year 33 and week 2. The middle field A002 is the user
    // whose import has to stop, with one user before and one after, so the test also sees whether
    // the import goes on.
    for (const char *user : {"A001", "A002", "B010"})
        lines += "1,33," + QByteArray(user) + ",2,O,K,40,0,0,A,6" + QByteArray(",,12").repeated(15)
                 + ",240,6,07:00,SYSDBA, 4.5E+004\r\n";
    ASSERT_NO_FATAL_FAILURE(PutOrderFile(lines));
    // A002's order of an earlier download, and the water used it counts.
    Exec(m_dm, QString::fromLatin1(OrderInsert)
                   .arg(QStringLiteral("A002"))
                   .arg(7)
                   .arg(QStringLiteral("earlier")));
    // Brings QUOTAUSED of A002 to 1000, the TOTALQ of the one order it has. The last check of this
    // test compares with that figure.
    m_dm.UpdateWaterUsed(1, 33, QStringLiteral("A002"));
    m_dm.CommitAll();
    std::unique_ptr<Tdm> other = OpenDesktop();
    // Left uncommitted, so the row of A002 stays locked for as long as the download runs.
    Exec(*other, QStringLiteral("UPDATE T_USERS SET NAME = 'Held elsewhere' WHERE SCHEME = 1 "
                                "AND YR = 33 AND USERID = 'A002'"));

    const testprog::Run run = finish(startOvractl({QStringLiteral("download-orders"),
                                                   QStringLiteral("--replace-local")}));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Import of A002 stopped: ")))
        << run.out.toStdString() << run.err.toStdString();
    // A001 comes before the held user in the file; its import must not be drawn into the failure.
    EXPECT_FALSE(run.out.contains(QStringLiteral("Import of A001 stopped")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Finished . . .")));

    // The held change is saved now, after the download has ended, and its name is checked below.
    other->CommitAll();
    m_dm.CommitAll();
    const auto count = [&](const char *user) {
        // Counts just week 2, the week of the downloaded lines; the earlier order of A002 is in
        // week 7 and does not disturb the result.
        return Scalar(m_dm, QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE YR = 33 AND "
                                           "WEEKNO = 2 AND USERID = '%1'")
                                .arg(QLatin1String(user)))
            .asInt();
    };
    EXPECT_EQ(count("A001"), 1);
    EXPECT_EQ(count("B010"), 1);
    EXPECT_EQ(Scalar(m_dm, QStringLiteral("SELECT NAME FROM T_USERS WHERE YR = 33 AND "
                                          "USERID = 'A002'"))
                  .asString(),
              QStringLiteral("Held elsewhere"));
    // A002's import is none of it: the earlier order stays, the new one is
    // not there, and the water used still counts what is there.
    EXPECT_EQ(count("A002"), 0);
    EXPECT_EQ(Scalar(m_dm, QStringLiteral("SELECT NOTE FROM T_ORDERS WHERE YR = 33 AND "
                                          "USERID = 'A002'"))
                  .asString(),
              QStringLiteral("earlier"));
    // Still the 1000 of the order in week 7. A different figure would mean that the stopped import
    // had changed the sum without its orders.
    EXPECT_EQ(Scalar(m_dm, QStringLiteral("SELECT QUOTAUSED FROM T_USERS WHERE YR = 33 AND "
                                          "USERID = 'A002'"))
                  .asInt(),
              1000);
}

// A clerk edits an order and leaves the orders window open; meanwhile another
// desktop downloads the year's orders: the edit is in the database already,
// so the download finds nothing held and imports every user.
TEST_F(ServerExchangeTest, ADownloadRunsWhileAnotherDesktopsOrderWindowStaysOpen)
{
    Exec(m_dm, QString::fromLatin1(OrderInsert)
                   .arg(QStringLiteral("A001"))
                   .arg(5)
                   .arg(QStringLiteral("new")));
    m_dm.CommitAll();
    RecordingMessages messages;
    Tt_ordersf w;
    w.show();
    w.SetCurrentRow(0);
    WhenModal<Tcapt_ordersf>([](Tcapt_ordersf *d) {
        d->NoteBox->setText(QStringLiteral("edited"));
        d->OkBtn->click();
    });
    // Returns after the handler above has pressed OK. The window itself stays open until the end
    // of the test, so the download runs beside it.
    w.EditBtn->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();

    // The order in the file is for week 2, while the edited one is for week 5, so the weeks left
    // at the end tell which of them are there.
    const QByteArray lines = "1,33,A001,2,O,K,40,0,0,A,6" + QByteArray(",,12").repeated(15)
                             + ",240,6,07:00,SYSDBA, 4.5E+004\r\n";
    ASSERT_NO_FATAL_FAILURE(PutOrderFile(lines));
    const testprog::Run run = finish(startOvractl({QStringLiteral("download-orders"),
                                                   QStringLiteral("--replace-local")}));
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral(" stopped: "))) << run.out.toStdString();
    // "2" alone means that the download replaced the local order of week 5, as --replace-local
    // asks, and that no lock of the open window stopped it.
    EXPECT_EQ(Scalar(m_dm, QStringLiteral("SELECT LIST(WEEKNO) FROM T_ORDERS WHERE YR = 33 AND "
                                          "USERID = 'A001'"))
                  .asString(),
              QStringLiteral("2"));
    w.close();
}

// The server goes away in the middle of an import: one message says so, and
// nothing of the import stays.
TEST_F(ServerExchangeTest, AServerThatGoesAwayMidImportEndsItWithOneMessage)
{
    // 2,000 users, each with an order in the file.
    testschema::Run(
        m_conn,
        {QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN "
                        "INSERT INTO T_USERS (SCHEME, YR, USERID, NAME) VALUES (1, 33, 'U' || "
                        "LPAD(:I, 5, '0'), "
                        "'User'); I = I + 1; END END")});
    // An order of a user who is not in the file. It was committed before the import, so it must
    // still be there after the break.
    Exec(m_dm, QString::fromLatin1(OrderInsert)
                   .arg(QStringLiteral("A001"))
                   .arg(9)
                   .arg(QStringLiteral("kept")));
    m_dm.CommitAll();
    QByteArray lines;
    // The names must match those made by the SQL block above: 7 padded to five digits gives U00007
    // in both, and the last one is U01999.
    for (int i = 0; i < 2000; ++i)
        lines += "1,33,U" + QByteArray::number(i).rightJustified(5, '0') + ",2,O,K,40,0,0,A,6"
                 + QByteArray(",,12").repeated(15) + ",240,6,07:00,SYSDBA, 4.5E+004\r\n";
    ASSERT_NO_FATAL_FAILURE(PutOrderFile(lines));
    // The test's own connection is closed first, so that the download alone meets the lost server.
    m_dm.CloseDatabase();

    QProcess *download =
        startOvractl({QStringLiteral("download-orders"), QStringLiteral("--replace-local")});
    QByteArray seen;
    // Waits until the output names U00100, which lies far from the last of the 2000 users, so the
    // server stops with the import well under way. The loop also ends when the process does, or
    // after 30 seconds without output.
    while (!seen.contains("U00100") && download->state() != QProcess::NotRunning)
        if (download->waitForReadyRead(30000))
            seen += download->readAllStandardOutput();
        else
            break;
    ASSERT_TRUE(seen.contains("U00100")) << seen.toStdString();
    // Users named in the output so far have been worked on already; the check for week 2 below
    // shows that their orders are gone as well.
    server().stop();
    const testprog::Run run = finish(download);
    EXPECT_TRUE(server().start()) << server().failure().toStdString();

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // No line break inside the trimmed text means a single line: one message for the whole import
    // and not one for each user left.
    EXPECT_EQ(run.err.trimmed().count(u'\n'), 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("the connection to the database was lost during "
                                                "the import; nothing of the import was kept")))
        << run.err.toStdString();
    // Joins the part read in the loop with the rest, since the text may be in either. A lost
    // server must not be logged as the import of one user stopping.
    EXPECT_FALSE((QString::fromLocal8Bit(seen) + run.out).contains(QStringLiteral(" stopped: ")));

    // A new connection to the server started again; the counts below read what is really in the
    // file.
    ASSERT_TRUE(m_dm.OpenDatabase(m_conn)) << m_dm.OpenError().toStdString();
    EXPECT_EQ(
        Scalar(m_dm, QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE WEEKNO = 2")).asInt(), 0);
    EXPECT_EQ(Scalar(m_dm, QStringLiteral("SELECT NOTE FROM T_ORDERS WHERE USERID = 'A001' AND "
                                          "WEEKNO = 9"))
                  .asString(),
              QStringLiteral("kept"));
}

// The server stops under a desktop: the next step fails at once with plain
// words, and the desktop can close. The server is started again after.
TEST_F(ServerDbTest, ADesktopWhoseServerGoesAwayGetsAClearError)
{
    RecordingMessages messages;
    // Shows that the connection works before the stop, so the failure below can come from nothing
    // but the missing server.
    EXPECT_EQ(Scalar(m_dm, QStringLiteral("SELECT COUNT(*) FROM T_USERS")).asInt(), 6);
    server().stop();
    EXPECT_FALSE(RunGuarded([&] { Scalar(m_dm, QStringLiteral("SELECT COUNT(*) FROM T_USERS")); }));
    // One failed step gives one message. It is checked before the close, which fails as well and
    // would add to the count.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(
        QStringLiteral("The connection to the database server was lost.")))
        << messages.texts()[0].toStdString();
    // Closing the desktop's database says the same and does not wait either.
    EXPECT_FALSE(RunGuarded([&] { m_dm.CloseDatabase(); }));
    // The next tests need the server, and TearDown removes this test's copy from its data folder.
    // The error that a second close may give there is caught.
    EXPECT_TRUE(server().start()) << server().failure().toStdString();
}
