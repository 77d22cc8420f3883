#pragma once
// A savepoint of the one transaction, held by scope: work that must land
// whole (a download's deletion and its imports) is taken back on every path
// that does not keep it, and whatever else the transaction holds stays.

#include "platform/fbsql/fbsql.h"

#include <QString>

namespace ovra {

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

// A savepoint set again for each piece of a long run (each user of an
// import), its statements prepared once for all of them.
class RepeatedSavepoint {
public:
    RepeatedSavepoint(fbsql::Database &db, fbsql::Transaction &tr, const char *name);

    void set();
    void keep();     // this piece's work stays
    void takeBack(); // this piece's work goes, the run's earlier pieces stay

private:
    fbsql::Query m_set;
    fbsql::Query m_keep;
    fbsql::Query m_takeBack;
};

} // namespace ovra
