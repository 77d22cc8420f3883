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
        const testprog::Run created = testprog::Ovractl({QStringLiteral("create-database"),
                                                         m_database, QStringLiteral("--demo")});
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
    testprog::Background client(testprog::ClientPath(), {QStringLiteral("--settings"), m_settings},
                                m_env, m_dir.path());
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(client.waitHolding(m_database, 60000)) << client.output().toStdString();
    const QStringList loaded = client.loadedLibraries();
    ASSERT_FALSE(loaded.filter(QStringLiteral("libQt6Widgets")).isEmpty()) << "maps not read";
    EXPECT_TRUE(loaded.filter(QStringLiteral("libcurl")).isEmpty());
    EXPECT_TRUE(loaded.filter(QStringLiteral("libzip")).isEmpty());
    EXPECT_EQ(client.signalAndWait(SIGTERM, kEndsWithinMs), 0) << client.output().toStdString();
}

// ovractl on the file the client has open: the message names the client and
// proposes no server, since none holds the file.
TEST_F(ClientProcess, AFileAnotherProgramHasOpenIsNamedAsSuch)
{
    testprog::Background client(testprog::ClientPath(), {QStringLiteral("--settings"), m_settings},
                                m_env, m_dir.path());
    ASSERT_TRUE(client.waitHolding(m_database, 60000)) << client.output().toStdString();
    const testprog::Run run = testprog::Ovractl(
        {QStringLiteral("export"), QStringLiteral("users"), QStringLiteral("--csv"),
         m_dir.filePath(QStringLiteral("users.csv")), QStringLiteral("--database"), m_database,
         QStringLiteral("--settings"), m_settings});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("is open in another program on this computer "
                                                "(ovraclient, process ")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("server"))) << run.err.toStdString();
    EXPECT_EQ(client.signalAndWait(SIGTERM, kEndsWithinMs), 0) << client.output().toStdString();
}

TEST_P(EndingOnASignal, TheClientClosesAsOnExitWritesItsSettingsAndLetsGoOfTheDatabase)
{
    const QString settingsFile = m_dir.filePath(QStringLiteral("zivuvedura.cfg"));
    ASSERT_FALSE(QFile::exists(settingsFile));
    testprog::Background client(testprog::ClientPath(), {QStringLiteral("--settings"), m_settings},
                                m_env, m_dir.path());
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(client.waitHolding(m_database, 60000)) << client.output().toStdString();

    EXPECT_EQ(client.signalAndWait(GetParam().signo, kEndsWithinMs), 0)
        << client.output().toStdString();

    QFile written(settingsFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "settings were not written on the way out";
    EXPECT_TRUE(written.readAll().startsWith("DBFileName,zivuvedura.fdb\r\n"));
}

// A box at start-up waits for the clerk (the database cannot be opened: it is
// missing, or another client has it open): a signal still ends the client.
TEST_P(EndingOnASignal, TheClientEndsWhileABoxOfItsStartWaits)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    testprog::Background holder(testprog::ClientPath(), {QStringLiteral("--settings"), m_settings},
                                m_env, m_dir.path());
    ASSERT_TRUE(holder.waitHolding(m_database, 60000)) << holder.output().toStdString();
    struct Case {
        const char *name;
        QString folder; // where zivuvedura.fdb is looked for
    };
    const Case cases[] = {{"a missing database", empty.path()},
                          {"a database another client has open", m_dir.path()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testprog::Background client(testprog::ClientPath(),
                                    {QStringLiteral("--settings"), m_settings}, m_env, c.folder);
        ASSERT_TRUE(client.started());
        // Started, the signal handled, and waiting: its box is up ("Could not
        // open ZivuVedura database!").
        ASSERT_TRUE(client.waitCatching(GetParam().signo, 60000)) << client.output().toStdString();
        EXPECT_EQ(client.signalAndWait(GetParam().signo, kEndsWithinMs), 0)
            << client.output().toStdString();
    }
    EXPECT_EQ(holder.signalAndWait(SIGTERM, kEndsWithinMs), 0) << holder.output().toStdString();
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
                  .arg(silent.serverPort())
                  .toUtf8());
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
