#pragma once
// The one home of the flow rate orders table T_QH: its writes, a range of a
// user's (or every user's) orders, and the copy of a week.

#include "db/orders_table.h"
#include "platform/fbsql/fbsql.h"

#include <QString>

class Tdm;

namespace ovra {

// One row of T_QH as the flow rate orders window captures it.
struct FlowRateOrder {
    int SCHEME = 0;
    int YR = 0;
    QString USERID;
    int WEEKNO = 0;
    QString ORDERTYPE; // code
    QString WATERTYPE; // code
    int Q = 0;         // m3/hour
    int H = 0;         // hours
};

// Its primary key: the same six columns as a day and night order's.
using FlowRateOrderKey = OrderKey;

// The reads and writes of T_QH, on the data module's one transaction,
// without committing.
class FlowRateTable {
public:
    explicit FlowRateTable(Tdm &dm);

    void Insert(const FlowRateOrder &order);
    // False when no order had the old key.
    bool Update(const FlowRateOrderKey &oldKey, const FlowRateOrder &order);
    void Delete(const FlowRateOrderKey &key);
    // Every order type and water type of one user ("*ALL*": of every user)
    // from one week to another.
    void DeleteRange(int scheme, int yr, const QString &userId, int fromWeek, int toWeek);
    // Every user's orders of one week copied onto another.
    void CopyWeek(int scheme, int yr, int fromWeek, int toWeek);

private:
    Tdm &m_dm;
};

} // namespace ovra
