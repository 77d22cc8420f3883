#include "fblock.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace fbsql {

namespace {

// A folder that this user alone owns and may write, made when missing.
bool ownFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid())
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace

void UseOwnLockFolder()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    QStringList candidates;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        candidates << runtime + QStringLiteral("/firebird");
    candidates << QDir::homePath() + QStringLiteral("/.cache/ovraclient/firebird-lock");
    for (const QString &folder : candidates) {
        if (ownFolder(folder)) {
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
            return;
        }
    }
    // Nowhere of its own: the engine's default stays, as before.
}

} // namespace fbsql
