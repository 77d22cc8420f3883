#pragma once
// The versions of the database's schema. A database is built from the first
// version and the numbered steps after it; a new file goes through the same
// steps as an office's old one, and records each version it reaches in
// T_SCHEMA_VERSION. Files made before versions were recorded are recognised
// by their tables.

#include "platform/fbsql/fbsql.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ovra {

namespace schema {

// The version this program's windows and commands work with.
int CurrentVersion();

// What a database file holds: a version (0: none of this program's tables),
// and whether the file records it or it was recognised by its tables.
struct Found {
    int version = 0;
    bool recorded = false;
    bool isCurrent() const { return version == CurrentVersion(); }
    bool isOlder() const { return version > 0 && version < CurrentVersion(); }
    bool isNewer() const { return version > CurrentVersion(); }
};

Found ReadVersion(fbsql::Database &db, fbsql::Transaction &tr);

// "version 1 (the first release; recognised by its tables, no version recorded)".
QString Describe(const Found &found);

// A row that a rule of the schema refuses: its table, its key in words and
// the rule with the value it holds.
struct Breach {
    QString table;
    QString key;
    QString rule;
    QString line() const { return table + QStringLiteral(" ") + key + QStringLiteral(": ") + rule; }
};

// Rows breaking a rule that the steps after `fromVersion` up to `toVersion`
// add (from 0: every rule of those versions).
std::vector<Breach> FindBreaches(fbsql::Database &db, fbsql::Transaction &tr, int fromVersion,
                                 int toVersion = CurrentVersion());

// A step that could not be applied; the file stays at the version before it.
class StepFailed : public std::runtime_error {
public:
    StepFailed(int version, const QString &reason);
    int version() const { return m_version; }
    QString reason() const { return m_reason; }

private:
    int m_version;
    QString m_reason;
};

// A step after the current version: tests of the steps themselves give one.
struct LaterStep {
    int version;
    QString title;
    QString sql;
};

// Applies every step after `found` up to the current version (then `later`),
// each on an attachment and in a transaction of its own that also records
// the version it reaches. The
// version table is made first when the file has none, holding the version
// the file was found at. Rows are not checked here: FindBreaches first.
// Throws StepFailed.
void ApplySteps(fbsql::Database &db, const Found &found,
                const std::function<void(int version, const QString &title)> &starting = {},
                const std::vector<LaterStep> &later = {});

// The whole schema of a new, empty database: the first version and every
// step, each run as an upgrade runs it.
void BuildNewSchema(fbsql::Database &db, const std::vector<LaterStep> &later = {});

} // namespace schema

} // namespace ovra
