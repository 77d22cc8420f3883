#pragma once
// The checks both order entry dialogs make before anything is written.

#include "order_rules/DayNightOrder.h"

#include <QString>

// The flow rate rule as the orders window applies it: it also leaves the
// check's FlowRates and FlowRateList in the program state, the windows'
// record of the last check.
ovra::FlowRateCheck CheckFlowRateChanges(const std::array<int, ovra::SlotCount> &q);

// Refuses a captured order: a user that is not one of the current scheme and
// water year, an order or water type description that is not in its lookup
// (its code came back empty), or a range error of the order rules. Raises the
// conversion error whose text names the value.
void CheckCapturedOrder(const QString &userId, const QString &orderTypeDescr,
                        const QString &orderType, const QString &waterTypeDescr,
                        const QString &waterType, const QString &rangeError);

// "User A001 already has an Original Quota order for week 14 of 2026/2027":
// what a second order of the same key is refused with. `kind` names the
// order ("order", "flow rate order").
QString DuplicateOrderMessage(const QString &userId, const QString &orderTypeDescr,
                              const QString &waterTypeDescr, int week, const QString &yearDescr,
                              const QString &kind);

class QWidget;

// A week box of the range and copy dialogs, checked before anything is
// asked: a week of the water year, or the error "From week must be a week
// of the water year, 1 to 53 ('abc')" is shown, the box gets the cursor,
// and false comes back.
bool CheckWeekBox(QWidget *box, const QString &text, const QString &label);
