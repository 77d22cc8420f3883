#pragma once
// The checks both order entry dialogs make before anything is written.

#include <QString>

// Refuses a captured order: a user that is not one of the current scheme and
// water year, an order or water type description that is not in its lookup
// (its code came back empty), or a range error of the order rules. Raises the
// conversion error whose text names the value.
void CheckCapturedOrder(const QString &userId, const QString &orderTypeDescr,
                        const QString &orderType, const QString &waterTypeDescr,
                        const QString &waterType, const QString &rangeError);
