#include "core/program_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

// A user folder of the client, made on first use, shared by both programs
// whatever name the running program has.
QString userFolder(QStandardPaths::StandardLocation location)
{
    const QString dir =
        QDir(QStandardPaths::writableLocation(location)).filePath(QLatin1String(kFolderName));
    QDir().mkpath(dir);
    return QDir::toNativeSeparators(dir);
}

} // namespace

bool ProgramFolderWritable(const QString &programDir)
{
    const QFileInfo info(programDir);
    return info.isDir() && info.isWritable();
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

QString InstalledSettingsTemplate()
{
    return QString::fromUtf8(OVRA_SETTINGS_TEMPLATE);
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
