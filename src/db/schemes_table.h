#pragma once
// The one home of the schemes table: the scheme window's writes, the read of
// a scheme's record and the emptying of the database, which starts from the
// schemes.

#include "db/write_mode.h"

#include <QString>

class Tdm;
struct TSchemeRec;

namespace ovra {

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

// The reads and writes of T_SCHEME, on the data module's one transaction.
class SchemesTable {
public:
    explicit SchemesTable(Tdm &dm);

    // Inserts the scheme, replaces the one stored under OLDSCHEME, or deletes
    // the one under SCHEME; without committing.
    void Write(const SchemeRow &row, WriteMode mode);
    // Deletes every scheme, and with them what the database keeps per
    // scheme; commits.
    void DeleteAll();
    // Fills `scheme` from V_SCHEME; false, and `scheme` as it was, when there
    // is no such scheme.
    bool Read(int id, TSchemeRec &scheme);

private:
    Tdm &m_dm;
};

} // namespace ovra
