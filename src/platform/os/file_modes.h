#pragma once
// The rights of new files.

#include <QFileDevice>

namespace platform {

// The rights a new file of this process gets: read and write for everyone,
// less the process's umask.
QFileDevice::Permissions NewFileRights();

} // namespace platform
