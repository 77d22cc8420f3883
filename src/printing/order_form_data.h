#pragma once
// What the printed forms and the users report read from a window's list:
// the pieces that the windows' Print buttons and ovractl print from.

#include "core/scheme_year.h"
#include "platform/fbsql/fbsql.h"
#include "printing/orderforms.h"

#include <QFont>
#include <QList>

class Tdm;

namespace ovra {

// Every order of a day and night order list of the scheme and water year as
// the forms print it, in list order, with the first date of its week. The
// list's current row stays.
QList<OrderFormRow> OrderFormRowsOf(Tdm &dm, const fbsql::Query &list, const SchemeYear &at);

// The head of the forms: the scheme and water year, today, and the user of
// the list's current row (no name when the list is empty).
OrderFormHeader OrderFormHeaderOf(Tdm &dm, const fbsql::Query &list, const SchemeYear &at);

// Draws the pages of the forms from what was read at the start.
OrderPageFn OrderFormPages(OrderFormHeader header, QList<OrderFormRow> rows);

// The users report with the totals of the same users (those of the scheme
// and water year), as the window shows them.
void PrintUsersList(Tdm &dm, print::PageCanvas &printer, fbsql::Query &list, const QFont &font,
                    const SchemeYear &at);

// The font of every printed list until the user picks another: "Tahoma", 11 pixels.
QFont ReportBaseFont();

} // namespace ovra
