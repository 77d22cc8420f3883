// The week by canal, the bailiffs' schedule and restrictions on the demo
// scheme's users A001, A002 and A003, put on one canal of 300 m3/h.
// Week 3 of the demo year runs from Sunday 18 October 2026; the scheme opens
// at 08:00.
#include "db_fixture.h"

#include "db/canals.h"
#include "order_rules/DayNightOrder.h"

using namespace ovra;

namespace {

// Adds one canal and its three users to the demo database. Store writes orders by plain SQL, past
// the program's own order code, and Rows and SlotQ read them back the same way.
class CanalsTest : public testdb::DemoDbTest {
protected:
    void SetUp() override
    {
        DemoDbTest::SetUp();
        CanalsTable(m_dm).Write({testdb::DemoScheme, "C1", "Main canal", 300, {}, {}}, wmInsert);
        // The route order is A002, A001, A003, unlike the order of the ids, so a schedule sorted
        // by user id would show up in the tests.
        Exec("UPDATE T_USERS SET CANAL = 'C1', TURNOUT = 'T-' || USERID, "
             "ROUTEPOS = IIF(USERID = 'A002', 1, IIF(USERID = 'A001', 2, 3)) "
             "WHERE USERID IN ('A001', 'A002', 'A003')");
    }

    // An order of the week with rate q[k] for 12 hours in each slot k given.
    void Store(const char *user, int week, const char *orderType, const QList<int> &q)
    {
        // Column names and values are built as two lists that must stay in step. Slots beyond
        // q.size() are left out of the statement and take the column's default.
        QStringList cols{"SCHEME",    "YR",        "USERID", "WEEKNO",
                         "ORDERTYPE", "WATERTYPE", "TOTALQ", "TOTALH"};
        qint64 volume = 0;
        QStringList vals;
        for (int k = 0; k < q.size(); ++k) {
            cols << QString(SlotColumnNames[size_t(k)].Q) << QString(SlotColumnNames[size_t(k)].H);
            vals << QString::number(q[k]) << "12";
            volume += qint64(std::abs(q[k])) * 12;
        }
        // A cancel order keeps its slot rates positive and only its total is negative: 30 in two
        // slots gives -(30 * 12 * 2) = -720.
        if (QByteArray(orderType) == "K")
            volume = -volume;
        // Prepending runs from the last fixed column back to the first, so the finished list
        // starts with scheme, year, user and week. The order and water types go in as one element
        // holding two values.
        vals.prepend(QString::number(12 * q.size()));
        vals.prepend(QString::number(volume));
        vals.prepend(QStringLiteral("'%1', 'K'").arg(orderType)); // Quota
        vals.prepend(QString::number(week));
        vals.prepend(QStringLiteral("'%1'").arg(user));
        vals.prepend(QString::number(testdb::DemoYear));
        vals.prepend("1");
        Exec("INSERT INTO T_ORDERS (" + cols.join(',') + ") VALUES (" + vals.join(',') + ")");
    }

    // Every column of the week's orders, as text.
    QStringList Rows(int week)
    {
        auto q = m_dm.NewQuery();
        q->add(QStringLiteral("SELECT * FROM T_ORDERS WHERE WEEKNO = :W "
                              "ORDER BY USERID, ORDERTYPE, WATERTYPE"));
        q->setInt("W", week);
        q->open();
        QStringList rows;
        for (; !q->eof(); q->next()) {
            QStringList cells;
            // Nulls get a mark of their own, so a column that was null and comes back as empty
            // text counts as a difference.
            for (int i = 0; i < q->fieldCount(); ++i)
                cells << (q->field(q->fieldName(i)).isNull()
                              ? "<null>"
                              : q->field(q->fieldName(i)).asString());
            rows << cells.join('|');
        }
        return rows;
    }

    // Slots count from 1 here, as in GateChange, and from 0 in SlotColumnNames. The query names no
    // order type, so it suits a user with a single order in week 3.
    qint64 SlotQ(const char *user, int slot)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM T_ORDERS WHERE WEEKNO = 3 AND USERID = '%2'")
                          .arg(QString(SlotColumnNames[size_t(slot - 1)].Q), user))
            .asInt64();
    }
};

// Builds slot rates from pairs of last slot and rate. {2, 0}, {6, 50}, {16, 0} gives 0 in slots 1
// to 2, 50 in 3 to 6 and 0 in 7 to 16. The last slots must rise, since a pair that ends no later
// than the one before adds nothing.
QList<int> Runs(std::initializer_list<std::pair<int, int>> runs)
{
    QList<int> q;
    for (auto [to, rate] : runs)
        while (q.size() < to)
            q << rate;
    return q;
}

} // namespace

TEST_F(CanalsTest, TheBailiffsScheduleOfTheExample)
{
    // A001 takes 50 in slots 3 to 6 on top of A002's steady 80, which makes the 130 in the
    // expected totals.
    Store("A001", 3, "O", Runs({{2, 0}, {6, 50}, {16, 0}}));
    Store("A002", 3, "O", Runs({{16, 80}}));
    const WeekByCanal w = ReadWeekByCanal(m_dm, testdb::DemoScheme, testdb::DemoYear, 3);
    ASSERT_EQ(w.Loads.size(), 1); // no one off the canal orders
    EXPECT_EQ(w.FirstDate, QDate(2026, 10, 18));
    const SlotRates expected{80, 80, 130, 130, 130, 130, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80};
    EXPECT_EQ(w.Loads[0].Sums.Total, expected);
    EXPECT_TRUE(w.Loads[0].Sums.SlotsOverCapacity().isEmpty());

    const QList<GateChange> s = ReadGateSchedule(w);
    // A002 opens at slot 1, A001 opens at slot 3 and closes at slot 7. A rate that stays the same
    // from slot to slot gives no entry, so A002 appears once.
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(GateScheduleRow(s[0], false),
              (QStringList{"C1", "2026-10-18", "08:00", "Sun D", "T-A002", "A002",
                           "Nkosi Farming Trust", "0", "80", "80"}));
    EXPECT_EQ(s[1].USERID, "A001");
    EXPECT_EQ(s[1].Slot, 3);
    EXPECT_EQ(s[1].CanalTotal, 130);
    EXPECT_EQ(s[2].USERID, "A001");
    EXPECT_EQ(s[2].Slot, 7);
    EXPECT_EQ(s[2].To, 0);
    EXPECT_EQ(s[2].CanalTotal, 80);
}

TEST_F(CanalsTest, CancelAndFlowRateOrdersCountInEverySlot)
{
    Store("A001", 3, "O", Runs({{16, 100}}));
    Store("A001", 3, "K", Runs({{2, 30}}));
    // A flow-rate order has one rate for the week instead of slot columns, and its 250 is added to
    // each of the 16 slots.
    Exec("INSERT INTO T_QH (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, Q, H) "
         "VALUES (1, 33, 'A003', 3, 'O', 'K', 250, 168)");
    Store("B010", 3, "O", Runs({{1, 40}}));  // a user on no canal
    Store("A002", 2, "O", Runs({{16, 20}})); // the week before: 20 into slot 1
    const WeekByCanal w = ReadWeekByCanal(m_dm, testdb::DemoScheme, testdb::DemoYear, 3);
    ASSERT_EQ(w.Loads.size(), 2);
    EXPECT_EQ(w.Loads[0].Sums.Total[0], 100 - 30 + 250);
    EXPECT_EQ(w.Loads[0].Sums.Total[2], 350);
    // Slots 1 and 2 carry 320 and the others 350, so all 16 are above the canal's 300.
    EXPECT_EQ(w.Loads[0].Sums.SlotsOverCapacity().size(), 16);
    // Users on no canal are gathered under an empty canal id, after the real canal.
    EXPECT_EQ(w.Loads[1].Sums.CANAL, "");
    EXPECT_EQ(w.Loads[1].Sums.Total[0], 40);
    EXPECT_EQ(CanalWeekOverLine(w, false).left(22), "Over capacity: C1 (Sun");
    // A002 closes at the week's first slot: a change from the week before.
    const QList<GateChange> s = ReadGateSchedule(w);
    ASSERT_FALSE(s.isEmpty());
    EXPECT_EQ(s[0].USERID, "A002");
    EXPECT_EQ(s[0].From, 20);
    EXPECT_EQ(s[0].To, 0);
}

TEST_F(CanalsTest, RestrictingAndLiftingRoundTripsEveryOrder)
{
    Exec("UPDATE T_USERS SET AREA = IIF(USERID = 'A001', 10, IIF(USERID = 'A002', 20, 30)) "
         "WHERE USERID IN ('A001', 'A002', 'A003')");
    // Slots 3 and 4 add up to 450 against a capacity of 300. The later slots reach only 30 and
    // must stay untouched.
    Store("A001", 3, "O", Runs({{2, 0}, {4, 200}, {16, 10}}));
    Store("A002", 3, "O", Runs({{2, 0}, {4, 150}, {16, 10}}));
    Store("A003", 3, "O", Runs({{2, 0}, {4, 100}, {16, 10}}));
    m_dm.UpdateWaterUsedAll(testdb::DemoScheme, testdb::DemoYear);
    // The yardstick for both passes of the loop. The second pass relies on the lift in the first
    // having put everything back.
    const QStringList before = Rows(3);
    const qint64 usedBefore = Scalar("SELECT QUOTAUSED FROM T_USERS WHERE USERID = 'A001' "
                                     "AND YR = 33")
                                  .asInt64();

    struct Case {
        RestrictMethod method;
        qint64 a, b, c;
        int cut; // orders whose rates change
    };
    // By area A003's 100 fits its share: its order stays as it is.
    for (const Case &c : {Case{RestrictMethod::Prorata, 133, 100, 66, 3},
                          Case{RestrictMethod::Area, 66, 133, 100, 2}}) {
        // Pro rata gives 200 * 300 / 450 = 133, 100 and 66, rounded down. By area the shares of
        // 300 are 50, 100 and 150. A003 needs only 100, and the 200 left is split 10 to 20 between
        // the others, giving 66 and 133.
        SCOPED_TRACE(RestrictMethodName(c.method).toStdString());
        RestrictRequest r;
        r.scheme = testdb::DemoScheme;
        r.yr = testdb::DemoYear;
        r.week = 3;
        r.canal = "C1";
        r.method = c.method;
        const RestrictOutcome out = Restrict(m_dm, r);
        EXPECT_GT(out.id, 0);
        EXPECT_EQ(out.capacity, 300);
        EXPECT_EQ(out.slotsCut, (QList<int>{3, 4}));
        EXPECT_EQ(out.ordersChanged, c.cut);
        for (int slot : {3, 4}) {
            EXPECT_EQ(SlotQ("A001", slot), c.a);
            EXPECT_EQ(SlotQ("A002", slot), c.b);
            EXPECT_EQ(SlotQ("A003", slot), c.c);
        }
        EXPECT_EQ(SlotQ("A001", 5), 10);
        // Two cut slots and twelve slots at 10, each of 12 hours. For pro rata that is (133 * 2 +
        // 120) * 12 = 4632, and the user's quota used must follow to the same figure.
        EXPECT_EQ(
            Scalar("SELECT TOTALQ FROM T_ORDERS WHERE WEEKNO = 3 AND USERID = 'A001'").asInt64(),
            (c.a * 2 + 12 * 10) * 12);
        EXPECT_EQ(
            Scalar("SELECT QUOTAUSED FROM T_USERS WHERE USERID = 'A001' AND YR = 33").asInt64(),
            (c.a * 2 + 12 * 10) * 12);
        const QList<RestrictedSlot> kept = RestrictedSlots(m_dm, testdb::DemoScheme,
                                                           testdb::DemoYear, "A001", 3, "O", "K");
        ASSERT_EQ(kept.size(), 2);
        EXPECT_EQ(kept[0].ordered, 200);
        EXPECT_EQ(kept[0].restricted, c.a);
        // One history row for each order changed. The restriction's id is part of the text, so a
        // pass does not count the rows of the other.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_HISTORY WHERE PLACE STARTING "
                                        "'Restriction %1 (week 3, canal C1)'")
                             .arg(out.id))
                      .asInt(),
                  c.cut);

        const LiftOutcome lifted = LiftRestrictions(m_dm, testdb::DemoScheme, testdb::DemoYear, 3,
                                                    "C1");
        EXPECT_EQ(lifted.lifted, QList<int>{out.id});
        EXPECT_EQ(lifted.slotsRestored, 2 * c.cut);
        EXPECT_EQ(lifted.slotsLeft, 0);
        EXPECT_EQ(Rows(3), before);
        EXPECT_EQ(
            Scalar("SELECT QUOTAUSED FROM T_USERS WHERE USERID = 'A001' AND YR = 33").asInt64(),
            usedBefore);
        // Lifting keeps the restriction's row and fills in its time, so the record of it remains.
        EXPECT_FALSE(
            Scalar(QStringLiteral("SELECT LIFTEDAT FROM T_RESTRICTIONS WHERE ID = %1").arg(out.id))
                .isNull());
    }
}

TEST_F(CanalsTest, LiftingLeavesASlotAClerkChangedSince)
{
    Store("A001", 3, "O", Runs({{1, 400}}));
    RestrictRequest r;
    r.scheme = testdb::DemoScheme;
    r.yr = testdb::DemoYear;
    r.week = 3;
    r.canal = "C1";
    // A capacity in the request takes the place of the canal's own. With the canal's 300 the order
    // would be cut to 300, not to 100.
    r.capacity = 100;
    EXPECT_EQ(Restrict(m_dm, r).slotsCut, QList<int>{1});
    EXPECT_EQ(SlotQ("A001", 1), 100);
    // The 90 is neither the 400 ordered nor the 100 the restriction wrote, so the lift must not
    // put the 400 back over it.
    Exec("UPDATE T_ORDERS SET SOD1Q = 90 WHERE USERID = 'A001' AND WEEKNO = 3");
    const LiftOutcome lifted = LiftRestrictions(m_dm, testdb::DemoScheme, testdb::DemoYear, 3,
                                                "C1");
    EXPECT_EQ(lifted.slotsRestored, 0);
    EXPECT_EQ(lifted.slotsLeft, 1);
    EXPECT_EQ(SlotQ("A001", 1), 90);
}

TEST_F(CanalsTest, NothingOverCapacityWritesNothingAndBadRequestsAreNamed)
{
    Store("A001", 3, "O", Runs({{16, 100}}));
    RestrictRequest r;
    r.scheme = testdb::DemoScheme;
    r.yr = testdb::DemoYear;
    r.week = 3;
    r.canal = "C1";
    // An id of 0 tells the caller that no slot was over capacity and no restriction was stored.
    EXPECT_EQ(Restrict(m_dm, r).id, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_RESTRICTIONS").asInt(), 0);
    r.slotFrom = 9;
    r.slotTo = 3;
    EXPECT_EQ(RestrictRequestError(r), "'9-3' is not a range of half-days (1 to 16)");
    // Makes the range valid again, 1 to 3, so that the unknown canal is the only thing left to
    // refuse.
    r.slotFrom = 1;
    r.canal = "NONE";
    EXPECT_THROW(Restrict(m_dm, r), std::runtime_error);
    // Three users are still on C1, and the delete is refused with an exception.
    EXPECT_THROW(CanalsTable(m_dm).Write({testdb::DemoScheme, "C1", {}, {}, {}, {}}, wmDelete),
                 std::runtime_error);
    // A new id for the canal takes its users along.
    CanalsTable(m_dm).Write({testdb::DemoScheme, "MAIN", "Main canal", 300, {}, "C1"}, wmUpdate);
    // The last field of the row written above names the old id. All three users must have moved to
    // MAIN, with none left on C1.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_USERS WHERE CANAL = 'MAIN'").asInt(), 3);
    EXPECT_EQ(CanalsTable(m_dm).UsersOn(testdb::DemoScheme, "C1"), 0);
}
