#pragma once
// The statements of the list windows, in one place so that a printed list
// holds the rows the window shows, in its order: the windows open them, and
// so do the reports that ovractl prints without a window.

#include "platform/fbsql/fbsql.h"

#include <QString>

namespace ovra {

// Filter text that stands for no filter.
inline const QString ListAll = QStringLiteral("*ALL*");

// Schemes by "SCHEME" or "NAME".
// The canals of a scheme by id, or by name when orderColumn is "NAME".
void OpenCanalList(fbsql::Query &q, int scheme, const QString &orderColumn);

void OpenSchemeList(fbsql::Query &q, const QString &orderColumn);

// Users of a water year ("2013/2014") by "USERID" or "NAME"; schemeName is
// the scheme's name, or ListAll for every scheme.
void OpenUserList(fbsql::Query &q, const QString &schemeName, const QString &yearDescr,
                  const QString &orderColumn);
// One row of SUM_AREA, SUM_QUOTAVOL ... SUM_FLEXYAVAIL over the same users.
void OpenUserTotals(fbsql::Query &q, const QString &schemeName, const QString &yearDescr);

// Weeks of a scheme and water year index in week order.
void OpenWeekList(fbsql::Query &q, int scheme, int year);
// The week picker's rows: PERIODE, FROMDTE and TODTE of a scheme and water
// year index, by week and start date.
void OpenWeekPickList(fbsql::Query &q, int scheme, int year);

// Filters of the order windows, as their boxes read.
struct OrderListFilter {
    QString Week = ListAll; // a week number as text
    QString UserId = ListAll;
    QString OrderTypeDescr = ListAll;
    int WaterTypeTab = 0; // 0 every water type, 1 Quota, 2 Extra, 3 Flexy
};

// Which orders a list reads.
enum class OrderList { DayNight, FlowRate };

// Orders of a scheme and water year by week, user and order type. A week
// that is no number raises fbsql::ConversionError; the query is cleared first.
void OpenOrderList(fbsql::Query &q, OrderList kind, int scheme, const QString &yearDescr,
                   const OrderListFilter &filter);
// Total VOLUME of the flow rate orders the same filter lists; 0 when none.
qint64 FlowRateOrderTotal(fbsql::Query &q, int scheme, const QString &yearDescr,
                          const OrderListFilter &filter);

} // namespace ovra
