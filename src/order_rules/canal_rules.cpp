/*
 * Adds up turnout rates per slot, lists slots over a canal's capacity, schedules gate changes and
 * cuts orders to fit a limited capacity. GateSchedule dates each change through SlotStart and
 * carries the canal's flow from one change to the next. RestrictRates decides whether a cut is
 * needed and prepares the capacity for the two sharing helpers, which rely on that.
 */
#include "order_rules/canal_rules.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace ovra {

QList<int> CanalWeek::SlotsOverCapacity() const
{
    QList<int> over;
    if (CANAL.isEmpty())
        return over; // no canal, no capacity to keep
    // Slots are reported from 1, and a total equal to the capacity still fits.
    for (int k = 0; k < SlotCount; ++k)
        if (Total[size_t(k)] > CAPACITY)
            over << k + 1;
    return over;
}

SlotRates SumRates(const QList<TurnoutWeek> &turnouts)
{
    SlotRates total{};
    for (const TurnoutWeek &t : turnouts)
        for (size_t k = 0; k < total.size(); ++k)
            total[k] += t.Rate[k];
    return total;
}

QDateTime SlotStart(const QDate &firstDate, int slot, const QTime &openTime)
{
    // A bad date or slot gives an invalid time, which GateSchedule sorts as untimed.
    if (!firstDate.isValid() || slot < 1 || slot > SlotCount)
        return {};
    // Two slots make a day: slot 4 falls on day (4 - 1) / 2 = 1 after the first date, and as a
    // night slot it starts 12 hours after opening, at 18:00 for an opening time of 06:00.
    const QDateTime dayStart(firstDate.addDays((slot - 1) / 2),
                             openTime.isValid() ? openTime : QTime(0, 0));
    return slot % 2 == 0 ? dayStart.addSecs(qint64(HalfDayHours) * 3600) : dayStart;
}

QList<GateChange> GateSchedule(const QString &canal, const QList<TurnoutWeek> &turnouts,
                               const QDate &firstDate)
{
    struct Pending {
        GateChange change;
        int routePos = 0;
    };
    QList<Pending> pending;
    qint64 running = 0;
    for (const TurnoutWeek &t : turnouts) {
        // Starts from the flow of all turnouts before the week, so those that never change still
        // count in CanalTotal.
        running += t.RateBefore;
        qint64 before = t.RateBefore;
        for (int k = 0; k < SlotCount; ++k) {
            const qint64 now = t.Rate[size_t(k)];
            // Only a difference from the preceding slot makes a change: 0 before the week, then
            // 90, 90, 60, gives 0 to 90 in slot 1 and 90 to 60 in slot 3.
            if (now == before)
                continue;
            GateChange c;
            c.Slot = k + 1;
            c.Night = c.Slot % 2 == 0;
            c.Due = SlotStart(firstDate, c.Slot, t.OpenTime);
            c.CANAL = canal;
            c.TURNOUT = t.TURNOUT;
            c.USERID = t.USERID;
            c.NAME = t.NAME;
            c.From = before;
            c.To = now;
            pending << Pending{c, t.ROUTEPOS};
            before = now;
        }
    }
    // Without a time table the slots alone give the order.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending &a, const Pending &b) {
        // Turnouts may open at different times, so the same slot can fall due at different
        // moments; slot, route position and user only break ties.
        const bool timed = a.change.Due.isValid() && b.change.Due.isValid();
        if (timed && a.change.Due != b.change.Due)
            return a.change.Due < b.change.Due;
        return std::tie(a.change.Slot, a.routePos, a.change.USERID)
               < std::tie(b.change.Slot, b.routePos, b.change.USERID);
    });
    QList<GateChange> schedule;
    schedule.reserve(pending.size());
    for (Pending &p : pending) {
        // Must follow the sort, as each total is the canal's flow just after that change. From
        // 100, a change of 0 to 90 gives 190, and 90 to 60 then gives 160.
        running += p.change.To - p.change.From;
        p.change.CanalTotal = running;
        schedule << p.change;
    }
    return schedule;
}

namespace {

QList<qint64> prorata(const QList<qint64> &rates, qint64 capacity, qint64 total)
{
    QList<qint64> cut;
    cut.reserve(rates.size());
    for (qint64 r : rates) // whole numbers throughout: the shares round down exactly
        cut << (r > 0 ? r * capacity / total : 0);
    return cut;
}

// Shares the capacity by area; a share above its order goes back to those
// still short, until every share fits.
QList<qint64> byArea(const QList<qint64> &rates, const QList<double> &areas, qint64 capacity)
{
    const qsizetype n = rates.size();
    QList<long double> share(n, 0);
    QList<bool> open(n, false);
    for (qsizetype i = 0; i < n; ++i)
        open[i] = rates[i] > 0;
    long double remaining = capacity;
    // Each round either closes at least one user or ends the loop. With equal areas, orders 30,
    // 100, 100 and capacity 180, the first offer is 60 each; 30 is met in full, and the remaining
    // 150 gives the others 75 each.
    for (;;) {
        long double areaSum = 0;
        qsizetype openCount = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (open[i]) {
                // A missing or negative area counts as 0. Such a user is offered nothing while an
                // open user has an area, but shares in what remains once those are served.
                areaSum += std::max(0.0, areas.value(i));
                ++openCount;
            }
        if (openCount == 0 || remaining <= 0)
            break;
        // Users of no recorded area share alike when no one of them has one.
        auto offer = [&](qsizetype i) {
            return areaSum > 0 ? remaining * std::max(0.0, areas.value(i)) / areaSum
                               : remaining / openCount;
        };
        bool capped = false;
        for (qsizetype i = 0; i < n; ++i)
            if (open[i] && offer(i) >= rates[i]) {
                capped = true;
                break;
            }
        if (!capped) {
            for (qsizetype i = 0; i < n; ++i)
                if (open[i])
                    share[i] = offer(i);
            break;
        }
        long double given = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (open[i] && offer(i) >= rates[i]) {
                share[i] = rates[i];
                given += rates[i];
                open[i] = false;
            }
        // Subtracted only after the pass, because offer() reads remaining and the later users
        // would otherwise be measured against a smaller amount.
        remaining -= given;
    }
    QList<qint64> cut;
    cut.reserve(n);
    for (qsizetype i = 0; i < n; ++i) // a hair over a whole number is that number
        cut << std::min(rates[i] > 0 ? rates[i] : 0, qint64(std::floor(share[i] + 1e-9L)));
    return cut;
}

} // namespace

QList<qint64> RestrictRates(const QList<qint64> &rates, const QList<double> &areas, qint64 capacity,
                            RestrictMethod method)
{
    qint64 total = 0;
    for (qint64 r : rates)
        total += std::max<qint64>(r, 0);
    // Orders that fit come back untouched, negative rates included; a cut turns those into 0.
    if (total <= capacity)
        return rates;
    // A negative capacity counts as none, which cuts every rate to 0.
    capacity = std::max<qint64>(capacity, 0);
    return method == RestrictMethod::Prorata ? prorata(rates, capacity, total)
                                             : byArea(rates, areas, capacity);
}

QString RestrictMethodName(RestrictMethod method)
{
    // These are the words ParseRestrictMethod accepts, so a written name reads back as the same
    // method.
    return method == RestrictMethod::Prorata ? QStringLiteral("prorata") : QStringLiteral("area");
}

std::optional<RestrictMethod> ParseRestrictMethod(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("prorata"))
        return RestrictMethod::Prorata;
    if (t == QLatin1String("area"))
        return RestrictMethod::Area;
    return std::nullopt;
}

} // namespace ovra
