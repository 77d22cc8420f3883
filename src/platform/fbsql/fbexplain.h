#pragma once
// Database errors in plain words where the server's own words do not tell a
// user what happened: a record that another connection is changing, a server
// that went away, a file that a server holds. The server's text follows.

#include "fbsql.h"

#include <QString>

namespace fbsql {

// Whether the attachment is gone (the server went away or shut the database
// down): nothing more can be done on it.
bool ConnectionLost(const DatabaseError &error);

// The text to show for an error; errors without plain words keep the server's text.
QString PlainMessage(const DatabaseError &error);

// An error as a window's box shows it: plain words, a general sentence where
// there are none, and the server's own text as the box's details.
struct Explanation {
    QString text;
    QString details;
};
Explanation ExplainForWindow(const DatabaseError &error);

// Whether an attach failed because another program (a server, or a program
// with the embedded engine) has the file open as a plain file.
bool HeldByAnotherProgram(const DatabaseError &error);

// The text to show when opening a connection failed.
QString OpenFailureMessage(const DatabaseError &error, const QString &connection);

} // namespace fbsql
