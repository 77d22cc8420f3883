#pragma once
// The printed table of a week's demand: one ruled line per half-day with the
// flow rates and volumes per water type, and the week's volumes in bold.
// Drawn through TPrn on any page canvas, so ovractl prints it without widgets.

#include "db/week_demand.h"
#include "platform/print/Canvas.h"

#include <QDateTime>
#include <QFont>
#include <QString>

namespace ovra {

// Title "Week demand", the scheme and water year under it, then the week and
// its dates; the moment of printing in the footer.
void PrintWeekDemandReport(print::PageCanvas &printer, const WeekDemand &demand,
                           bool weekStartsMonday, const QString &schemeName,
                           const QString &yearDescr, const QFont &font,
                           const QDateTime &moment = QDateTime::currentDateTime());

} // namespace ovra
