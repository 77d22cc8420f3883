#pragma once
// The procedures and triggers that copy, store afresh or record whole rows,
// written from the columns the tables have. A procedure that lists a table's
// columns by hand loses the next column added to the table; these are
// written anew at the end of every schema step, so a new column is in them
// as soon as the step that adds it has run.

#include "platform/fbsql/fbsql.h"

#include <QString>
#include <QStringList>

namespace ovra {

namespace schema {

// The statements (CREATE OR ALTER) for the tables as they are in tr.
QStringList RowProcedureStatements(fbsql::Database &db, fbsql::Transaction &tr);

// Runs them in tr. Grants made on or to these procedures stay as they are.
void WriteRowProcedures(fbsql::Database &db, fbsql::Transaction &tr);

} // namespace schema

} // namespace ovra
