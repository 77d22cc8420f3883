#pragma once
// Comma-separated text as spreadsheet programs read it (RFC 4180): fields
// separated by commas, a field that holds a comma, a double quote or a line
// break enclosed in double quotes with inner quotes doubled; lines end in
// CR LF; the file is UTF-8 with a byte-order mark, so accents survive.

#include <QList>
#include <QString>
#include <QStringList>

namespace csv {

// One field, quoted when it must be.
QString Field(const QString &value);
// One line of fields, without its line end.
QString Row(const QStringList &fields);
// Writes the header line and the rows to path, whole or not at all (an
// earlier file stays as it was when writing fails). False with the reason in
// *error when the file cannot be written.
bool WriteFile(const QString &path, const QStringList &header, const QList<QStringList> &rows,
               QString *error);

} // namespace csv
