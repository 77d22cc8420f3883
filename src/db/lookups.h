#pragma once
// The lookup tables: the standard rows of every lookup group, written with
// UPDATE OR INSERT, and the reads and writes of the string lookup rows.

#include "db/write_mode.h"
#include "platform/fbsql/fbsql.h"

#include <QString>
#include <QStringList>

#include <functional>

class Tdm;

// The 68 statements, built only from the constant rows, in the order they run.
QStringList LookupInitStatements();

// Runs every statement through ExecSql, ignoring a failing one, then commits;
// each statement text is handed to log before it runs.
void InitLookups(Tdm &dm, const std::function<void(const QString &)> &log);

// One row of T_LOOKUPSTR and its old key.
struct LookupStrRow {
    QString GRP;
    QString IDSTR;
    QString DESCR;
    QString OLDGRP;
    QString OLDIDSTR;
};

// Inserts the row, replaces the one stored under the old key, or deletes the
// one under its key; on the one transaction, without committing.
void WriteLookupStr(Tdm &dm, const LookupStrRow &row, WriteMode mode);

// The groups of the string lookup rows, in order.
QStringList LookupStrGroups(Tdm &dm);

// The string lookup rows of one group, or of every group for "*ALL*",
// ordered by "GRP,IDSTR" or "GRP,DESCR".
void OpenLookupStrList(fbsql::Query &q, const QString &group, const QString &order);

// Stores one setting of group SCHEME (DEFSCHEME, DEFSCHEME_NAME, DEFYEAR);
// no commit.
void StoreSchemeSetting(Tdm &dm, const QString &idStr, const QString &value);
