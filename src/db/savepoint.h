#pragma once
// A savepoint of the one transaction, held by scope: work that must land
// whole (a download's deletion and its imports) is taken back on every path
// that does not keep it, and whatever else the transaction holds stays.

#include "platform/fbsql/fbsql.h"

#include <QString>

class Savepoint {
public:
    // name: an SQL identifier of the program's own, never outside text.
    Savepoint(fbsql::Database &db, fbsql::Transaction &tr, const char *name);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    // The work stays in the transaction.
    void keep();

private:
    fbsql::Query m_query;
    QString m_name;
    bool m_open = true;

    void send(const QString &sql);
};
