#pragma once
// The line under an order's totals that tells the clerk, while capturing,
// what the user still has of the order's water type and what this order
// leaves. It only informs: saving is never held up by it.

#include "db/users_table.h"

#include <QString>

#include <optional>

class QLabel;

class BalanceLine {
public:
    explicit BalanceLine(QLabel *label) : m_label(label) {}

    // An edit: the stored order's user, water type description and the total
    // that the user's used volume already counts, to be given back before
    // this order's total is taken.
    void SetEditedOrder(const QString &userId, const QString &waterTypeDescr, qint64 countedTotal);
    // Reads the user's available volumes again at the next Show.
    void Forget() { m_readFor.reset(); }
    // Shows what an order of `total` m3 (negative for a cancel order) leaves.
    void Show(const QString &userId, const QString &waterTypeDescr, qint64 total);

    // The texts, without the database: available before and after the order.
    static QString BalanceText(qint64 available, qint64 after);
    static QString UnknownUserText(const QString &userId);

private:
    QLabel *m_label;
    QString m_editedUser;
    QString m_editedWaterType;
    qint64 m_editedTotal = 0;
    std::optional<QString> m_readFor; // the user id m_available was read for
    std::optional<ovra::UserAvailable> m_available;

    void setText(const QString &text, bool exceeded);
};
