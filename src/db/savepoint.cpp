#include "db/savepoint.h"

Savepoint::Savepoint(fbsql::Database &db, fbsql::Transaction &tr, const char *name)
    : m_query(db, tr), m_name(QString::fromLatin1(name))
{
    send(QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint()
{
    if (!m_open)
        return;
    try {
        send(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    } catch (const std::exception &) {
        // The error on its way out is the one to report.
    }
}

void Savepoint::keep()
{
    send(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    m_open = false;
}

void Savepoint::send(const QString &sql)
{
    m_query.clear();
    m_query.add(sql);
    m_query.execute();
}
