#pragma once
// The row an edit dialog was filled from, and whether it is still stored so:
// an update applies only to that row, never over another desktop's change,
// an import's, or a row that went away.

#include "platform/fbsql/fbsql.h"

#include <QString>
#include <QStringList>

#include <vector>

class Tdm;

namespace ovra {

struct RowSnapshot {
    QString table;                 // T_ORDERS
    QStringList keyColumns;        // the primary key's columns
    std::vector<fbsql::Value> key; // their values in the row the dialog showed
    QStringList columns;           // the columns the dialog shows
    std::vector<fbsql::Value> values;

    bool empty() const { return table.isEmpty(); }
};

struct RowSince {
    bool gone = false;             // no row has the key any more
    QStringList changed;           // the columns whose value differs
    std::vector<fbsql::Value> now; // every column's stored value, in snapshot order
    bool unchanged() const { return !gone && changed.isEmpty(); }
};

// Reads the row by its key and locks it for the data module's transaction,
// so that no other desktop changes it between this look and the write.
RowSince ReadRowSince(Tdm &dm, const RowSnapshot &snapshot);

} // namespace ovra
