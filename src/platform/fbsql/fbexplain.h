#pragma once
// Database errors in plain words where the server's own words do not tell a
// user what happened: a record that another connection is changing, a server
// that went away, a file that a server holds. The server's text follows.

#include "fbsql.h"

#include <QString>

namespace fbsql {

// The text to show for an error; errors without plain words keep the server's text.
QString PlainMessage(const DatabaseError &error);

// The text to show when opening a connection failed.
QString OpenFailureMessage(const DatabaseError &error, const QString &connection);

} // namespace fbsql
