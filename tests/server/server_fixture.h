#pragma once
// One Firebird server for the whole test program, started by
// scripts/firebird-server in a folder of its own before any test and stopped
// after the last. Where it cannot start, every server test is skipped with
// the reason.

#include "ftp_server.h"
#include "programs.h"

#include "app/main_hooks.h"
#include "db/_dm.h"
#include "platform/fbsql/fbsql.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ovra;

namespace servertest {

class Server {
public:
    static Server &instance();

    bool start(); // false with failure()
    void stop();
    bool running() const { return m_running; }
    QString failure() const { return m_failure; }

    QString folder() const { return m_folder; }
    QString prefix() const { return m_prefix; } // "127.0.0.1/PORT:"
    // A file of the server's data folder, and its connection string.
    QString dataPath(const QString &name) const;
    QString connection(const QString &name) const { return m_prefix + dataPath(name); }

private:
    QString script(const QStringList &args, int *exitCode) const;
    QString m_folder;
    QString m_prefix;
    QString m_port;
    QString m_failure;
    bool m_running = false;
};

fbsql::Database::Params Params();
// The office user the desktops log in as (OFFICE with the role ADMIN), and
// the password scripts/firebird-server made up for it.
fbsql::Database::Params OfficeParams();

// A copy of the demo database in the server's folder, opened through the
// server by the data module of this desktop (the windows' one).
class ServerDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Server &server() { return Server::instance(); }
    // The user this desktop logs in as: SYSDBA, or the office user (who is
    // given the role on the test's copy of the database first).
    virtual fbsql::Database::Params DesktopParams() const { return Params(); }
    // Another desktop on the same database.
    std::unique_ptr<Tdm> OpenDesktop();
    // The main window's program folder and settings in programDir, and the
    // database left for the window to open through the server.
    void PrepareMainWindow(const QString &programDir);
    static void Exec(Tdm &desktop, const QString &sql);
    static fbsql::Value Scalar(Tdm &desktop, const QString &sql);

    QString m_name;
    QString m_conn;
    Tdm m_dm;
    MainWindowHooks m_main = MainHooks(); // given back after each test
};

// ovractl exchange commands from their own program directory, against a real
// FTP server and the database through the server, as this desktop's user.
class ServerExchangeTest : public ServerDbTest {
protected:
    void SetUp() override;

    QProcess *startOvractl(QStringList args);
    // The year's order archive on the FTP server, holding these lines.
    void PutOrderFile(const QByteArray &lines);
    static testprog::Run finish(QProcess *p);

    QTemporaryDir m_appDir;
    FtpServer m_ftp;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace servertest
