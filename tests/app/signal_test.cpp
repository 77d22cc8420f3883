// A desktop logout, a shutdown or Ctrl+C: the built client and ovractl run as
// processes on a database of their own, and are sent SIGTERM, SIGINT or SIGHUP.
#include "programs.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct SignalCase {
    const char *name;
    int signo;
};

const SignalCase kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

// The client ends as a click on Exit ends it, well within the 3 seconds a
// desktop session waits before it kills what is left.
constexpr int kEndsWithinMs = 3000;

// The built client on a demo database of its own, started as users start it.
class ClientProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_database = m_dir.filePath(QStringLiteral("zivuvedura.fdb"));
        m_settings = m_dir.filePath(QStringLiteral("ovraclient.ini"));
        const testprog::Run created =
            testprog::Ovractl({QStringLiteral("create-database"), m_database,
                               QStringLiteral("--demo")});
        ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("OVRA_NO_KEYCHAIN"), QStringLiteral("1"));
    }

    QTemporaryDir m_dir;
    QString m_database;
    QString m_settings;
    QProcessEnvironment m_env;
};

class EndingOnASignal : public ClientProcess, public ::testing::WithParamInterface<SignalCase> {};

// FTP and archives are loaded when a transfer or an archive needs them: a
// start that shows the main window and opens the database does without them.
TEST_F(ClientProcess, StartsWithoutTheFtpAndArchiveLibraries)
{
    testprog::Background client(testprog::ClientPath(),
                                {QStringLiteral("--settings"), m_settings}, m_env, m_dir.path());
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(client.waitHolding(m_database, 60000)) << client.output().toStdString();
    const QStringList loaded = client.loadedLibraries();
    ASSERT_FALSE(loaded.filter(QStringLiteral("libQt6Widgets")).isEmpty()) << "maps not read";
    EXPECT_TRUE(loaded.filter(QStringLiteral("libcurl")).isEmpty());
    EXPECT_TRUE(loaded.filter(QStringLiteral("libzip")).isEmpty());
    EXPECT_EQ(client.signalAndWait(SIGTERM, kEndsWithinMs), 0) << client.output().toStdString();
}

TEST_P(EndingOnASignal, TheClientClosesAsOnExitWritesItsSettingsAndLetsGoOfTheDatabase)
{
    const QString settingsFile = m_dir.filePath(QStringLiteral("zivuvedura.cfg"));
    ASSERT_FALSE(QFile::exists(settingsFile));
    testprog::Background client(testprog::ClientPath(),
                                {QStringLiteral("--settings"), m_settings}, m_env, m_dir.path());
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(client.waitHolding(m_database, 60000)) << client.output().toStdString();

    EXPECT_EQ(client.signalAndWait(GetParam().signo, kEndsWithinMs), 0)
        << client.output().toStdString();

    QFile written(settingsFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "settings were not written on the way out";
    EXPECT_TRUE(written.readAll().startsWith("DBFileName,zivuvedura.fdb\r\n"));
}

// A download stuck on a server that never greets: the command stops at once,
// commits nothing, and says so with a non-zero status.
TEST_P(EndingOnASignal, OvractlStopsItsCommandAtOnceWithAFailure)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QFile ini(m_settings);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[ftp]\nhost=127.0.0.1:%1\nuser=scheme\ntimeout=60\n")
                  .arg(silent.serverPort()).toUtf8());
    ini.close();

    testprog::Background ovractl(testprog::OvractlPath(),
                                 {QStringLiteral("download-orders"), QStringLiteral("--database"),
                                  m_database, QStringLiteral("--settings"), m_settings},
                                 m_env, m_dir.path());
    ASSERT_TRUE(ovractl.started());
    ASSERT_TRUE(silent.waitForNewConnection(60000)) << ovractl.output().toStdString();

    EXPECT_EQ(ovractl.signalAndWait(GetParam().signo, kEndsWithinMs), 128 + GetParam().signo);
    EXPECT_TRUE(ovractl.output().contains(QStringLiteral("stopped by a signal")))
        << ovractl.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingOnASignal, ::testing::ValuesIn(kSignals),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
