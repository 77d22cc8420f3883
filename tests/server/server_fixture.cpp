#include "server_fixture.h"

#include "db_fixture.h"

#include "core/State.h"
#include "ui/data_module.h"
#include "core/install_settings.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>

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
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(qEnvironmentVariable("OVRA_TEST_SOURCE")
                      + QStringLiteral("/scripts/firebird-server"),
                  args);
    *exitCode = -1;
    if (!process.waitForStarted(10000))
        return QStringLiteral("scripts/firebird-server did not run: ") + process.errorString();
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        *exitCode = process.exitCode();
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

bool Server::start()
{
    // A folder of this build's own that the server's user can reach; a
    // server left by an interrupted run of the same build is stopped first.
    if (m_folder.isEmpty()) {
        const QString build = qEnvironmentVariable("OVRA_TEST_BINARY");
        m_folder = QDir::tempPath() + QStringLiteral("/ovra-test-server-")
                   + QString::number(qHash(build), 16);
    }
    int rc = 0;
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

void ServerDbTest::SetUp()
{
    if (!server().running())
        GTEST_SKIP() << "The Firebird server could not be started by scripts/firebird-server, "
                        "so the server tests do not run: "
                     << server().failure().toStdString();
    ResetProgramState();
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_name = QString::fromLatin1(info->name()) + QStringLiteral(".fdb");
    const QString file = server().dataPath(m_name);
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(testdb::TemplatePath(true), file));
    // The server's user writes it.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                    | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
    m_conn = server().connection(m_name);
    m_dm.SetConnectionParams(Params());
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
    if (HasDataModule() && &DataModule() == &m_dm)
        SetDataModule(nullptr);
    MainHooks() = m_main;
    if (!m_name.isEmpty())
        QFile::remove(server().dataPath(m_name));
}

std::unique_ptr<Tdm> ServerDbTest::OpenDesktop()
{
    const QString keep = State.DBFileName;
    auto desktop = std::make_unique<Tdm>();
    desktop->SetConnectionParams(Params());
    EXPECT_TRUE(desktop->OpenDatabase(m_conn)) << desktop->OpenError().toStdString();
    State.DBFileName = keep;
    return desktop;
}

void ServerDbTest::PrepareMainWindow(const QString &programDir)
{
    const QDir dir(programDir);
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

} // namespace servertest
