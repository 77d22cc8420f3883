#pragma once
// The statements of the allocation charts: each figure is summed by the
// database in one statement.

#include "platform/fbsql/fbsql.h"

namespace ovra {

// Which allocation a chart compares with its use.
enum class ChartWater { Quota, Extra, Flexy, All };

// The users of a scheme and water year index: USERID, NAME, ALLOCATION and
// USED (m3, of that water type or of all three) and PERCENTUSED (NULL for no
// allocation). Highest share used first (use without any allocation before
// all others), then by user id.
void OpenAllocationChart(fbsql::Query &q, int scheme, int year, ChartWater water);

// WEEKNO and VOLUME: the volume of the day and night orders of each week of
// a scheme's water year (cancel orders count against it), for every week of
// the time table and every week that has orders, in week order.
void OpenWeeklyOrderVolume(fbsql::Query &q, int scheme, int year);

} // namespace ovra
