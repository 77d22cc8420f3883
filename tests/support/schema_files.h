#pragma once
// Database files of the schema versions that have reached offices, and the
// shape of a file's schema as its system tables tell it.

#include "platform/fbsql/fbsql.h"

#include <QString>
#include <QStringList>

namespace testschema {

// The database definition of an earlier release, kept as it was shipped:
// "unrecorded_version1.sql" (the first release) or "unrecorded_version2.sql".
QString FixtureScript(const QString &name);

// A new file made by that definition alone, as the release made it.
void CreateFromScript(const QString &path, const QString &script);

// Runs statements on a file in one transaction and commits.
void Run(const QString &connection, const QStringList &statements);

// A scheme, two users, orders, a flow rate order, weeks and the client's
// defaults, written with the columns every version has.
QStringList SeedStatements();

// Tables, columns with types and defaults, constraints, indexes, views,
// procedures, generators, triggers, exceptions, roles and their privileges,
// one line each, read from
// the system tables; two files of the same schema give the same text.
QString Metadata(const QString &connection);

// The version a file holds, read as the programs read it.
QString VersionOf(const QString &connection);

} // namespace testschema
