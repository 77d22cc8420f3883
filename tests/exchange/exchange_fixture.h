#pragma once
// The demo scheme's database, a program directory of its own, and a real FTP
// server whose folders are laid out as the central system's: /demo/orders,
// /demo/orders_qh. The installation settings point at the server.

#include "db_fixture.h"
#include "ftp_server.h"

#include "core/State.h"
#include "core/install_settings.h"
#include "exchange/exchange_window.h"
#include "exchange/transfer_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <zip.h>

#include <memory>
#include <utility>
#include <vector>

using namespace ovra;

namespace exchangetest {

using Entries = std::vector<std::pair<QString, QByteArray>>;

// A ZIP archive holding the given entries, names as they stand (also "../x").
inline void WriteZip(const QString &path, const Entries &entries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << "zip_open " << error;
    for (const auto &[name, data] : entries) {
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()),
                                                 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0)
            << zip_strerror(zip);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a run of a built program printed, and how it ended.
struct ProgramRun {
    int exitCode = -1;
    QStringList out; // standard output's lines
    QString err;
};

// Runs ovractl of a program directory on a database, with the installation
// settings in force, as a scheduled task would.
inline ProgramRun RunOvractl(const QString &appDir, QStringList args, const QString &database)
{
    args << QStringLiteral("--database") << database << QStringLiteral("--settings")
         << install::InstallSettingsPath();
    QProcess process;
    process.start(QDir(appDir).filePath(QStringLiteral("ovractl")), args);
    ProgramRun run;
    if (process.waitForFinished(120000))
        run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Puts the built ovractl into a program directory, as its installation would.
inline void CopyOvractl(const QString &appDir)
{
    const QString built = qEnvironmentVariable("OVRA_TEST_BINARY") + QStringLiteral("/bin/ovractl");
    ASSERT_TRUE(QFile::copy(built, QDir(appDir).filePath(QStringLiteral("ovractl"))))
        << built.toStdString();
}

class ExchangeTest : public testdb::DemoDbTest {
protected:
    void SetUp() override
    {
        qputenv("OVRA_NO_KEYCHAIN", "1");
        install::SetKeychainEnabled(false);
        ASSERT_TRUE(m_appDir.isValid());
        install::SetInstallSettingsPath(m_appDir.filePath(QStringLiteral("ovraclient.ini")));
        // The server first: a process started later would inherit the
        // database file's lock, and ovractl could not open the file.
        StartServer();
        DemoDbTest::SetUp();
        State.AppDir = QDir::toNativeSeparators(m_appDir.path()) + QDir::separator();
        ASSERT_TRUE(m_dm.LoadScheme(testdb::DemoScheme));
    }

    void TearDown() override
    {
        m_server.reset();
        install::SetInstallSettingsPath({});
        DemoDbTest::TearDown();
    }

    void StartServer(FtpServer::Options options = {})
    {
        m_server = std::make_unique<FtpServer>(std::move(options));
        ASSERT_TRUE(m_server->start()) << m_server->errorString().toStdString();
        QDir root(m_server->root());
        root.mkpath(QStringLiteral("demo/orders"));
        root.mkpath(QStringLiteral("demo/orders_qh"));
        SetFtpLogin(m_server->options().user, m_server->options().password);
    }

    void SetFtpLogin(const QString &user, const QString &password)
    {
        QSettings ini(install::InstallSettingsPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("ftp/host"), m_server->address());
        ini.setValue(QStringLiteral("ftp/user"), user);
        ini.setValue(QStringLiteral("ftp/password"), password);
        ini.setValue(QStringLiteral("ftp/tls"), QStringLiteral("off"));
        ini.setValue(QStringLiteral("ftp/timeout"), 5);
        ini.sync();
    }

    // The host as the log names it.
    QString Host() const { return m_server->address(); }
    QString OrdersDir() const { return OrdersFolder(State.AppDir); }

    int Count(const QString &sql) { return Scalar(sql).asInt(); }
    int OrderCount()
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM T_ORDERS WHERE SCHEME = 1 AND YR = 33"));
    }

    QTemporaryDir m_appDir;
    std::unique_ptr<FtpServer> m_server;
};

// A report that runs a step of the test at the first progress of a transfer
// (stopping the server, pressing Close).
class TriggerReport : public TextReport {
public:
    std::function<void()> OnFirstProgress;

    void ReplaceLastLine(const QString &line) override
    {
        TextReport::ReplaceLastLine(line);
        if (OnFirstProgress) {
            auto step = std::move(OnFirstProgress);
            OnFirstProgress = nullptr;
            step();
        }
    }
};

} // namespace exchangetest
