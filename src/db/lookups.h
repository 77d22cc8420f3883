#pragma once
// The one home of the lookup tables: the standard rows of every lookup group,
// written with UPDATE OR INSERT, the lookup procedures, and the reads and
// writes of the string lookup rows.

#include "db/write_mode.h"
#include "platform/fbsql/fbsql.h"

#include <QString>
#include <QStringList>

#include <functional>

class Tdm;

namespace ovra {

// One row of T_LOOKUPSTR and its old key.
struct LookupStrRow {
    QString GRP;
    QString IDSTR;
    QString DESCR;
    QString OLDGRP;
    QString OLDIDSTR;
};

// The reads and writes of T_LOOKUP and T_LOOKUPSTR, on the data module's one
// transaction.
class LookupsTable {
public:
    explicit LookupsTable(Tdm &dm);

    // The 68 statements of the standard rows, built only from the constant
    // rows, in the order they run.
    static QStringList InitStatements();
    // Runs every statement through ExecSql, ignoring a failing one, then
    // commits; each statement text is handed to log before it runs.
    void Init(const std::function<void(const QString &)> &log);

    // Inserts the row, replaces the one stored under the old key, or deletes
    // the one under its key; without committing.
    void WriteStr(const LookupStrRow &row, WriteMode mode);
    // The groups of the string lookup rows, in order, read through the data
    // module's scratch query.
    QStringList StrGroups();
    // Opens in `q` the string lookup rows of one group, or of every group for
    // "*ALL*", ordered by "GRP,IDSTR" or "GRP,DESCR".
    void OpenStrList(fbsql::Query &q, const QString &group, const QString &order);
    // Stores one setting of group SCHEME (DEFSCHEME, DEFSCHEME_NAME, DEFYEAR);
    // no commit.
    void StoreSchemeSetting(const QString &idStr, const QString &value);

    // The lookup procedures; the items come as comma lists.
    int Id(const QString &grp, const QString &descr);
    QString Items(int addAll, const QString &grp, const QString &orderCol);
    QString StrItems(int addAll, const QString &grp);
    QString StrId(const QString &grp, const QString &descr);
    QString StrDescr(const QString &grp, const QString &idStr);

private:
    Tdm &m_dm;
};

} // namespace ovra
