#pragma once
// Bringing an office's database file to the current schema, and checking
// one: the same work for ovractl and the client.

#include "db/schema_version.h"
#include "platform/fbsql/fbsql.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace ovra {

// The attachments to the database other than this one (desktops, ovractl,
// isql-fb), one line each: "SYSDBA from 10.0.0.5, /usr/bin/ovraclient (pid 4242)".
QStringList OtherAttachments(fbsql::Database &db, fbsql::Transaction &tr);

// "zivuvedura.fdb" gives "zivuvedura-before-upgrade-2026-12-14.fbk" beside it;
// when that name is taken on this machine, "...-2.fbk" and so on.
QString UpgradeBackupName(const QString &connection, const QDate &today);

// Why the programs refuse a file of another version, in one paragraph.
QString VersionMismatchMessage(const QString &connection, const schema::Found &found);

struct UpgradeOutcome {
    enum Result {
        AlreadyCurrent,
        Upgraded,
        NotOurs,        // no tables of this program
        Newer,          // a version this program does not know
        OthersAttached, // lines: who
        RowsBreakRules, // lines: each row and its rule
        Failed,         // a step or the backup failed; lines: why
    };
    Result result = Failed;
    schema::Found before;
    int reached = 0;    // the version the file holds afterwards
    QString backupFile; // written before the first step
    QString summary;    // what happened, in one paragraph
    QStringList lines;
    bool ok() const { return result == AlreadyCurrent || result == Upgraded; }
};

// Attaches, and refuses a newer file, other attachments and rows that a new
// rule refuses, changing nothing; else writes the backup through the
// engine's services, then applies each missing step. `progress` hears each
// stage in a line.
UpgradeOutcome UpgradeDatabase(const QString &connection, const fbsql::Database::Params &params,
                               const QDate &today,
                               const std::function<void(const QString &)> &progress = {});

struct CheckOutcome {
    schema::Found found;
    QStringList problems; // empty: all is well
    QStringList report;   // every line, problems included
};

// The engine's validation of every page through its services (as gfix -v
// -full does; the online validation where other programs have the file open),
// the schema version, and the rows that break a rule of the current schema.
CheckOutcome CheckDatabase(const QString &connection, const fbsql::Database::Params &params);

} // namespace ovra
