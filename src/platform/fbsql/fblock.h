#pragma once
// Where the embedded engine keeps its lock files, and who holds a database file.

#include <QString>

namespace fbsql {

// The engine's default lock folder (/tmp/firebird) belongs to whichever user
// of the computer used an embedded engine first, and every other user's
// attach then fails on it. A program calls this first, before the engine
// loads: unless FIREBIRD_LOCK names a folder, the engine of this process
// takes one of this user's own ($XDG_RUNTIME_DIR/firebird, else
// ~/.cache/ovraclient/firebird-lock). Two users on one file still exclude
// each other: the engine locks the database file itself.
void UseOwnLockFolder();

// The program that holds the engine's lock on a database file of this
// computer (an embedded engine or a server locks the whole file), from
// /proc/locks, which shows every user's locks: its name ("ovraclient") and
// process id; no name when nobody holds the file. Nothing is written to it.
struct FileHolder {
    QString program;
    qint64 pid = 0;
    bool held() const { return pid != 0; }
    // A Firebird server serves the file.
    bool server() const;
};
FileHolder HolderOf(const QString &file);

} // namespace fbsql
