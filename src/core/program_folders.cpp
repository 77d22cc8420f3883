#include "core/program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

// Set by the build from the install layout: the help folder relative to the
// programs' folder, and the template's absolute path.
#ifndef OVRA_HELP_FROM_BINDIR
#define OVRA_HELP_FROM_BINDIR "../share/ovraclient/docs"
#endif
#ifndef OVRA_SETTINGS_TEMPLATE
#define OVRA_SETTINGS_TEMPLATE "/etc/ovraclient.ini"
#endif

namespace ovra {

namespace folders {

namespace {

constexpr char kFolderName[] = "ovraclient";

QString withSeparator(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(u'/') || dir.endsWith(QDir::separator()))
        return dir;
    return dir + QDir::separator();
}

// The base of a user folder: on Windows the folders Windows names in the
// user's environment, %APPDATA% (settings, which roam with the user) and
// %LOCALAPPDATA% (exchange files, which stay on the desktop).
QString userBase(QStandardPaths::StandardLocation location)
{
#ifdef Q_OS_WIN
    const QString named = qEnvironmentVariable(location == QStandardPaths::GenericConfigLocation
                                                   ? "APPDATA"
                                                   : "LOCALAPPDATA");
    if (!named.isEmpty())
        return QDir::fromNativeSeparators(named);
#endif
    return QStandardPaths::writableLocation(location);
}

// A user folder of the client, made on first use, shared by both programs
// whatever name the running program has.
QString userFolder(QStandardPaths::StandardLocation location)
{
    const QString dir = QDir(userBase(location)).filePath(QLatin1String(kFolderName));
    QDir().mkpath(dir);
    return QDir::toNativeSeparators(dir);
}

} // namespace

#ifdef Q_OS_WIN
namespace {

// Below "Program Files" nothing is written, even by an administrator's run.
bool belowProgramFiles(const QString &dir)
{
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath()) + u'/';
    for (const char *name : {"ProgramW6432", "ProgramFiles", "ProgramFiles(x86)"}) {
        const QString root = qEnvironmentVariable(name);
        if (!root.isEmpty()
            && path.startsWith(QDir::cleanPath(QDir::fromNativeSeparators(root)) + u'/',
                               Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace
#endif

bool ProgramFolderWritable(const QString &programDir)
{
    const QFileInfo info(programDir);
#ifdef Q_OS_WIN
    // Qt's isWritable() reads the read-only attribute only, not the folder's
    // access list: a file is made there to know.
    if (!info.isDir() || belowProgramFiles(programDir))
        return false;
    QTemporaryFile probe(QDir(programDir).filePath(QStringLiteral(".ovra-write-XXXXXX")));
    return probe.open();
#else
    return info.isDir() && info.isWritable();
#endif
}

QString ExchangeBase(const QString &programDir)
{
    if (ProgramFolderWritable(programDir))
        return withSeparator(programDir);
    return withSeparator(userFolder(QStandardPaths::GenericDataLocation));
}

QString HelpFolder(const QString &programDir)
{
    // An empty program folder stands for the current one, as it always has.
    const QString beside = programDir.isEmpty() ? QStringLiteral("docs")
                                                : QDir(programDir).filePath(QStringLiteral("docs"));
    const QString shared =
        QDir::cleanPath(QDir(programDir).filePath(QLatin1String(OVRA_HELP_FROM_BINDIR)));
    if (!QFileInfo(beside).isDir() && QFileInfo(shared).isDir())
        return withSeparator(QDir::toNativeSeparators(shared));
    return withSeparator(QDir::toNativeSeparators(beside));
}

QString WorkingFolder(const QString &programDir, const QString &current)
{
    if (ProgramFolderWritable(current))
        return current;
    return ExchangeBase(programDir);
}

QString InstalledSettingsTemplate()
{
#ifdef Q_OS_WIN
    // Installed beside the programs, under a name the programs never write.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("ovraclient.ini.template"));
#else
    return QString::fromUtf8(OVRA_SETTINGS_TEMPLATE);
#endif
}

QString DefaultInstallSettingsFile(const QString &programDir, const QString &templatePath)
{
    if (ProgramFolderWritable(programDir))
        return QDir(programDir).filePath(QStringLiteral("ovraclient.ini"));
    const QString own = QDir(userFolder(QStandardPaths::GenericConfigLocation))
                            .filePath(QStringLiteral("ovraclient.ini"));
    if (!QFileInfo::exists(own)) {
        const QString source = templatePath.isEmpty() ? InstalledSettingsTemplate() : templatePath;
        // The copy holds the office's FTP host and logins; its secrets are the user's own.
        if (QFile::copy(source, own))
            QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner);
    }
    return own;
}

} // namespace folders

} // namespace ovra
