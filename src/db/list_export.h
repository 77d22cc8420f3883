#pragma once
// The lists as comma-separated files: the rows a list query holds, under the
// column titles of its grid, values unformatted. The windows' Export and
// `ovractl export` both write through here.

#include "db/list_columns.h"
#include "platform/fbsql/fbsql.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ovra {

// One column of an exported list: the field it reads, its title and, for a
// column of fractional numbers, the decimals its grid shows (-1: as stored).
struct ExportColumn {
    QString field;
    QString title;
    int decimals = -1;
};

// The text a value takes in the file (see csv::Text). A fractional number
// is rounded to `decimals` places, trailing zeros dropped, so that the
// float's noise (98399.99999999999) goes and what the grid shows stays.
QString ExportText(const fbsql::Value &value, int decimals = -1);

// Writes every row of an open list, in its order, under a line of titles.
// A column whose field the list lacks stays empty. Returns false with the
// reason in *error; the target then is as it was.
bool ExportList(const fbsql::Query &list, const std::vector<ExportColumn> &columns,
                const QString &path, QString *error);

// The lists that can be exported without a window: the exported columns of
// their definition, as their windows' grids show them.
using ExportKind = ListKind;
std::vector<ExportColumn> ExportColumns(ExportKind kind, bool weekStartsMonday = false);
// The exported columns of a list, each with the decimals of its format.
std::vector<ExportColumn> ExportColumnsOf(const ListColumns &columns);

} // namespace ovra
