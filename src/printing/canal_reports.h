#pragma once
// The printed week by canal and the bailiffs' gate-change schedule, ruled
// lists through TPrn on any page canvas, so ovractl prints them without
// widgets.

#include "db/canals.h"
#include "platform/print/Canvas.h"

#include <QDateTime>
#include <QFont>
#include <QString>

namespace ovra {

// One line per canal, a column per half-day and the capacity; the slots
// over capacity named under the table.
void PrintCanalWeekReport(print::PageCanvas &printer, const WeekByCanal &week,
                          bool weekStartsMonday, const QString &schemeName,
                          const QString &yearDescr, const QFont &font,
                          const QDateTime &moment = QDateTime::currentDateTime());

// One set of pages per canal, its changes in the order they fall due.
void PrintGateScheduleReport(print::PageCanvas &printer, const WeekByCanal &week,
                             bool weekStartsMonday, const QString &schemeName,
                             const QString &yearDescr, const QFont &font,
                             const QDateTime &moment = QDateTime::currentDateTime());

} // namespace ovra
