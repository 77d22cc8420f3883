/*
 * Gives the server tests a running Firebird server and a fresh copy of the demo database. A global
 * test environment starts the server through scripts/firebird-server, whose last output line
 * becomes the prefix of the connection strings, and stops it at the end. ServerDbTest::SetUp
 * copies the template database into the server's data folder, opens it with m_dm and fills the
 * global State; TearDown closes it and removes the copy. ServerExchangeTest adds an FTP server and
 * a program directory with ovractl and its settings. A test may stop the server, but has to start
 * it again for the tests that follow.
 */
#include "server_fixture.h"

#include "db_fixture.h"

#include "core/State.h"
#include "ui/data_module.h"
#include "core/install_settings.h"
#include "core/settings.h"
#include "db/create_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <zip.h>

using namespace ovra;

namespace servertest {

namespace {

// Started before any test creates or opens a database, so the server's
// processes inherit no open database file of this program.
class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Server::instance().start(); }
    void TearDown() override { Server::instance().stop(); }
};

// The initializer runs during static initialization, so the environment is registered before the
// tests run. GoogleTest takes ownership of the object, which is why nothing deletes it.
const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);
    return true;
}();

} // namespace

Server &Server::instance()
{
    static Server server;
    return server;
}

QString Server::script(const QStringList &args, int *exitCode) const
{
    QProcess process;
    // Merged channels put the script's error messages into the same text that start() keeps as the
    // failure reason.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(qEnvironmentVariable("OVRA_TEST_SOURCE")
                      + QStringLiteral("/scripts/firebird-server"),
                  args);
    *exitCode = -1;
    if (!process.waitForStarted(10000))
        return QStringLiteral("scripts/firebird-server did not run: ") + process.errorString();
    // A script that did not start, ran over 60 seconds or crashed leaves the exit code at -1,
    // which start() treats like a failing exit code.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        *exitCode = process.exitCode();
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

bool Server::start()
{
    // A folder of this build's own that the server's user can reach; a
    // server left by an interrupted run of the same build is stopped first.
    if (m_folder.isEmpty()) {
        // The hash of the build's path gives the same folder on each run of one build, so the stop
        // below finds a server left there.
        const QString build = qEnvironmentVariable("OVRA_TEST_BINARY");
        m_folder = QDir::tempPath() + QStringLiteral("/ovra-test-server-")
                   + QString::number(qHash(build), 16);
    }
    int rc = 0;
    // Without a port this is the first start, the one time a leftover server is looked for. A
    // later start passes the known port on, so connection strings made before a stop still work
    // after it.
    if (m_port.isEmpty())
        script({QStringLiteral("stop"), m_folder}, &rc);
    QStringList args{QStringLiteral("start"), m_folder};
    if (!m_port.isEmpty())
        args << QStringLiteral("--port") << m_port;
    const QString output = script(args, &rc);
    const QString last = output.section(u'\n', -1);
    if (rc != 0 || !last.startsWith(QLatin1String("127.0.0.1/"))) {
        m_failure = output.isEmpty() ? QStringLiteral("no output") : output;
        m_running = false;
        return false;
    }
    m_prefix = last;
    m_port = last.section(u'/', 1).section(u':', 0, 0);
    m_running = true;
    return true;
}

void Server::stop()
{
    // A server that failed to start or is stopped already needs no script call. The folder, prefix
    // and port are kept for the next start().
    if (!m_running)
        return;
    int rc = 0;
    script({QStringLiteral("stop"), m_folder}, &rc);
    m_running = false;
}

QString Server::dataPath(const QString &name) const
{
    return m_folder + QStringLiteral("/data/") + name;
}

fbsql::Database::Params Params()
{
    return testdb::Params();
}

fbsql::Database::Params OfficeParams()
{
    fbsql::Database::Params office;
    office.user = QStringLiteral("OFFICE");
    office.role = QStringLiteral("ADMIN");
    // If the file cannot be opened the password stays empty, and the failure shows at the login
    // instead of here.
    QFile passwordFile(
        QDir(Server::instance().folder()).filePath(QStringLiteral("office-password")));
    if (passwordFile.open(QIODevice::ReadOnly))
        office.password = QString::fromUtf8(passwordFile.readAll()).trimmed();
    return office;
}

void ServerDbTest::SetUp()
{
    // The skip returns from SetUp before m_name is set; TearDown still runs and then finds no file
    // to remove.
    if (!server().running())
        GTEST_SKIP() << "The Firebird server could not be started by scripts/firebird-server, "
                        "so the server tests do not run: "
                     << server().failure().toStdString();
    ResetProgramState();
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_name = QString::fromLatin1(info->name()) + QStringLiteral(".fdb");
    const QString file = server().dataPath(m_name);
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(testdb::TemplatePath(true), file));
    // The server's user writes it.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                    | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    m_conn = server().connection(m_name);
    const fbsql::Database::Params desktop = DesktopParams();
    // The grant is made as the Params() user and must come before m_dm logs in with that role.
    if (desktop.user != Params().user)
        GrantOfficeRole(m_conn, Params(), desktop.user);
    m_dm.SetConnectionParams(desktop);
    ASSERT_TRUE(m_dm.OpenDatabase(m_conn)) << m_dm.OpenError().toStdString();
    SetDataModule(&m_dm);
    State.SchemeId = testdb::DemoScheme;
    State.YearIndex = testdb::DemoYear;
    State.YearDescr = Tdm::YearToDescr(testdb::DemoYear);
    State.SchemeName = QStringLiteral("Demo irrigation scheme");
}

void ServerDbTest::TearDown()
{
    try {
        m_dm.CloseDatabase();
    } catch (const std::exception &) {
        // A test whose server went away leaves nothing to close.
    }
    // m_dm dies with the fixture, so the global pointer must not outlive it; a module that a test
    // has set instead is left alone.
    if (HasDataModule() && &DataModule() == &m_dm)
        SetDataModule(nullptr);
    MainHooks() = m_main;
    if (!m_name.isEmpty())
        QFile::remove(server().dataPath(m_name));
}

std::unique_ptr<Tdm> ServerDbTest::OpenDesktop()
{
    // State is shared by the whole process, so the second desktop's open must not change the file
    // name the first one works with.
    const QString keep = State.DBFileName;
    auto desktop = std::make_unique<Tdm>();
    desktop->SetConnectionParams(DesktopParams());
    EXPECT_TRUE(desktop->OpenDatabase(m_conn)) << desktop->OpenError().toStdString();
    State.DBFileName = keep;
    return desktop;
}

void ServerDbTest::PrepareMainWindow(const QString &programDir)
{
    const QDir dir(programDir);
    // The lambda holds its own copy of the path, because the hook is called after the argument is
    // gone.
    MainHooks().ProgramDir = [programDir] { return programDir; };
    SetSettingsFilePath(dir.filePath(QStringLiteral("zivuvedura.cfg")));
    install::SetInstallSettingsPath(dir.filePath(QStringLiteral("ovraclient.ini")));
    install::SetKeychainEnabled(false);
    m_dm.CloseDatabase(); // the window opens it itself
    State.DBFileName = m_conn;
}

void ServerDbTest::Exec(Tdm &desktop, const QString &sql)
{
    auto q = desktop.NewQuery();
    q->add(sql);
    q->execute();
}

fbsql::Value ServerDbTest::Scalar(Tdm &desktop, const QString &sql)
{
    auto q = desktop.NewQuery();
    q->add(sql);
    q->open();
    return q->value(0, 0);
}

void ServerExchangeTest::SetUp()
{
    ServerDbTest::SetUp();
    // A skip or a failed ASSERT in the base SetUp returns from that function alone, so it has to
    // be asked for again here.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(m_appDir.isValid());
    ASSERT_TRUE(m_ftp.start()) << m_ftp.errorString().toStdString();
    QDir(m_ftp.root()).mkpath(QStringLiteral("demo/orders"));
    QDir(m_ftp.root()).mkpath(QStringLiteral("demo/orders_qh"));
    QSettings ini(m_appDir.filePath(QStringLiteral("ovraclient.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("ftp/host"), m_ftp.address());
    ini.setValue(QStringLiteral("ftp/user"), m_ftp.options().user);
    ini.setValue(QStringLiteral("ftp/password"), m_ftp.options().password);
    ini.setValue(QStringLiteral("ftp/tls"), QStringLiteral("off"));
    ini.setValue(QStringLiteral("ftp/timeout"), 5);
    const fbsql::Database::Params desktop = DesktopParams();
    if (desktop.user != Params().user) {
        ini.setValue(QStringLiteral("database/user"), desktop.user);
        ini.setValue(QStringLiteral("database/password"), desktop.password);
        ini.setValue(QStringLiteral("database/role"), desktop.role);
    }
    // The settings must be on disk before ovractl, a separate process, reads them.
    ini.sync();
    ASSERT_TRUE(QFile::copy(testprog::OvractlPath(), m_appDir.filePath(QStringLiteral("ovractl"))));
}

QProcess *ServerExchangeTest::startOvractl(QStringList args)
{
    args << QStringLiteral("--database") << m_conn << QStringLiteral("--settings")
         << m_appDir.filePath(QStringLiteral("ovraclient.ini"));
    auto *p = new QProcess;
    // The fixture owns the process before it starts, so one that a test leaves running ends with
    // the fixture.
    m_processes.emplace_back(p);
    p->start(m_appDir.filePath(QStringLiteral("ovractl")), args);
    return p;
}

void ServerExchangeTest::PutOrderFile(const QByteArray &lines)
{
    const QString zipPath = m_ftp.localPath(QStringLiteral("demo/orders/wo_1_20262027.zip"));
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE,
                          &error);
    ASSERT_NE(zip, nullptr);
    // The last argument 0 leaves the buffer with the caller. libzip reads it in zip_close, so
    // lines must live until then.
    zip_source_t *source = zip_source_buffer(zip, lines.constData(), zip_uint64_t(lines.size()), 0);
    ASSERT_GE(zip_file_add(zip, "wo_1_20262027.txt", source, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(zip), 0);
}

testprog::Run ServerExchangeTest::finish(QProcess *p)
{
    testprog::Run run;
    if (p->waitForFinished(120000))
        run.exitCode = p->exitCode();
    run.out = QString::fromLocal8Bit(p->readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p->readAllStandardError());
    return run;
}

} // namespace servertest
