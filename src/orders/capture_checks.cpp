#include "orders/capture_checks.h"

#include "core/State.h"
#include "db/_dm.h"

void CheckCapturedOrder(const QString &userId, const QString &orderTypeDescr,
                        const QString &orderType, const QString &waterTypeDescr,
                        const QString &waterType, const QString &rangeError)
{
    // An order of nobody, or under a type the scheme does not know, could
    // never be counted against a quota nor uploaded.
    if (userId.trimmed().isEmpty() || !dm->GetUser(State.SchemeId, State.YearIndex, userId))
        throw fbsql::ConversionError(
            QStringLiteral("'%1' is not a user of this scheme and water year").arg(userId));
    if (orderType.isEmpty())
        throw fbsql::ConversionError(
            QStringLiteral("'%1' is not a valid order type").arg(orderTypeDescr));
    if (waterType.isEmpty())
        throw fbsql::ConversionError(
            QStringLiteral("'%1' is not a valid water type").arg(waterTypeDescr));
    if (!rangeError.isEmpty())
        throw fbsql::ConversionError(rangeError);
}
