#include "platform/os/file_modes.h"

#include <QFile>

#include <sys/stat.h>
#include <utility>

namespace platform {

namespace {

// The process's umask. Read from /proc where it can be: setting it to read it
// would leave it at zero for a moment, while the database engine's threads may
// create files of their own.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

QFileDevice::Permissions NewFileRights()
{
    const mode_t mask = currentUmask();
    const auto allowed = [mask](mode_t bit) { return (mask & bit) == 0; };
    QFileDevice::Permissions rights;
    const std::pair<mode_t, QFileDevice::Permission> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner}, {S_IWUSR, QFileDevice::WriteOwner},
        {S_IRGRP, QFileDevice::ReadGroup}, {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther}, {S_IWOTH, QFileDevice::WriteOther}};
    for (const auto &[bit, right] : bits) {
        if (allowed(bit))
            rights |= right;
    }
    return rights;
}

} // namespace platform
