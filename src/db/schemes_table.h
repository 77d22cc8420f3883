#pragma once
// The one home of the schemes table: the scheme window's writes and the
// emptying of the database, which starts from the schemes.

#include "db/write_mode.h"

#include <QString>

class Tdm;

// One field per column the write sends, the old key and nothing else.
struct SchemeRow {
    int SCHEME = 0;
    QString NAME;
    QString TELNR;
    QString FAXNR;
    QString EMAIL;
    int STARTMNTH = 0;
    int STARTDAY = 0;
    QString OPENTIME;
    QString FTPREMOTEPATH;
    int OLDSCHEME = 0;
};

// Inserts the scheme, replaces the one stored under OLDSCHEME, or deletes
// the one under SCHEME; on the one transaction, without committing.
void WriteScheme(Tdm &dm, const SchemeRow &row, WriteMode mode);

// Deletes every scheme, and with them what the database keeps per scheme;
// commits.
void DeleteAllSchemes(Tdm &dm);
