#include "platform/shell/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace shell {

namespace {

#ifndef Q_OS_WIN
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

#endif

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
#ifdef Q_OS_WIN
    // The shell opens it with the program registered for its type, and says
    // so when there is none.
    const std::wstring native = QDir::toNativeSeparators(file).toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", native.c_str(),
                                                                  nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
#else
    if (!desktopHasApplicationFor(file))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
#endif
}

} // namespace shell

namespace shell {

QString LoginName()
{
    // The account, not the environment: a scheduled command or a service has
    // no USER set.
#ifdef Q_OS_WIN
    wchar_t name[256];
    DWORD size = DWORD(std::size(name));
    if (::GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, int(size - 1));
    return qEnvironmentVariable("USERNAME");
#else
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? qEnvironmentVariable("USERNAME") : name;
#endif
}

} // namespace shell
