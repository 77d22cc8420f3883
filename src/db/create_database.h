#pragma once
// Making a new database file from the built-in schema, optionally with demo data.

#include "platform/fbsql/fbsql.h"

#include <QDate>
#include <QString>

namespace ovra {

// Creates the file (refusing an existing one), builds the current schema and writes the
// standard lookup rows; with demo, adds a demo scheme, users and week time table
// of the water year current on today and makes them the defaults.
// Throws std::runtime_error (or fbsql::DatabaseError) with a one-line reason.
void CreateDatabaseFile(const QString &file, const fbsql::Database::Params &params, bool demo,
                        const QDate &today = QDate::currentDate());

// Gives the office user of a server the desktops' role ADMIN on the database:
// the rows of every table, but no change to a table and no other database.
void GrantOfficeRole(const QString &connection, const fbsql::Database::Params &params,
                     const QString &officeUser);

// The water year index current on a date for a scheme whose year starts in startMonth.
int CurrentWaterYear(const QDate &today, int startMonth = 10);

} // namespace ovra
