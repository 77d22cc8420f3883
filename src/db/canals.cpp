/*
 * Stores the canals of a scheme, adds up what the orders of a week run through each of them, and
 * cuts or restores those orders when a canal is over its capacity. ReadWeekByCanal collects signed
 * rates per user, places the users on their canals and totals each half-day slot; the table, the
 * over-capacity line, the gate schedule and Restrict work from its result. Restrict writes lower
 * rates into T_ORDERS and keeps the old and new ones, from which LiftRestrictions puts them back.
 * Slots are numbered from 1 in requests, results and the database, and from 0 in the arrays. No
 * function here calls a commit itself, so the caller decides when the changes become permanent.
 */
#include "db/canals.h"

#include "core/formats.h"
#include "db/_dm.h"
#include "db/history.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace ovra {

using fbsql::Value;

CanalsTable::CanalsTable(Tdm &dm) : m_dm(dm) {}

// No year is asked for, so a user of an earlier water year counts as well and keeps the canal from
// being deleted.
int CanalsTable::UsersOn(int scheme, const QString &canal)
{
    auto q = m_dm.NewQuery();
    q->add(QStringLiteral("SELECT COUNT(*) AS N FROM T_USERS WHERE SCHEME = :SCHEME "
                          "AND CANAL = :CANAL"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setText(QStringLiteral("CANAL"), canal);
    q->open();
    return q->field(QStringLiteral("N")).asInt();
}

// An update finds its row by OLDCANAL, since CANAL may carry a new id; insert and delete go by
// CANAL alone. A delete is refused with an exception while users are on the canal, before a
// statement is built.
void CanalsTable::Write(const CanalRow &row, WriteMode mode)
{
    if (mode == wmDelete) {
        const int users = UsersOn(row.SCHEME, row.CANAL);
        if (users > 0)
            throw std::runtime_error(
                QStringLiteral("Canal %1 cannot be deleted: %2 %3 on it. Move them to "
                               "another canal first.")
                    .arg(row.CANAL, QString::number(users),
                         users == 1 ? QStringLiteral("user is") : QStringLiteral("users are"))
                    .toStdString());
    }
    auto q = m_dm.NewQuery();
    switch (mode) {
    case wmInsert:
        q->add(QStringLiteral("INSERT INTO T_CANALS (SCHEME, CANAL, NAME, CAPACITY, NOTE) "
                              "VALUES (:SCHEME, :CANAL, :NAME, :CAPACITY, :NOTE)"));
        break;
    case wmUpdate:
        q->add(QStringLiteral("UPDATE T_CANALS SET CANAL = :CANAL, NAME = :NAME, "
                              "CAPACITY = :CAPACITY, NOTE = :NOTE "
                              "WHERE SCHEME = :SCHEME AND CANAL = :OLDCANAL"));
        q->setText(QStringLiteral("OLDCANAL"), row.OLDCANAL);
        break;
    case wmDelete:
        q->add(QStringLiteral("DELETE FROM T_CANALS WHERE SCHEME = :SCHEME AND CANAL = :CANAL"));
        break;
    }
    q->setInt(QStringLiteral("SCHEME"), row.SCHEME);
    q->setText(QStringLiteral("CANAL"), row.CANAL);
    if (mode != wmDelete) {
        q->setText(QStringLiteral("NAME"), row.NAME);
        // An unset capacity is stored as NULL, which keeps it apart from a capacity of 0.
        q->setParam(QStringLiteral("CAPACITY"),
                    row.CAPACITY ? Value::int32(qint32(*row.CAPACITY)) : Value::null());
        q->setText(QStringLiteral("NOTE"), row.NOTE);
    }
    q->execute();
    // With an unchanged id there is nothing to move. The rows of T_RESTRICTED name their
    // restriction by its number and not the canal, so they need no update.
    if (mode == wmUpdate && row.OLDCANAL != row.CANAL) {
        // The users of every year on the canal, and its restrictions, follow its new id.
        for (const char *table : {"T_USERS", "T_RESTRICTIONS"}) {
            auto follow = m_dm.NewQuery();
            follow->add(QStringLiteral("UPDATE %1 SET CANAL = :CANAL WHERE SCHEME = :SCHEME "
                                       "AND CANAL = :OLDCANAL")
                            .arg(QLatin1String(table)));
            follow->setInt(QStringLiteral("SCHEME"), row.SCHEME);
            follow->setText(QStringLiteral("CANAL"), row.CANAL);
            follow->setText(QStringLiteral("OLDCANAL"), row.OLDCANAL);
            follow->execute();
        }
    }
}

namespace {

// OLDCANAL starts out equal to CANAL, so a caller can change CANAL in the row and hand it to
// Write, which still finds the stored row. A NULL capacity stays unset instead of becoming 0.
CanalRow canalFrom(const fbsql::Query &q)
{
    CanalRow c;
    c.SCHEME = q.field(QStringLiteral("SCHEME")).asInt();
    c.CANAL = q.field(QStringLiteral("CANAL")).asString();
    c.NAME = q.field(QStringLiteral("NAME")).asString();
    const Value cap = q.field(QStringLiteral("CAPACITY"));
    if (!cap.isNull())
        c.CAPACITY = cap.asInt64();
    c.NOTE = q.field(QStringLiteral("NOTE")).asString();
    c.OLDCANAL = c.CANAL;
    return c;
}

} // namespace

QList<CanalRow> CanalsTable::List(int scheme)
{
    auto q = m_dm.NewQuery();
    q->add(QStringLiteral("SELECT SCHEME, CANAL, NAME, CAPACITY, NOTE FROM T_CANALS "
                          "WHERE SCHEME = :SCHEME ORDER BY CANAL"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->open();
    QList<CanalRow> rows;
    for (; !q->eof(); q->next())
        rows << canalFrom(*q);
    return rows;
}

// Answers nothing when the scheme has no such canal, which Restrict turns into an error.
std::optional<CanalRow> CanalsTable::Find(int scheme, const QString &canal)
{
    auto q = m_dm.NewQuery();
    q->add(QStringLiteral("SELECT SCHEME, CANAL, NAME, CAPACITY, NOTE FROM T_CANALS "
                          "WHERE SCHEME = :SCHEME AND CANAL = :CANAL"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setText(QStringLiteral("CANAL"), canal);
    q->open();
    if (q->eof())
        return std::nullopt;
    return canalFrom(*q);
}

namespace {

// The rate slot k runs: |Q| while it has hours, taken off for a cancel order.
QString slotRate(int k)
{
    // A cancel order with a rate of 50 and 12 hours gives -50, another order with the same numbers
    // 50. With no hours, or NULL hours, the test fails and the slot gives 0. ABS makes the order
    // type decide the sign, whatever sign the rate was stored with.
    const SlotColumns &c = SlotColumnNames[size_t(k)];
    return QStringLiteral("IIF(O.%2 > 0, IIF(O.ORDERTYPE = 'K', -ABS(O.%1), ABS(O.%1)), 0)")
        .arg(QLatin1String(c.Q), QLatin1String(c.H));
}

// The signed rates of one user, summed over all the user's orders. Two passes of readRates fill
// it: one adds to the slots of the week itself, the other adds to the rate before it.
struct UserRates {
    SlotRates rate{};
    // The rate in the last slot of the week before, which is what the turnout runs when the week
    // begins.
    qint64 before = 0;
    QString openTime;
    bool orders = false;
};

// The week's rates of every user who orders, slot by slot; with lastOnly the
// last slot alone, for the week after.
void readRates(Tdm &dm, int scheme, int yr, int week, bool lastOnly,
               QHash<QString, UserRates> &users)
{
    // weekBefore answers week 0 when the year before has no weeks; this lets such a week pass
    // without a query.
    if (week < FirstWeek)
        return;
    auto q = dm.NewQuery();
    QString sums;
    // The columns are named R1, R2 and so on by slot number. With lastOnly the loop makes one
    // column, that of the last slot, and the reading below asks for the same name.
    for (int k = lastOnly ? SlotCount - 1 : 0; k < SlotCount; ++k)
        sums += QStringLiteral(", SUM(%1) AS R%2").arg(slotRate(k)).arg(k + 1);
    // Blank opening times become NULL, which MIN skips. Times written as hh:mm sort as text in the
    // order of the clock, so of '18:00', '' and '06:00' the user gets '06:00'.
    q->add(QStringLiteral("SELECT O.USERID, MIN(NULLIF(TRIM(O.OPENTIME), '')) AS OPENTIME") + sums);
    q->add(QStringLiteral("  FROM T_ORDERS O WHERE O.SCHEME = :SCHEME AND O.YR = :YR "
                          "AND O.WEEKNO = :WEEKNO GROUP BY O.USERID"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr);
    q->setInt(QStringLiteral("WEEKNO"), week);
    q->open();
    for (; !q->eof(); q->next()) {
        // The first access creates an entry of zeros. A user who ran water just in the week before
        // therefore gets one too, with the rate before and no rate in the week.
        UserRates &u = users[q->field(QStringLiteral("USERID")).asString()];
        if (lastOnly) {
            u.before += q->field(QStringLiteral("R%1").arg(SlotCount)).asInt64();
            continue;
        }
        u.orders = true;
        u.openTime = q->field(QStringLiteral("OPENTIME")).asString();
        for (int k = 0; k < SlotCount; ++k)
            u.rate[size_t(k)] += q->field(QStringLiteral("R%1").arg(k + 1)).asInt64();
    }
    // A flow rate order runs its one rate through every slot of its week.
    auto f = dm.NewQuery();
    f->add(QStringLiteral("SELECT Q.USERID, SUM(IIF(Q.H > 0, IIF(Q.ORDERTYPE = 'K', -ABS(Q.Q), "
                          "ABS(Q.Q)), 0)) AS R FROM T_QH Q WHERE Q.SCHEME = :SCHEME "
                          "AND Q.YR = :YR AND Q.WEEKNO = :WEEKNO GROUP BY Q.USERID"));
    f->setInt(QStringLiteral("SCHEME"), scheme);
    f->setInt(QStringLiteral("YR"), yr);
    f->setInt(QStringLiteral("WEEKNO"), week);
    f->open();
    for (; !f->eof(); f->next()) {
        // Adds to what the day and night orders left in the same entry. The opening time is not
        // touched, so a user with flow rate orders alone has none and later gets the scheme's.
        UserRates &u = users[f->field(QStringLiteral("USERID")).asString()];
        const qint64 r = f->field(QStringLiteral("R")).asInt64();
        if (lastOnly) {
            u.before += r;
            continue;
        }
        u.orders = true;
        for (qint64 &slot : u.rate)
            slot += r;
    }
}

// The week before: the previous week of the year, or the last of the year before.
std::pair<int, int> weekBefore(Tdm &dm, int scheme, int yr, int week)
{
    // For the first week of year 20, when year 19 has weeks up to 52, the answer is year 19, week
    // 52. MAX over no rows gives one row with NULL, which becomes week 0.
    if (week > FirstWeek)
        return {yr, week - 1};
    auto q = dm.NewQuery();
    q->add(QStringLiteral("SELECT MAX(PERIODE) AS W FROM T_WEEKS WHERE SKEMA = :SCHEME "
                          "AND JAAR = :YR"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr - 1);
    q->open();
    const Value w = q->field(QStringLiteral("W"));
    return {yr - 1, w.isNull() ? 0 : w.asInt()};
}

// Text that is empty or not in the form hh:mm gives an invalid time, which ReadWeekByCanal takes
// as no opening time.
QTime openTimeOf(const QString &text)
{
    return QTime::fromString(text.trimmed(), QStringLiteral("hh:mm"));
}

} // namespace

// With an empty canal the result has each canal of the scheme, also those without orders, and at
// the end a "No canal" entry if a user with rates could not be placed. With a canal named, it
// holds that canal alone, or no entry when the scheme does not have it.
WeekByCanal ReadWeekByCanal(Tdm &dm, int scheme, int yr, int week, const QString &canal)
{
    WeekByCanal w;
    w.Week = week;
    QTime schemeOpen; // orders without an opening time open at the scheme's
    {
        auto q = dm.NewQuery();
        // The left join still answers the scheme's opening time when the week has no row in
        // T_WEEKS. FirstDate then comes from a NULL.
        q->add(QStringLiteral("SELECT S.OPENTIME, W.FROMDTE FROM T_SCHEME S LEFT JOIN T_WEEKS W "
                              "ON W.SKEMA = S.SCHEME AND W.JAAR = :YR AND W.PERIODE = :WEEKNO "
                              "WHERE S.SCHEME = :SCHEME"));
        q->setInt(QStringLiteral("SCHEME"), scheme);
        q->setInt(QStringLiteral("YR"), yr);
        q->setInt(QStringLiteral("WEEKNO"), week);
        q->open();
        if (!q->eof()) {
            w.FirstDate = q->field(QStringLiteral("FROMDTE")).asDate();
            schemeOpen = openTimeOf(q->field(QStringLiteral("OPENTIME")).asString());
        }
    }

    QHash<QString, UserRates> rates;
    // Both passes go into the same map: the first fills the rates of the week, the second adds the
    // rate the week starts from.
    readRates(dm, scheme, yr, week, false, rates);
    const auto [beforeYr, beforeWeek] = weekBefore(dm, scheme, yr, week);
    readRates(dm, scheme, beforeYr, beforeWeek, true, rates);

    CanalsTable canals(dm);
    // Holds positions in w.Loads rather than pointers, because appending to the list may move its
    // elements.
    QHash<QString, int> loadOf;
    for (const CanalRow &c : canals.List(scheme)) {
        if (!canal.isEmpty() && c.CANAL != canal)
            continue;
        CanalLoad load;
        load.Sums.CANAL = c.CANAL;
        load.Sums.NAME = c.NAME;
        load.Sums.CAPACITY = c.CAPACITY.value_or(0);
        loadOf.insert(c.CANAL, int(w.Loads.size()));
        w.Loads << load;
    }
    // Kept apart from w.Loads until the end, so that it comes last and is left out when no user
    // falls into it.
    CanalLoad none;
    none.Sums.NAME = QStringLiteral("No canal");

    auto q = dm.NewQuery();
    q->add(QStringLiteral("SELECT U.USERID, U.NAME, U.CANAL, U.TURNOUT, U.ROUTEPOS FROM T_USERS U "
                          "WHERE U.SCHEME = :SCHEME AND U.YR = :YR"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr);
    q->open();
    QSet<QString> placed;
    // Puts one user with rates on the canal as a turnout. A user without an entry in rates is
    // skipped, for there is nothing to run or to close. When a canal was asked for, users
    // elsewhere are dropped instead of going to "No canal".
    auto place = [&](const QString &userId, const QString &name, const QString &userCanal,
                     const QString &turnout, int routePos) {
        const auto found = rates.constFind(userId);
        if (found == rates.constEnd())
            return;
        const UserRates &u = *found;
        const auto at = loadOf.constFind(userCanal);
        CanalLoad *load = nullptr;
        if (at != loadOf.constEnd())
            load = &w.Loads[*at];
        else if (canal.isEmpty())
            load = &none; // on no canal, or on one the scheme does not have
        if (!load)
            return;
        TurnoutWeek t;
        t.USERID = userId;
        t.NAME = name;
        t.TURNOUT = turnout;
        t.ROUTEPOS = routePos;
        const QTime open = openTimeOf(u.openTime);
        // The user's own opening time goes before the scheme's, which stands in when the orders
        // give none that can be read.
        t.OpenTime = open.isValid() ? open : schemeOpen;
        t.Rate = u.rate;
        t.RateBefore = u.before;
        load->Turnouts << t;
    };
    for (; !q->eof(); q->next()) {
        const QString userId = q->field(QStringLiteral("USERID")).asString();
        // Noted whether or not the user has rates, so the loop over the rates below takes up just
        // the ids that T_USERS does not have for this year.
        placed.insert(userId);
        place(userId, q->field(QStringLiteral("NAME")).asString(),
              q->field(QStringLiteral("CANAL")).asString(),
              q->field(QStringLiteral("TURNOUT")).asString(),
              q->field(QStringLiteral("ROUTEPOS")).asInt());
    }
    // Orders of a user id that is no user of the year (an import may bring them).
    for (auto it = rates.constBegin(); it != rates.constEnd(); ++it)
        if (!placed.contains(it.key()))
            place(it.key(), QString(), QString(), QString(), 0);

    // Users with the same route position are ordered by their id, so the order does not depend on
    // how the database or the hash gave the rows.
    auto byRoute = [](const TurnoutWeek &a, const TurnoutWeek &b) {
        return std::tie(a.ROUTEPOS, a.USERID) < std::tie(b.ROUTEPOS, b.USERID);
    };
    for (CanalLoad &l : w.Loads) {
        std::sort(l.Turnouts.begin(), l.Turnouts.end(), byRoute);
        l.Sums.Total = SumRates(l.Turnouts);
    }
    if (!none.Turnouts.isEmpty()) {
        std::sort(none.Turnouts.begin(), none.Turnouts.end(), byRoute);
        none.Sums.Total = SumRates(none.Turnouts);
        w.Loads << none;
    }
    return w;
}

// One title for each cell that CanalWeekRows writes, in the same order; a change in one must be
// made in the other.
QStringList CanalWeekTitles(const WeekByCanal &w, bool weekStartsMonday)
{
    QStringList titles{QStringLiteral("Canal"), QStringLiteral("Name")};
    const QStringList halfDays = HalfDayTitles(weekStartsMonday);
    for (int k = 0; k < SlotCount; ++k) {
        // Two slots make a day, so k / 2 is the day. If the week starts on 1 July, k = 0 and k = 1
        // get 01/07, and k = 2 gets 02/07. Without a valid first date the titles carry the
        // half-day alone.
        const QDate d = w.FirstDate.isValid() ? w.FirstDate.addDays(k / 2) : QDate();
        titles << (d.isValid()
                       ? halfDays[k] + QStringLiteral(" ") + d.toString(QStringLiteral("dd/MM"))
                       : halfDays[k]);
    }
    titles << QStringLiteral("Capacity");
    return titles;
}

QList<QStringList> CanalWeekRows(const WeekByCanal &w)
{
    QList<QStringList> rows;
    for (const CanalLoad &l : w.Loads) {
        QStringList row{l.Sums.CANAL, l.Sums.NAME};
        for (qint64 v : l.Sums.Total)
            row << QString::number(v);
        // The "No canal" entry has no id and no capacity to compare with, so its cell stays empty;
        // a canal without a capacity shows 0.
        row << (l.Sums.CANAL.isEmpty() ? QString() : QString::number(l.Sums.CAPACITY));
        rows << row;
    }
    return rows;
}

// Names each canal that is over with its half-days in brackets, canals parted by semicolons.
QString CanalWeekOverLine(const WeekByCanal &w, bool weekStartsMonday)
{
    const QStringList halfDays = HalfDayTitles(weekStartsMonday);
    QStringList parts;
    for (const CanalLoad &l : w.Loads) {
        const QList<int> over = l.Sums.SlotsOverCapacity();
        if (over.isEmpty())
            continue;
        QStringList names;
        // SlotsOverCapacity answers slot numbers from 1, the titles are indexed from 0.
        for (int s : over)
            names << halfDays[s - 1];
        parts << QStringLiteral("%1 (%2)").arg(l.Sums.CANAL, names.join(QStringLiteral(", ")));
    }
    return parts.isEmpty() ? QStringLiteral("No canal is over its capacity.")
                           : QStringLiteral("Over capacity: ") + parts.join(QStringLiteral("; "));
}

// Works from the week already read and asks the database nothing. The changes come canal by canal
// in the order of w.Loads, not sorted by time across canals.
QList<GateChange> ReadGateSchedule(const WeekByCanal &w)
{
    QList<GateChange> all;
    for (const CanalLoad &l : w.Loads)
        all << GateSchedule(l.Sums.CANAL, l.Turnouts, w.FirstDate);
    return all;
}

QStringList GateScheduleTitles()
{
    return {QStringLiteral("Canal"),     QStringLiteral("Date"),      QStringLiteral("Time"),
            QStringLiteral("Half-day"),  QStringLiteral("Turnout"),   QStringLiteral("User"),
            QStringLiteral("Name"),      QStringLiteral("From m3/h"), QStringLiteral("To m3/h"),
            QStringLiteral("Canal m3/h")};
}

// The cells follow the order of GateScheduleTitles. A change without a valid due time gets empty
// date and time cells, and value() answers an empty text for a slot outside the list instead of
// reading past it.
QStringList GateScheduleRow(const GateChange &c, bool weekStartsMonday)
{
    return {c.CANAL,
            c.Due.isValid() ? c.Due.date().toString(Qt::ISODate) : QString(),
            c.Due.isValid() ? c.Due.time().toString(QStringLiteral("hh:mm")) : QString(),
            HalfDayTitles(weekStartsMonday).value(c.Slot - 1),
            c.TURNOUT,
            c.USERID,
            c.NAME,
            QString::number(c.From),
            QString::number(c.To),
            QString::number(c.CanalTotal)};
}

// Answers the first fault found, or an empty text for a request that can be carried out. Restrict
// calls it before it reads or writes, so a caller may use it to warn beforehand but does not have
// to.
QString RestrictRequestError(const RestrictRequest &r)
{
    if (const QString e = WeekRangeError(r.week); !e.isEmpty())
        return e;
    if (r.canal.trimmed().isEmpty())
        return QStringLiteral("Name the canal to restrict");
    // Both ends belong to the range, so 3 to 3 is one half-day.
    if (r.slotFrom < 1 || r.slotTo > SlotCount || r.slotFrom > r.slotTo)
        return QStringLiteral("'%1-%2' is not a range of half-days (1 to 16)")
            .arg(r.slotFrom)
            .arg(r.slotTo);
    // Zero is allowed and closes the canal for the orders that can be cut. An unset capacity is no
    // fault: Restrict then takes the canal's own.
    if (r.capacity && *r.capacity < 0)
        return QStringLiteral("'%1' is not a capacity (0 m3/h or more)").arg(*r.capacity);
    return {};
}

namespace {

// One day and night order of the canal that a restriction may cut.
struct CutOrder {
    QString userId;
    QString orderType;
    QString waterType;
    double area = 0;
    // A slot without a stored rate stays unset here, so it is not confused with a stored 0 and is
    // not written back.
    std::array<std::optional<qint64>, SlotCount> q{};
    std::array<qint64, SlotCount> h{};
    SlotRates cut{}; // the rates it leaves
    bool changed = false;

    // The part of a slot that a restriction can take from. It is 0 without hours, without a stored
    // rate or with a negative rate, so such slots neither share in the room nor get changed.
    qint64 running(int k) const
    {
        return h[size_t(k)] > 0 && q[size_t(k)] ? std::max<qint64>(*q[size_t(k)], 0) : 0;
    }
};

// Gives a piece of SQL, not a name: the server works it out when the statement runs. The session's
// OVRA_OS_USER is taken if it is set, otherwise the database user.
QString who()
{
    return QStringLiteral(
        "COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'OVRA_OS_USER'), CURRENT_USER)");
}

// Each change is a slot index from 0 with its old and new rate. The list must not be empty, as the
// SET clause would then begin with a comma. Restrict calls this for changed orders alone, and
// LiftRestrictions tests the list first.
void writeSlots(Tdm &dm, int scheme, int yr, int week, const QString &userId,
                const QString &orderType, const QString &waterType,
                const QList<std::pair<int, std::pair<qint64, qint64>>> &slotChanges)
{
    // Only the cut slots and the volume change: every other column stays as it is.
    QStringList sets;
    // The volume moves by the difference in rate times the stored hours: from 100 to 60 over 12
    // hours adds (60 - 100) * 12 = -480 to TOTALQ. The CAST is needed because Firebird cannot tell
    // the type of a subtraction between two bare parameters.
    QString volume;
    for (const auto &[k, values] : slotChanges) {
        const SlotColumns &c = SlotColumnNames[size_t(k)];
        sets << QStringLiteral("%1 = :N%2").arg(QLatin1String(c.Q)).arg(k);
        volume += QStringLiteral(" + (CAST(:N%1 AS BIGINT) - :O%1) * COALESCE(%2, 0)")
                      .arg(k)
                      .arg(QLatin1String(c.H));
    }
    auto u = dm.NewQuery();
    u->add(QStringLiteral("UPDATE T_ORDERS SET ") + sets.join(QStringLiteral(", "))
           + QStringLiteral(", TOTALQ = TOTALQ") + volume);
    // These six columns pick out the one order; a user may have several in a week, of different
    // order and water types.
    u->add(QStringLiteral("WHERE SCHEME = :SCHEME AND YR = :YR AND USERID = :USERID "
                          "AND WEEKNO = :WEEKNO AND ORDERTYPE = :ORDERTYPE "
                          "AND WATERTYPE = :WATERTYPE"));
    for (const auto &[k, values] : slotChanges) {
        u->setInt64(QStringLiteral("N%1").arg(k), values.second);
        u->setInt64(QStringLiteral("O%1").arg(k), values.first);
    }
    u->setInt(QStringLiteral("SCHEME"), scheme);
    u->setInt(QStringLiteral("YR"), yr);
    u->setText(QStringLiteral("USERID"), userId);
    u->setInt(QStringLiteral("WEEKNO"), week);
    u->setText(QStringLiteral("ORDERTYPE"), orderType);
    u->setText(QStringLiteral("WATERTYPE"), waterType);
    u->execute();
}

} // namespace

// Works out the cuts of all asked slots in memory first and writes afterwards, so a bad request or
// an unknown canal throws before anything is changed. Then it stores the restriction, the old and
// new rate of each cut slot and the orders themselves, and last brings the users' water used up to
// date.
RestrictOutcome Restrict(Tdm &dm, const RestrictRequest &r)
{
    if (const QString e = RestrictRequestError(r); !e.isEmpty())
        throw std::runtime_error(e.toStdString());
    const std::optional<CanalRow> canal = CanalsTable(dm).Find(r.scheme, r.canal);
    if (!canal)
        throw std::runtime_error(
            QStringLiteral("Scheme %1 has no canal %2").arg(r.scheme).arg(r.canal).toStdString());
    RestrictOutcome out;
    // The request's capacity goes first, then the canal's own. With neither the capacity is 0,
    // which leaves no room for any order.
    out.capacity = r.capacity.value_or(canal->CAPACITY.value_or(0));

    const WeekByCanal w = ReadWeekByCanal(dm, r.scheme, r.yr, r.week, r.canal);
    // Naming the canal leaves at most one entry in Loads, so the first one is the canal's. Its
    // total includes the flow rate and cancel orders that the query below does not bring.
    const SlotRates total = w.Loads.isEmpty() ? SlotRates{} : w.Loads.front().Sums.Total;

    // The canal's orders that run water, as stored.
    auto q = dm.NewQuery();
    QString columns;
    for (const SlotColumns &c : SlotColumnNames)
        columns += QStringLiteral(", O.%1, O.%2").arg(QLatin1String(c.Q), QLatin1String(c.H));
    q->add(QStringLiteral("SELECT O.USERID, O.ORDERTYPE, O.WATERTYPE, U.AREA") + columns);
    q->add(QStringLiteral("  FROM T_ORDERS O JOIN T_USERS U ON U.SCHEME = O.SCHEME "
                          "AND U.YR = O.YR AND U.USERID = O.USERID"));
    // Cancel orders are left out because they take water off. They still count in the total, where
    // they lower it.
    q->add(QStringLiteral(" WHERE O.SCHEME = :SCHEME AND O.YR = :YR AND O.WEEKNO = :WEEKNO "
                          "AND U.CANAL = :CANAL AND O.ORDERTYPE <> 'K'"));
    // The sharing by area relies on the orders of one user standing next to each other.
    q->add(QStringLiteral(" ORDER BY O.USERID, O.ORDERTYPE, O.WATERTYPE"));
    q->setInt(QStringLiteral("SCHEME"), r.scheme);
    q->setInt(QStringLiteral("YR"), r.yr);
    q->setInt(QStringLiteral("WEEKNO"), r.week);
    q->setText(QStringLiteral("CANAL"), r.canal);
    q->open();
    QList<CutOrder> orders;
    for (; !q->eof(); q->next()) {
        CutOrder o;
        o.userId = q->field(QStringLiteral("USERID")).asString();
        o.orderType = q->field(QStringLiteral("ORDERTYPE")).asString();
        o.waterType = q->field(QStringLiteral("WATERTYPE")).asString();
        o.area = q->field(QStringLiteral("AREA")).asDouble();
        for (int k = 0; k < SlotCount; ++k) {
            const Value v = q->field(QLatin1String(SlotColumnNames[size_t(k)].Q));
            if (!v.isNull())
                o.q[size_t(k)] = v.asInt64();
            o.h[size_t(k)] = q->field(QLatin1String(SlotColumnNames[size_t(k)].H)).asInt64();
        }
        // The cut starts as a copy of the stored rates, so a slot that no step below touches
        // compares equal later and is not written.
        for (int k = 0; k < SlotCount; ++k)
            o.cut[size_t(k)] = o.q[size_t(k)].value_or(0);
        orders << o;
    }

    // Each slot is shared out by itself. Slots 3 to 4 are the indexes 2 and 3, and a total exactly
    // at the capacity is not cut.
    for (int k = r.slotFrom - 1; k < r.slotTo; ++k) {
        if (total[size_t(k)] <= out.capacity)
            continue;
        // With a total of 500, of which 450 can be cut, and a capacity of 300, the fixed part is
        // 50 and the room 300 - 50 = 250. If the fixed part alone exceeds the capacity, the room
        // is 0 and the orders here get nothing.
        qint64 cuttable = 0;
        for (const CutOrder &o : orders)
            cuttable += o.running(k);
        // Flow rate and cancel orders keep their part; the rest shares what is left.
        const qint64 room = std::max<qint64>(0, out.capacity - (total[size_t(k)] - cuttable));
        // Runs parallel to orders: given[i] is the rate left to orders[i] in this slot, whichever
        // method fills it.
        QList<qint64> given;
        if (r.method == RestrictMethod::Prorata) {
            QList<qint64> rates;
            for (const CutOrder &o : orders)
                rates << o.running(k);
            given = RestrictRates(rates, {}, room, RestrictMethod::Prorata);
        } else {
            // Shares by user, then within a user's orders in proportion to their rates.
            QStringList users;
            QList<qint64> userRates;
            QList<double> areas;
            for (const CutOrder &o : orders) {
                // A new user id opens a new entry, and further orders of that user add to it. The
                // area is the user's, so it is taken once and not summed over the orders.
                if (users.isEmpty() || users.back() != o.userId) {
                    users << o.userId;
                    userRates << 0;
                    areas << o.area;
                }
                userRates.back() += o.running(k);
            }
            const QList<qint64> userCut = RestrictRates(userRates, areas, room,
                                                        RestrictMethod::Area);
            // Walks along users in step with the orders. The test for u < 0 makes the first order
            // open the first user even if its id equals the empty starting text.
            qsizetype u = -1;
            QString current;
            for (const CutOrder &o : orders) {
                if (o.userId != current || u < 0) {
                    current = o.userId;
                    ++u;
                }
                // A user with rates of 60 and 30 who is left 50 of the 90 gets 60 * 50 / 90 = 33
                // and 30 * 50 / 90 = 16. The division rounds down, so the parts never add up to
                // more than the user's share. A user who runs nothing in the slot gets 0, which
                // also avoids a division by zero.
                const qint64 of = userRates[u];
                given << (of > 0 ? o.running(k) * userCut[u] / of : 0);
            }
        }
        bool any = false;
        for (qsizetype i = 0; i < orders.size(); ++i) {
            CutOrder &o = orders[i];
            // An order that runs nothing here, or keeps its full rate, is not marked as changed
            // and leaves no record.
            if (o.running(k) == 0 || given[i] == o.running(k))
                continue;
            o.cut[size_t(k)] = given[i];
            o.changed = true;
            any = true;
        }
        if (any)
            out.slotsCut << k + 1;
    }
    // Nothing to cut leaves no trace in the database: no number is drawn and no restriction is
    // stored.
    if (out.slotsCut.isEmpty())
        return out;

    // The number is drawn first because the rows in T_RESTRICTED and the history text both refer
    // to it. A sequence does not go back on a rollback, so gaps between restrictions are normal.
    auto id = dm.NewQuery();
    id->add(QStringLiteral("SELECT NEXT VALUE FOR RESTRICTION_ID AS ID FROM RDB$DATABASE"));
    id->open();
    out.id = id->field(QStringLiteral("ID")).asInt();
    auto rec = dm.NewQuery();
    rec->add(QStringLiteral("INSERT INTO T_RESTRICTIONS (ID, SCHEME, YR, WEEKNO, CANAL, SLOTFROM, "
                            "SLOTTO, METHOD, CAPACITY, MADEBY, MADEAT)"));
    rec->add(QStringLiteral("VALUES (:ID, :SCHEME, :YR, :WEEKNO, :CANAL, :SLOTFROM, :SLOTTO, "
                            ":METHOD, :CAPACITY, ")
             + who() + QStringLiteral(", CURRENT_TIMESTAMP)"));
    rec->setInt(QStringLiteral("ID"), out.id);
    rec->setInt(QStringLiteral("SCHEME"), r.scheme);
    rec->setInt(QStringLiteral("YR"), r.yr);
    rec->setInt(QStringLiteral("WEEKNO"), r.week);
    rec->setText(QStringLiteral("CANAL"), r.canal);
    rec->setInt(QStringLiteral("SLOTFROM"), r.slotFrom);
    rec->setInt(QStringLiteral("SLOTTO"), r.slotTo);
    rec->setText(QStringLiteral("METHOD"), RestrictMethodName(r.method));
    // Stores the capacity the cuts were worked out with, also when it came from the canal, so a
    // later change to the canal does not alter the record.
    rec->setInt64(QStringLiteral("CAPACITY"), out.capacity);
    rec->execute();

    // Stays in scope until the function returns, so the updates of the orders and of the water
    // used both run while it exists.
    const HistoryPlace place(
        dm,
        QStringLiteral("Restriction %1 (week %2, canal %3)").arg(out.id).arg(r.week).arg(r.canal));
    // One statement serves all the cut slots; just its parameters change between the executions.
    auto kept = dm.NewQuery();
    kept->add(QStringLiteral("INSERT INTO T_RESTRICTED (RESTRICTION, USERID, ORDERTYPE, "
                             "WATERTYPE, SLOT, ORDEREDQ, RESTRICTEDQ)"));
    kept->add(QStringLiteral("VALUES (:ID, :USERID, :ORDERTYPE, :WATERTYPE, :SLOT, :ORDEREDQ, "
                             ":RESTRICTEDQ)"));
    QSet<QString> users;
    for (const CutOrder &o : orders) {
        if (!o.changed)
            continue;
        QList<std::pair<int, std::pair<qint64, qint64>>> changes;
        for (int k = 0; k < SlotCount; ++k) {
            // LiftRestrictions depends on this pair of rates: the restricted one tells whether the
            // slot is still as it was left here, the ordered one is what it goes back to.
            const qint64 before = o.q[size_t(k)].value_or(0);
            if (!o.q[size_t(k)] || o.cut[size_t(k)] == before)
                continue;
            changes.push_back({k, {before, o.cut[size_t(k)]}});
            kept->setInt(QStringLiteral("ID"), out.id);
            kept->setText(QStringLiteral("USERID"), o.userId);
            kept->setText(QStringLiteral("ORDERTYPE"), o.orderType);
            kept->setText(QStringLiteral("WATERTYPE"), o.waterType);
            kept->setInt(QStringLiteral("SLOT"), k + 1);
            kept->setInt64(QStringLiteral("ORDEREDQ"), before);
            kept->setInt64(QStringLiteral("RESTRICTEDQ"), o.cut[size_t(k)]);
            kept->execute();
        }
        writeSlots(dm, r.scheme, r.yr, r.week, o.userId, o.orderType, o.waterType, changes);
        users.insert(o.userId);
        ++out.ordersChanged;
    }
    // Runs after all orders are written, once for each user however many of the user's orders were
    // cut.
    for (const QString &u : users)
        dm.UpdateWaterUsed(r.scheme, r.yr, u);
    return out;
}

// Lifts the standing restrictions of one canal and week and gives each cut slot its ordered rate
// back, unless the slot has been changed in the meantime. Without a standing restriction it
// changes nothing and answers an empty outcome.
LiftOutcome LiftRestrictions(Tdm &dm, int scheme, int yr, int week, const QString &canal)
{
    LiftOutcome out;
    auto q = dm.NewQuery();
    // The newest goes first because cuts can lie on top of each other. Say one took a slot from
    // 100 to 60 and a later one from 60 to 40. Lifting the later finds 40 and restores 60, and the
    // earlier then finds its 60 and restores 100. The other way round, the earlier would find 40
    // and leave the slot alone.
    q->add(QStringLiteral("SELECT ID FROM T_RESTRICTIONS WHERE SCHEME = :SCHEME AND YR = :YR "
                          "AND WEEKNO = :WEEKNO AND CANAL = :CANAL AND LIFTEDAT IS NULL "
                          "ORDER BY ID DESC"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr);
    q->setInt(QStringLiteral("WEEKNO"), week);
    q->setText(QStringLiteral("CANAL"), canal);
    q->open();
    // The numbers are read to the end before the loop starts to mark restrictions as lifted.
    QList<int> ids;
    for (; !q->eof(); q->next())
        ids << q->field(QStringLiteral("ID")).asInt();
    QSet<QString> users;
    for (int id : ids) {
        const HistoryPlace place(dm, QStringLiteral("Restriction %1 lifted (week %2, canal %3)")
                                         .arg(id)
                                         .arg(week)
                                         .arg(canal));
        // The cut slots with the rate each order holds there now.
        auto kept = dm.NewQuery();
        // Builds one branch for each slot, so that NOWQ is the rate from the column that the row's
        // slot number points to.
        QString current;
        for (int k = 0; k < SlotCount; ++k)
            current += QStringLiteral(" WHEN %1 THEN O.%2")
                           .arg(k + 1)
                           .arg(QLatin1String(SlotColumnNames[size_t(k)].Q));
        kept->add(QStringLiteral("SELECT R.USERID, R.ORDERTYPE, R.WATERTYPE, R.SLOT, R.ORDEREDQ, "
                                 "R.RESTRICTEDQ, CASE R.SLOT")
                  + current + QStringLiteral(" END AS NOWQ"));
        // An order deleted since the restriction has no match in this join. Its slots drop out and
        // count neither as restored nor as left.
        kept->add(QStringLiteral("  FROM T_RESTRICTED R JOIN T_ORDERS O ON O.SCHEME = :SCHEME "
                                 "AND O.YR = :YR AND O.WEEKNO = :WEEKNO AND O.USERID = R.USERID "
                                 "AND O.ORDERTYPE = R.ORDERTYPE AND O.WATERTYPE = R.WATERTYPE"));
        // Keeps the slots of one order together, which flush needs to write them in a single
        // update.
        kept->add(QStringLiteral(" WHERE R.RESTRICTION = :ID "
                                 "ORDER BY R.USERID, R.ORDERTYPE, R.WATERTYPE, R.SLOT"));
        kept->setInt(QStringLiteral("SCHEME"), scheme);
        kept->setInt(QStringLiteral("YR"), yr);
        kept->setInt(QStringLiteral("WEEKNO"), week);
        kept->setInt(QStringLiteral("ID"), id);
        kept->open();
        struct Key {
            QString user, orderType, waterType;
            bool operator==(const Key &) const = default;
        };
        Key key;
        QList<std::pair<int, std::pair<qint64, qint64>>> changes;
        // Writes the slots gathered for the order in key. The empty list at the start makes the
        // first call harmless, while key is still blank, and an order whose slots were all changed
        // since is not written at all.
        auto flush = [&] {
            if (changes.isEmpty())
                return;
            writeSlots(dm, scheme, yr, week, key.user, key.orderType, key.waterType, changes);
            users.insert(key.user);
            changes.clear();
        };
        for (; !kept->eof(); kept->next()) {
            const Key k{kept->field(QStringLiteral("USERID")).asString(),
                        kept->field(QStringLiteral("ORDERTYPE")).asString(),
                        kept->field(QStringLiteral("WATERTYPE")).asString()};
            if (!(k == key)) {
                // Must come before key takes the new order, or the gathered slots would be written
                // to the wrong one.
                flush();
                key = k;
            }
            const Value now = kept->field(QStringLiteral("NOWQ"));
            const qint64 restricted = kept->field(QStringLiteral("RESTRICTEDQ")).asInt64();
            if (now.isNull() || now.asInt64() != restricted) {
                ++out.slotsLeft; // a clerk changed it since: that rate stands
                continue;
            }
            // The restricted rate is the old value and the ordered one the new, so writeSlots adds
            // back to TOTALQ the volume that the cut took off.
            changes.push_back({kept->field(QStringLiteral("SLOT")).asInt() - 1,
                               {restricted, kept->field(QStringLiteral("ORDEREDQ")).asInt64()}});
            ++out.slotsRestored;
        }
        // No further row follows the last order to set off its write, so it is done here.
        flush();
        // The restriction counts as lifted even when some of its slots were left as they are, so a
        // second call does not take it up again.
        auto lift = dm.NewQuery();
        lift->add(QStringLiteral("UPDATE T_RESTRICTIONS SET LIFTEDBY = ") + who()
                  + QStringLiteral(", LIFTEDAT = CURRENT_TIMESTAMP WHERE ID = :ID"));
        lift->setInt(QStringLiteral("ID"), id);
        lift->execute();
        out.lifted << id;
    }
    // Users whose slots were all left alone are not in the set, as their orders did not change.
    for (const QString &u : users)
        dm.UpdateWaterUsed(scheme, yr, u);
    return out;
}

// Lists the cuts that restrictions not yet lifted made to one order. A slot cut more than once
// appears once for each restriction, the lowest restriction number first. The rates are those
// recorded at the time of the cut and are not compared with what the order holds now.
QList<RestrictedSlot> RestrictedSlots(Tdm &dm, int scheme, int yr, const QString &userId, int week,
                                      const QString &orderType, const QString &waterType)
{
    auto q = dm.NewQuery();
    q->add(QStringLiteral("SELECT R.RESTRICTION, R.SLOT, R.ORDEREDQ, R.RESTRICTEDQ "
                          "FROM T_RESTRICTED R JOIN T_RESTRICTIONS X ON X.ID = R.RESTRICTION"));
    q->add(QStringLiteral(" WHERE X.SCHEME = :SCHEME AND X.YR = :YR AND X.WEEKNO = :WEEKNO "
                          "AND X.LIFTEDAT IS NULL AND R.USERID = :USERID "
                          "AND R.ORDERTYPE = :ORDERTYPE AND R.WATERTYPE = :WATERTYPE"));
    q->add(QStringLiteral(" ORDER BY R.SLOT, R.RESTRICTION"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr);
    q->setInt(QStringLiteral("WEEKNO"), week);
    q->setText(QStringLiteral("USERID"), userId);
    q->setText(QStringLiteral("ORDERTYPE"), orderType);
    q->setText(QStringLiteral("WATERTYPE"), waterType);
    q->open();
    QList<RestrictedSlot> found;
    for (; !q->eof(); q->next())
        found << RestrictedSlot{q->field(QStringLiteral("RESTRICTION")).asInt(),
                                q->field(QStringLiteral("SLOT")).asInt(),
                                q->field(QStringLiteral("ORDEREDQ")).asInt64(),
                                q->field(QStringLiteral("RESTRICTEDQ")).asInt64()};
    return found;
}

} // namespace ovra
