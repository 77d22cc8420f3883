#pragma once
// "Water statement": one A4 landscape page per water user for a water year:
// the allocation, use and what remains per water type, over-use in plain
// words, the ordered volume of every week with its running total, and a bar
// chart of the weeks. Measured in millimetres of a 297 x 210 sheet mapped
// onto the canvas, like the application forms, so one routine draws the
// preview bitmap and the printer page, and the forms' preview and print
// path serve it unchanged.

#include "platform/print/Canvas.h"
#include "printing/orderforms.h"
#include "printing/statement_data.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ovra {

// The words under the allocation table: each water type used beyond its
// allocation ("Quota: over the allocation by 1 234 m3"), or what remains
// when none is; and a line for a user without orders.
QStringList StatementWords(const StatementUser &user);

// Whole m3 as the users window shows them ("1 234 567").
QString StatementVolume(double m3);

// Draws the statement of statements.Users[index] on a canvas of w x h pixels,
// as page `page` of `pages`.
void DrawStatementPage(print::Canvas &canvas, int w, int h, const Statements &statements, int index,
                       int page, int pages, const QDateTime &moment);

// Page n (from 1) is the statement of the n-th user; for the forms' preview
// and PrintOrderPages. The statements must outlive the function.
OrderPageFn StatementPages(const Statements &statements,
                           const QDateTime &moment = QDateTime::currentDateTime());

} // namespace ovra
