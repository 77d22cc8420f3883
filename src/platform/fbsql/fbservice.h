#pragma once
// Backup and restore through Firebird's services: the engine that holds the
// database (the embedded one, or a server) writes and reads the backup file
// itself, and its verbose output comes back line by line as progress.

#include "fbsql.h"

#include <QString>

#include <functional>

namespace fbsql {

// A connection string taken apart: the server ("host:" or "host/port:",
// empty for the embedded engine) and the file as that engine sees it.
struct ConnectionParts {
    QString server;
    QString path;
    bool remote() const { return !server.isEmpty(); }
};
ConnectionParts SplitConnection(const QString &connection);

// Whether the engine's files are files of this machine (the embedded engine,
// or a server on localhost), which can be checked and renamed from here.
bool OnThisMachine(const ConnectionParts &parts);

// Called with each line of the engine's verbose output.
using ServiceProgress = std::function<void(const QString &line)>;

// Writes a backup of the database. Through a server the file is a path on the
// server's machine, written by the server's user. On this machine the backup
// is written under a temporary name and renamed when whole, so a failed
// backup leaves an earlier file of the same name as it was, and it gets the
// database file's mode (where this user may set it).
void BackupDatabase(const QString &connection, const QString &backupFile,
                    const Database::Params &params, const ServiceProgress &progress);

// Restores a backup into a new database file. An existing file is refused
// unless replace is set; then the backup is restored under a temporary name
// beside it and renamed over it only once the restore has succeeded, so a
// failed restore leaves the old file as it was. Through a server, replacing
// works on the server's own machine (localhost), where the file can be renamed;
// a server elsewhere refuses an existing file itself.
void RestoreDatabase(const QString &backupFile, const QString &target,
                     const Database::Params &params, bool replace, const ServiceProgress &progress);

// The engine's validation of every page, record and index of the database,
// as gfix -v -full does it; it needs the database to itself. Errors raise a
// DatabaseError whose text sums them up ("Number of data page errors : 1"),
// and the engine logs each one in its own log.
void ValidateDatabaseFully(const QString &connection, const Database::Params &params);
// Whether ValidateDatabaseFully failed because other programs have the file open.
bool ValidationNeedsTheFileAlone(const DatabaseError &error);

// The engine's online validation of every data and index page, while other
// programs may stay attached. Each table's line ends in "is ok" or says how
// many errors it found; errors come as "Error: ..." lines.
void ValidateDatabase(const QString &connection, const Database::Params &params,
                      const ServiceProgress &progress);

// Ends every attachment to the database at once and lets no new one in (as
// gfix -shut full -force 0 does); the attached programs get "connection lost".
void ShutDownDatabase(const QString &connection, const Database::Params &params);
// Lets attachments in again after a shutdown.
void BringDatabaseOnline(const QString &connection, const Database::Params &params);

// The temporary name a backup or a replacing restore writes beside its file.
QString RestoringName(const QString &path);

} // namespace fbsql
