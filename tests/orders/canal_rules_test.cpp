/*
 * Checks the canal rules on plain values, with no database or window. Weeks of half-day rates are
 * built by two small helpers and handed to the functions that list gate changes, add up a canal's
 * rates and cut orders to a capacity. The expected numbers are worked out by hand, so a change in
 * rounding, tie order or the sharing of leftovers shows up as a different figure. The tests share
 * no state and can run in any order.
 */
#include "order_rules/canal_rules.h"

#include <gtest/gtest.h>

using namespace ovra;

namespace {

// Each run starts one slot after the previous one ended, so the ends must rise and stay within the
// week's slots; the tests end at 16. {{2, 0}, {6, 50}, {16, 0}} gives 0 in slots 1-2, 50 in 3-6
// and 0 in 7-16. Slots after the last run keep 0.
SlotRates Rates(std::initializer_list<std::pair<int, qint64>> runs)
{
    // {slots up to and including, rate}, from slot 1 on
    SlotRates r{};
    int from = 1;
    for (auto [to, rate] : runs) {
        for (int k = from; k <= to; ++k)
            r[size_t(k - 1)] = rate;
        from = to + 1;
    }
    return r;
}

// `before` is the rate the turnout ran at as the week begins; the first slot is compared with it.
// The opening time of 06:00 is what the due times in the tests are built on.
TurnoutWeek Turnout(const QString &user, int routePos, SlotRates rate, qint64 before = 0)
{
    TurnoutWeek t;
    t.USERID = user;
    t.NAME = QStringLiteral("Farm ") + user;
    t.TURNOUT = QStringLiteral("T-") + user;
    t.ROUTEPOS = routePos;
    t.OpenTime = QTime(6, 0);
    t.Rate = rate;
    t.RateBefore = before;
    return t;
}

} // namespace

// The bailiffs' example: A 0 in slots 1-2, 50 in 3-6, 0 from 7; B 80 throughout; C nothing.
TEST(GateScheduleTest, ListsOnlyTheChangesInTimeOrder)
{
    // Given as A, B, C while the route runs B, A, C, so a schedule in input order would not pass
    // by accident.
    const QList<TurnoutWeek> turnouts{Turnout(QStringLiteral("A"), 2,
                                              Rates({{2, 0}, {6, 50}, {16, 0}})),
                                      Turnout(QStringLiteral("B"), 1, Rates({{16, 80}})),
                                      Turnout(QStringLiteral("C"), 3, Rates({}))};
    const QDate first(2026, 10, 4);
    const QList<GateChange> s = GateSchedule(QStringLiteral("C1"), turnouts, first);
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].USERID, QStringLiteral("B"));
    EXPECT_EQ(s[0].Slot, 1);
    EXPECT_EQ(s[0].From, 0);
    EXPECT_EQ(s[0].To, 80);
    EXPECT_EQ(s[0].CanalTotal, 80);
    EXPECT_EQ(s[0].Due, QDateTime(first, QTime(6, 0)));
    EXPECT_FALSE(s[0].Night);
    // Slot 3 is the day half of the second day, hence due one day later at 06:00. The canal total
    // runs on from change to change: 80 for B plus 50 for A makes 130, and it drops to 80 when A
    // closes in slot 7. C goes from 0 to 0 and is not listed.
    EXPECT_EQ(s[1].USERID, QStringLiteral("A"));
    EXPECT_EQ(s[1].Slot, 3);
    EXPECT_EQ(s[1].To, 50);
    EXPECT_EQ(s[1].CanalTotal, 130);
    EXPECT_EQ(s[1].Due, QDateTime(first.addDays(1), QTime(6, 0)));
    EXPECT_EQ(s[2].USERID, QStringLiteral("A"));
    EXPECT_EQ(s[2].Slot, 7);
    EXPECT_EQ(s[2].From, 50);
    EXPECT_EQ(s[2].To, 0);
    EXPECT_EQ(s[2].CanalTotal, 80);
    const SlotRates total = SumRates(turnouts);
    const SlotRates expected = Rates({{2, 80}, {6, 130}, {16, 80}});
    EXPECT_EQ(total, expected);
}

TEST(GateScheduleTest, StartsFromTheWeekBeforeAndBreaksTiesByRoute)
{
    // Both change at the same night slot; the one the bailiff passes first comes first.
    QList<TurnoutWeek> turnouts{Turnout(QStringLiteral("Z"), 1, Rates({{1, 40}, {16, 60}}), 40),
                                Turnout(QStringLiteral("Y"), 5, Rates({{1, 10}, {16, 0}}), 0)};
    const QList<GateChange> s = GateSchedule(QStringLiteral("C1"), turnouts, QDate(2026, 10, 4));
    // Z keeps 40 into slot 1 (no change), Y opens at slot 1, both change at slot 2.
    ASSERT_EQ(s.size(), 3);
    // The running total starts from the 40 that Z brings from the week before. Y opening makes 50,
    // Z going from 40 to 60 makes 70, and Y closing makes 60. Slot 2 is the first night, twelve
    // hours after 06:00.
    EXPECT_EQ(s[0].USERID, QStringLiteral("Y"));
    EXPECT_EQ(s[0].CanalTotal, 50);
    EXPECT_EQ(s[1].USERID, QStringLiteral("Z"));
    EXPECT_TRUE(s[1].Night);
    EXPECT_EQ(s[1].Due, QDateTime(QDate(2026, 10, 4), QTime(18, 0)));
    EXPECT_EQ(s[1].CanalTotal, 70);
    EXPECT_EQ(s[2].USERID, QStringLiteral("Y"));
    EXPECT_EQ(s[2].CanalTotal, 60);
}

TEST(GateScheduleTest, WithoutATimeTableOrdersBySlot)
{
    // B changes in slot 2 and A in slot 4, so B comes first although A is earlier on the route:
    // the slot decides before the route does. With no first day there is no due time either.
    QList<TurnoutWeek> turnouts{Turnout(QStringLiteral("A"), 1, Rates({{3, 0}, {16, 5}})),
                                Turnout(QStringLiteral("B"), 2, Rates({{1, 0}, {16, 7}}))};
    const QList<GateChange> s = GateSchedule(QStringLiteral("C1"), turnouts, QDate());
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].USERID, QStringLiteral("B"));
    EXPECT_FALSE(s[0].Due.isValid());
    EXPECT_EQ(s[1].USERID, QStringLiteral("A"));
}

TEST(RestrictRatesTest, SharesTheCapacity)
{
    struct Case {
        const char *name;
        RestrictMethod method;
        QList<qint64> rates;
        QList<double> areas;
        qint64 capacity;
        QList<qint64> expected;
    };
    // Prorata cuts 450 to 300 by two thirds: 133.3, 100 and 66.7 are rounded down to 133, 100 and
    // 66. By area the shares are 50, 100 and 150, but the third user ordered only 100. The 50 left
    // over is split 10 to 20 between the others, giving 66 and 133. In the last case equal shares
    // of 100 leave 80 and 70 unused, so the first user gets 250.
    const Case cases[] = {
        {"prorata", RestrictMethod::Prorata, {200, 150, 100}, {10, 20, 30}, 300, {133, 100, 66}},
        {"area", RestrictMethod::Area, {200, 150, 100}, {10, 20, 30}, 300, {66, 133, 100}},
        {"fits already", RestrictMethod::Prorata, {100, 100}, {1, 1}, 300, {100, 100}},
        {"area fits", RestrictMethod::Area, {100, 200}, {1, 1}, 300, {100, 200}},
        {"zero capacity", RestrictMethod::Area, {100, 200}, {1, 1}, 0, {0, 0}},
        {"no one ordering keeps 0", RestrictMethod::Area, {0, 400}, {50, 10}, 300, {0, 300}},
        {"no areas share alike", RestrictMethod::Area, {300, 300}, {0, 0}, 300, {150, 150}},
        {"area surplus twice", RestrictMethod::Area, {1000, 20, 30}, {1, 1, 1}, 300, {250, 20, 30}},
    };
    for (const Case &c : cases) {
        const QList<qint64> cut = RestrictRates(c.rates, c.areas, c.capacity, c.method);
        EXPECT_EQ(cut, c.expected) << c.name;
        // Two rules are checked beside the exact figures: nobody gets more than they ordered, and
        // the cut rates together stay within the capacity. Rounding down may leave a little
        // unused, as with 299 of 300.
        qint64 sum = 0;
        qint64 ordered = 0;
        for (int i = 0; i < cut.size(); ++i) {
            sum += cut[i];
            ordered += c.rates[i];
            EXPECT_LE(cut[i], c.rates[i]) << c.name;
        }
        EXPECT_LE(sum, std::max(c.capacity, std::min(ordered, c.capacity))) << c.name;
    }
}

TEST(RestrictRatesTest, NamesItsMethods)
{
    // Reading a method name ignores case and surrounding blanks. An unknown name gives no value
    // rather than a default method.
    EXPECT_EQ(ParseRestrictMethod(QStringLiteral(" ProRata ")), RestrictMethod::Prorata);
    EXPECT_EQ(ParseRestrictMethod(QStringLiteral("area")), RestrictMethod::Area);
    EXPECT_FALSE(ParseRestrictMethod(QStringLiteral("shares")).has_value());
    EXPECT_EQ(RestrictMethodName(RestrictMethod::Area), QStringLiteral("area"));
}

TEST(CanalWeekTest, NamesTheSlotsOverCapacity)
{
    CanalWeek w;
    w.CANAL = QStringLiteral("C1");
    w.CAPACITY = 100;
    // Slots 1-2 run at exactly 100 and are not reported; slot 3 at 101 is. Only a total above the
    // capacity counts as over.
    w.Total = Rates({{2, 100}, {3, 101}, {16, 0}});
    EXPECT_EQ(w.SlotsOverCapacity(), QList<int>{3});
    w.CANAL.clear(); // the users on no canal have no capacity to keep
    EXPECT_TRUE(w.SlotsOverCapacity().isEmpty());
}
