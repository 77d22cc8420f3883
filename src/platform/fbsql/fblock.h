#pragma once
// Where the embedded engine keeps its lock files.

namespace fbsql {

// The engine's default lock folder (/tmp/firebird) belongs to whichever user
// of the computer used an embedded engine first, and every other user's
// attach then fails on it. A program calls this first, before the engine
// loads: unless FIREBIRD_LOCK names a folder, the engine of this process
// takes one of this user's own ($XDG_RUNTIME_DIR/firebird, else
// ~/.cache/ovraclient/firebird-lock). Two users on one file still exclude
// each other: the engine locks the database file itself.
void UseOwnLockFolder();

} // namespace fbsql
