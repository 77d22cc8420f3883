/*
 * Looks up the row a snapshot describes with a locking SELECT, on a query from the data module,
 * and compares it with the snapshot column by column, as text.
 */
#include "db/row_check.h"

#include "db/_dm.h"

namespace ovra {

RowSince ReadRowSince(Tdm &dm, const RowSnapshot &snapshot)
{
    // Table and column names are the programs' own, never typed text.
    QStringList where;
    for (int i = 0; i < snapshot.keyColumns.size(); ++i)
        where << QStringLiteral("%1 = :K%2").arg(snapshot.keyColumns[i]).arg(i);
    auto q = dm.NewQuery();
    q->add(QStringLiteral("SELECT %1 FROM %2 WHERE %3 WITH LOCK")
               .arg(snapshot.columns.join(QStringLiteral(", ")), snapshot.table,
                    where.join(QStringLiteral(" AND "))));
    // The parameters pair with the key columns by position: key[0] is bound to K0, the place of
    // keyColumns[0].
    for (size_t i = 0; i < snapshot.key.size(); ++i)
        q->setParam(QStringLiteral("K%1").arg(i), snapshot.key[i]);
    q->open();
    RowSince since;
    if (q->rowCount() == 0) {
        since.gone = true;
        return since;
    }
    for (int col = 0; col < snapshot.columns.size(); ++col) {
        const fbsql::Value now = q->value(0, col);
        const fbsql::Value &then = snapshot.values[size_t(col)];
        // NULL is tested apart from the text, so NULL against an empty string counts as a change.
        if (now.isNull() != then.isNull() || (!now.isNull() && now.asString() != then.asString()))
            since.changed << snapshot.columns[col];
        since.now.push_back(now);
    }
    return since;
}

} // namespace ovra
