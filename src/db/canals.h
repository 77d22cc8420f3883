#pragma once
// The canals of a scheme and what a week asks of them: the reads of the week
// by canal and the bailiffs' schedule, and the restrictions that cut a
// canal's orders to its capacity and put them back. Writes go on the data
// module's one transaction; the caller commits.

#include "db/write_mode.h"
#include "order_rules/canal_rules.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class Tdm;

namespace ovra {

struct CanalRow {
    int SCHEME = 0;
    QString CANAL;
    QString NAME;
    std::optional<qint64> CAPACITY; // m3/hour
    QString NOTE;
    QString OLDCANAL;
};

class CanalsTable {
public:
    explicit CanalsTable(Tdm &dm);

    // Inserts, replaces the one under OLDCANAL, or deletes. A delete of a
    // canal that users of any year are on is refused with their number.
    void Write(const CanalRow &row, WriteMode mode);
    QList<CanalRow> List(int scheme);
    std::optional<CanalRow> Find(int scheme, const QString &canal);
    // How many users of any water year are on the canal.
    int UsersOn(int scheme, const QString &canal);

private:
    Tdm &m_dm;
};

// One canal's load and its turnouts in a week.
struct CanalLoad {
    CanalWeek Sums;
    QList<TurnoutWeek> Turnouts; // users with an order this week or in the last slot before
};

struct WeekByCanal {
    int Week = 0;
    QDate FirstDate;        // invalid when the week is not in the time table
    QList<CanalLoad> Loads; // every canal of the scheme by id; the users on none last
};

// The week's day and night and flow rate orders by canal. canal empty: all
// canals (and the users on none, when they order).
WeekByCanal ReadWeekByCanal(Tdm &dm, int scheme, int yr, int week,
                            const QString &canal = QString());

// The week by canal as a table: canal, name, the sixteen slots, capacity.
QStringList CanalWeekTitles(const WeekByCanal &w, bool weekStartsMonday);
QList<QStringList> CanalWeekRows(const WeekByCanal &w);
// "Over capacity: C1 (Mon D, Mon N), C3 (Sat N)", or "No canal is over its capacity."
QString CanalWeekOverLine(const WeekByCanal &w, bool weekStartsMonday);

// The bailiffs' schedule of a week, canal by canal, in the order of each canal.
QList<GateChange> ReadGateSchedule(const WeekByCanal &w);
QStringList GateScheduleTitles();
QStringList GateScheduleRow(const GateChange &c, bool weekStartsMonday);

struct RestrictRequest {
    int scheme = 0;
    int yr = 0;
    int week = 0;
    QString canal;
    int slotFrom = 1;
    int slotTo = SlotCount;
    RestrictMethod method = RestrictMethod::Prorata;
    std::optional<qint64> capacity; // else the canal's
};

struct RestrictOutcome {
    int id = 0; // 0: nothing was over the capacity, nothing written
    qint64 capacity = 0;
    QList<int> slotsCut; // 1 to 16
    int ordersChanged = 0;
};

// What is wrong with a request, naming the value; empty when nothing is.
QString RestrictRequestError(const RestrictRequest &r);

// Cuts the canal's day and night orders in each slot of the range where the
// canal's total is over the capacity, and records it with the rates as ordered.
// Flow rate orders and cancel orders are not cut: they take their part of the
// capacity first.
RestrictOutcome Restrict(Tdm &dm, const RestrictRequest &r);

struct LiftOutcome {
    QList<int> lifted; // restriction ids
    int slotsRestored = 0;
    int slotsLeft = 0; // changed since the restriction: left as they are
};

// Puts back every rate the week's restrictions of the canal cut, the latest
// restriction first, and records who lifted them. A slot changed since it was
// cut is left as it is and counted.
LiftOutcome LiftRestrictions(Tdm &dm, int scheme, int yr, int week, const QString &canal);

// One order's slots as ordered, where a restriction in force cut them.
struct RestrictedSlot {
    int restriction = 0;
    int slot = 0;
    qint64 ordered = 0;
    qint64 restricted = 0;
};
QList<RestrictedSlot> RestrictedSlots(Tdm &dm, int scheme, int yr, const QString &userId, int week,
                                      const QString &orderType, const QString &waterType);

} // namespace ovra
