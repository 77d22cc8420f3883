#include "platform/shell/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace shell {

namespace {

// Whether the desktop names an application for the file's type. xdg-open
// itself starts nothing when there is none and says so on standard error
// only. Without xdg-mime the question stays open (true).
bool desktopHasApplicationFor(const QString &file)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString type = QMimeDatabase().mimeTypeForFile(file).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForStarted(5000))
        return true;
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
           && !query.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(file);
    return true;
#endif
}

} // namespace

bool DesktopLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    // A bare name would be looked up on PATH; the caller means a file here.
    const QString file = QFileInfo(program).absoluteFilePath();
    return QProcess::startDetached(file, arguments);
}

bool DesktopLauncher::openDocument(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!desktopHasApplicationFor(file))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace shell

namespace shell {

QString LoginName()
{
    // The account, not the environment: a scheduled command or a service has
    // no USER set.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? qEnvironmentVariable("USERNAME") : name;
}

} // namespace shell
