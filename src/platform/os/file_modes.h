#pragma once
// The rights of new files, and putting a finished file in place of another.

#include <QFileDevice>

namespace platform {

// The rights a new file of this process gets: read and write for everyone,
// less the process's umask.
QFileDevice::Permissions NewFileRights();

// Puts the closed file `from` in place of `to` in one step, replacing a `to`
// that exists (Windows' plain rename refuses that); `to` is never missing
// or half there. False with the system's reason in `error` when it cannot.
bool PutFileInPlace(const QString &from, const QString &to, QString *error = nullptr);

} // namespace platform
