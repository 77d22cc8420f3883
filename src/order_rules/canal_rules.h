#pragma once
// What the half-day slots of a week ask of each canal, the changes the water
// bailiffs make at the turnouts, and how a canal's orders are cut when they
// ask more than it can carry. Plain values in, plain values out: the database
// reads and the windows are elsewhere.

#include "order_rules/DayNightOrder.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <array>

namespace ovra {

using SlotRates = std::array<qint64, SlotCount>;

// One user's flow rates on a canal in a week's slots (m3/hour), day and
// night orders with hours, cancel orders taken off, flow rate orders added
// to every slot.
struct TurnoutWeek {
    QString USERID;
    QString NAME;
    QString TURNOUT;
    int ROUTEPOS = 0;
    QTime OpenTime;        // when the user's day slots open
    SlotRates Rate{};      // this week
    qint64 RateBefore = 0; // the last slot of the week before, 0 without one
};

// A canal's sums of one week.
struct CanalWeek {
    QString CANAL; // empty: the users on no canal
    QString NAME;
    qint64 CAPACITY = 0; // m3/hour; 0 with no canal
    SlotRates Total{};

    // The slots (1 to 16) whose total is above the capacity.
    QList<int> SlotsOverCapacity() const;
};

// Sums the turnouts' rates slot by slot.
SlotRates SumRates(const QList<TurnoutWeek> &turnouts);

// When a slot (1 to 16) opens: the day slot of day d at the opening time,
// the night slot 12 hours later.
QDateTime SlotStart(const QDate &firstDate, int slot, const QTime &openTime);

// One line of the bailiffs' schedule.
struct GateChange {
    QDateTime Due;
    int Slot = 0; // 1 to 16
    bool Night = false;
    QString CANAL;
    QString TURNOUT;
    QString USERID;
    QString NAME;
    qint64 From = 0;
    qint64 To = 0;
    qint64 CanalTotal = 0; // the canal's flow once this change is made
};

// Every slot in which a turnout's rate differs from the slot before, in the
// order the changes are due, then by route position. The canal's total runs
// from the week before's last slot. The end of the week is not a change.
QList<GateChange> GateSchedule(const QString &canal, const QList<TurnoutWeek> &turnouts,
                               const QDate &firstDate);

// How a restriction shares a canal's capacity.
enum class RestrictMethod {
    Prorata, // each rate times capacity / total, rounded down
    Area     // shares by area, never above the order, surplus shared again
};

// The rates that fit the capacity, in the order given. Rates at or under the
// capacity in total come back as they are; negative rates count as 0.
QList<qint64> RestrictRates(const QList<qint64> &rates, const QList<double> &areas, qint64 capacity,
                            RestrictMethod method);

// "prorata" / "area", and back; nullopt for anything else.
QString RestrictMethodName(RestrictMethod method);
std::optional<RestrictMethod> ParseRestrictMethod(const QString &text);

} // namespace ovra
