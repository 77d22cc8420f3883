#pragma once
// Files replaced only when the new one is whole.

#include <QSaveFile>
#include <QString>

namespace platform {

// Commits `file` (opened, `bytes` written to it) only when every byte reached
// the disk: a nearly full disk may take part of the last bytes and still let
// the commit succeed. Otherwise the old file stays, the new one is dropped,
// and *why says what went wrong.
bool CommitWhole(QSaveFile &file, qint64 bytes, QString *why);

} // namespace platform
