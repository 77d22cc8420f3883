/*
 * Builds and opens the queries behind the lists. Each opening function clears the caller's query,
 * adds the text piece by piece, sets the parameters by name, then prepares and opens it, leaving
 * the rows in that same query. The filter helpers append AND conditions, so they must run after
 * the text has its WHERE and before ORDER BY is added. Sort columns are picked from fixed names
 * here, so the caller's text never becomes part of a statement.
 */
#include "db/list_queries.h"

namespace ovra {

namespace {

// The statement so far must already have a WHERE that names :YRDESCR, because this sets that
// parameter without adding its condition. :SCHEMENAME is set only together with its condition,
// since the text has no such parameter otherwise.
void AddUserFilter(fbsql::Query &q, const QString &schemeName, const QString &yearDescr)
{
    if (schemeName != ListAll) {
        q.add(QStringLiteral("AND SCHEMENAME = :SCHEMENAME"));
        q.setText(QStringLiteral("SCHEMENAME"), schemeName);
    }
    q.setText(QStringLiteral("YRDESCR"), yearDescr);
}

// Expects :SCHEME and :YRDESCR in the text already. The filters that are set are joined by AND, so
// week "12" with water type tab 2 lists only the Extra orders of week 12.
void AddOrderFilter(fbsql::Query &q, int scheme, const QString &yearDescr, const OrderListFilter &f)
{
    q.setInt16(QStringLiteral("SCHEME"), qint16(scheme));
    q.setText(QStringLiteral("YRDESCR"), yearDescr);
    if (f.Week != ListAll) {
        q.add(QStringLiteral("AND WEEKNO = :WEEKNO"));
        // A week that is no number raises here, when its condition is already in the text. The
        // query is then left half built and unopened, and the next opening function starts by
        // clearing it.
        q.setInt(QStringLiteral("WEEKNO"), fbsql::toInt(f.Week));
    }
    if (f.UserId != ListAll) {
        q.add(QStringLiteral("AND USERID = :USERID"));
        q.setText(QStringLiteral("USERID"), f.UserId);
    }
    if (f.OrderTypeDescr != ListAll) {
        q.add(QStringLiteral("AND ORDERTYPEDESCR = :ORDERTYPEDESCR"));
        q.setText(QStringLiteral("ORDERTYPEDESCR"), f.OrderTypeDescr);
    }
    // The letters are the ids of the lookup group WATERTYPES. K means Quota here, whereas K as an
    // order type means Cancel. Tab 0 or an unlisted number adds no condition.
    switch (f.WaterTypeTab) {
    case 1:
        q.add(QStringLiteral("AND WATERTYPE = 'K'"));
        break;
    case 2:
        q.add(QStringLiteral("AND WATERTYPE = 'E'"));
        break;
    case 3:
        q.add(QStringLiteral("AND WATERTYPE = 'F'"));
        break;
    default:
        break;
    }
}

} // namespace

void OpenCanalList(fbsql::Query &q, int scheme, const QString &orderColumn)
{
    // Canals of the same name follow each other by id. Any text other than "NAME" sorts by id.
    const QString column = orderColumn == QLatin1String("NAME") ? QStringLiteral("NAME, CANAL")
                                                                : QStringLiteral("CANAL");
    q.clear();
    q.add(QStringLiteral("SELECT SCHEME, CANAL, NAME, CAPACITY, NOTE FROM T_CANALS "
                         "WHERE SCHEME = :SCHEME ORDER BY ")
          + column);
    q.setInt(QStringLiteral("SCHEME"), scheme);
    q.prepare();
    q.open();
}

void OpenSchemeList(fbsql::Query &q, const QString &orderColumn)
{
    const QString column = orderColumn == QLatin1String("NAME") ? QStringLiteral("NAME")
                                                                : QStringLiteral("SCHEME");
    q.clear();
    q.add(QStringLiteral("SELECT * FROM V_SCHEME ORDER BY ") + column);
    q.prepare();
    q.open();
}

void OpenUserList(fbsql::Query &q, const QString &schemeName, const QString &yearDescr,
                  const QString &orderColumn)
{
    const QString column = orderColumn == QLatin1String("NAME") ? QStringLiteral("NAME")
                                                                : QStringLiteral("USERID");
    q.clear();
    q.add(QStringLiteral("SELECT * FROM V_USERS WHERE YRDESCR = :YRDESCR"));
    AddUserFilter(q, schemeName, yearDescr);
    q.add(QStringLiteral("ORDER BY ") + column);
    q.prepare();
    q.open();
}

void OpenUserTotals(fbsql::Query &q, const QString &schemeName, const QString &yearDescr)
{
    q.clear();
    // The select list runs on over the next calls, so each piece but the last ends in a comma and
    // their order matters. With no GROUP BY the result is one row even when no user matches; its
    // sums are then null.
    q.add(QStringLiteral("SELECT SUM(AREA) AS SUM_AREA, SUM(INDQUOTAVOL) AS SUM_INDQUOTAVOL, "
                         "SUM(QUOTAVOL) AS SUM_QUOTAVOL,"));
    q.add(QStringLiteral("SUM(QUOTAUSED) AS SUM_QUOTAUSED, SUM(QUOTAAVAIL) AS SUM_QUOTAAVAIL,"));
    q.add(QStringLiteral("SUM(EXTRAVOL) AS SUM_EXTRAVOL, SUM(EXTRAUSED) AS SUM_EXTRAUSED,"));
    q.add(QStringLiteral("SUM(EXTRAAVAIL) AS SUM_EXTRAAVAIL, SUM(FLEXYVOL) AS SUM_FLEXYVOL,"));
    q.add(QStringLiteral("SUM(FLEXYUSED) AS SUM_FLEXYUSED, SUM(FLEXYAVAIL) AS SUM_FLEXYAVAIL "
                         "FROM V_USERS WHERE YRDESCR = :YRDESCR"));
    AddUserFilter(q, schemeName, yearDescr);
    q.prepare();
    q.open();
}

void OpenWeekList(fbsql::Query &q, int scheme, int year)
{
    q.clear();
    // Rows with the same PERIODE are ordered by their start date.
    q.add(QStringLiteral("SELECT * FROM V_WEEKS WHERE SKEMA = :SKEMA AND JAAR = :JAAR "
                         "ORDER BY PERIODE,FROMDTE"));
    q.setInt(QStringLiteral("SKEMA"), scheme);
    q.setInt(QStringLiteral("JAAR"), year);
    q.prepare();
    q.open();
}

void OpenWeekPickList(fbsql::Query &q, int scheme, int year)
{
    q.clear();
    q.add(QStringLiteral(
        "SELECT PERIODE, FROMDTE, TODTE FROM T_WEEKS WHERE SKEMA = :SKEMA AND JAAR = :JAAR "
        "ORDER BY PERIODE,FROMDTE"));
    q.setInt(QStringLiteral("SKEMA"), scheme);
    q.setInt(QStringLiteral("JAAR"), year);
    q.prepare();
    q.open();
}

void OpenOrderList(fbsql::Query &q, OrderList kind, int scheme, const QString &yearDescr,
                   const OrderListFilter &filter)
{
    // Both views must offer the columns that the filter and the sort order name, because the rest
    // of the statement is shared.
    const QString view = kind == OrderList::DayNight ? QStringLiteral("V_ORDERS")
                                                     : QStringLiteral("V_QH");
    q.clear();
    q.add(QStringLiteral("SELECT * FROM ") + view
          + QStringLiteral(" WHERE SCHEME = :SCHEME AND YRDESCR = :YRDESCR"));
    AddOrderFilter(q, scheme, yearDescr, filter);
    q.add(QStringLiteral("ORDER BY WEEKNO, USERID, ORDERTYPE"));
    q.prepare();
    q.open();
}

// A cancel order counts as negative whichever sign its volume is stored with: orders of 1200 and
// 300 with a cancel of 500 or -500 total 1000.
qint64 FlowRateOrderTotal(fbsql::Query &q, int scheme, const QString &yearDescr,
                          const OrderListFilter &filter)
{
    q.clear();
    // A cancel order gives its volume back, as it does in the balance.
    q.add(QStringLiteral("SELECT SUM(IIF(ORDERTYPE = 'K', -ABS(VOLUME), VOLUME)) AS TOTALVOL"));
    q.add(QStringLiteral("FROM V_QH WHERE SCHEME = :SCHEME AND YRDESCR = :YRDESCR"));
    AddOrderFilter(q, scheme, yearDescr, filter);
    q.prepare();
    q.open();
    // The sum comes back as one row even when no order matches, so the row count does not tell
    // whether orders were found.
    return q.isEmpty() ? 0 : q.field(QStringLiteral("TOTALVOL")).asInt64();
}

} // namespace ovra
