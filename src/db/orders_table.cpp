/*
 * Reads, writes and deletes the rows of T_ORDERS, each identified by scheme, year, user, week,
 * order type and water type. Reading goes through OrderRowReader, which finds the columns of a
 * query once and then turns any of its rows into a DayNightOrder. Insert, Update and the deletes
 * by key or user keep their prepared queries in the table object and only bind new values on each
 * call. Store tries an insert first and turns to an update when the key is taken. The code here
 * issues no commit itself.
 */
#include "db/orders_table.h"

#include "db/_dm.h"

#include <ibase.h>

namespace ovra {

using fbsql::Value;

namespace {

// Each parameter has the name of its column. Places relies on this: it looks up the slot
// parameters of this statement and of the update under the same SlotColumnNames.
const QStringList InsertSql = {
    QStringLiteral("INSERT INTO T_ORDERS(SCHEME,YR,USERID,WEEKNO,ORDERTYPE,"),
    QStringLiteral("WATERTYPE,OPENTIME,SOD1Q,SOD1H,SON1Q,SON1H,MADQ,MADH,MANQ,"),
    QStringLiteral("MANH,DIDQ,DIDH,DINQ,DINH,WODQ,WODH,WONQ,WONH,DODQ,DODH,DONQ,"),
    QStringLiteral("DONH,VRDQ,VRDH,VRNQ,VRNH,SADQ,SADH,SANQ,SANH,SOD2Q,SOD2H,"),
    QStringLiteral("SON2Q,SON2H,TOTALQ,TOTALH,NOTE)"),
    QStringLiteral("VALUES(:SCHEME,:YR,:USERID,:WEEKNO,:ORDERTYPE,:WATERTYPE,"),
    QStringLiteral(":OPENTIME,:SOD1Q,:SOD1H,:SON1Q,:SON1H,:MADQ,:MADH,:MANQ,"),
    QStringLiteral(":MANH,:DIDQ,:DIDH,:DINQ,:DINH,:WODQ,:WODH,:WONQ,:WONH,:DODQ,"),
    QStringLiteral(":DODH,:DONQ,:DONH,:VRDQ,:VRDH,:VRNQ,:VRNH,:SADQ,:SADH,"),
    QStringLiteral(":SANQ,:SANH,:SOD2Q,:SOD2H,:SON2Q,:SON2H,:TOTALQ,:TOTALH,:NOTE)"),
};

// The SET part takes the new values under the column names, and the WHERE part takes the stored
// key under the same names with OLD in front. Keeping the two sets apart lets an update change the
// key itself.
const QStringList UpdateSql = {
    QStringLiteral("UPDATE T_ORDERS SET SCHEME = :SCHEME,YR = :YR,USERID = :USERID,"),
    QStringLiteral("WEEKNO = :WEEKNO,ORDERTYPE = :ORDERTYPE,WATERTYPE = :WATERTYPE,"),
    QStringLiteral("OPENTIME = :OPENTIME,SOD1Q = :SOD1Q,SOD1H = :SOD1H,SON1Q = :SON1Q,"),
    QStringLiteral("SON1H = :SON1H,MADQ = :MADQ,MADH = :MADH,MANQ = :MANQ,MANH = :MANH,"),
    QStringLiteral("DIDQ = :DIDQ,DIDH = :DIDH,DINQ = :DINQ,DINH = :DINH,WODQ = :WODQ,"),
    QStringLiteral("WODH = :WODH,WONQ = :WONQ,WONH = :WONH,DODQ = :DODQ,DODH = :DODH,"),
    QStringLiteral("DONQ = :DONQ,DONH = :DONH,VRDQ = :VRDQ,VRDH = :VRDH,VRNQ = :VRNQ,"),
    QStringLiteral("VRNH = :VRNH,SADQ = :SADQ,SADH = :SADH,SANQ = :SANQ,SANH = :SANH,"),
    QStringLiteral("SOD2Q = :SOD2Q,SOD2H = :SOD2H,SON2Q = :SON2Q,SON2H = :SON2H,"),
    QStringLiteral("TOTALQ = :TOTALQ,TOTALH = :TOTALH,NOTE = :NOTE"),
    QStringLiteral("WHERE SCHEME = :OLDSCHEME AND YR = :OLDYR AND USERID = :OLDUSERID AND"),
    QStringLiteral("WEEKNO = :OLDWEEKNO AND ORDERTYPE = :OLDORDERTYPE AND "
                   "WATERTYPE = :OLDWATERTYPE"),
};

// The whole key is named, so deleting an order leaves the same user's orders of another type or
// water type in that week alone.
const QStringList DeleteSql = {
    QStringLiteral("DELETE FROM T_ORDERS WHERE SCHEME = :SCHEME AND YR = :YR AND "
                   "USERID = :USERID AND"),
    QStringLiteral("WEEKNO = :WEEKNO AND ORDERTYPE = :ORDERTYPE AND WATERTYPE = :WATERTYPE"),
};

// A slot without a value is stored as NULL, which stays distinct from a slot holding 0.
// optionalInt makes the same distinction when reading.
Value optionalValue(const std::optional<int> &v)
{
    return v ? Value::int32(*v) : Value::null();
}

} // namespace

// The prefix goes in front of each name: "OLD" fills :OLDSCHEME to :OLDWATERTYPE in UpdateSql, and
// no prefix fills :SCHEME to :WATERTYPE. The statement must contain all six names.
void BindOrderKey(fbsql::Query &q, const OrderKey &key, const QString &prefix)
{
    q.setInt(prefix + QStringLiteral("SCHEME"), key.SCHEME);
    q.setInt(prefix + QStringLiteral("YR"), key.YR);
    q.setText(prefix + QStringLiteral("USERID"), key.USERID);
    q.setInt(prefix + QStringLiteral("WEEKNO"), key.WEEKNO);
    q.setText(prefix + QStringLiteral("ORDERTYPE"), key.ORDERTYPE);
    q.setText(prefix + QStringLiteral("WATERTYPE"), key.WATERTYPE);
}

namespace {

std::optional<int> optionalInt(const Value &v)
{
    return v.isNull() ? std::nullopt : std::optional<int>(v.asInt());
}

} // namespace

// Reads the view rather than the table, so the result can also carry the year, order type and
// water type descriptions that T_ORDERS is not written with. No match gives nullopt, not an empty
// order.
std::optional<DayNightOrder> OrdersTable::Find(const OrderKey &key)
{
    auto q = m_dm.NewQuery();
    q->add(QStringLiteral("SELECT * FROM V_ORDERS WHERE SCHEME = :SCHEME AND YR = :YR AND "
                          "USERID = :USERID AND WEEKNO = :WEEKNO AND ORDERTYPE = :ORDERTYPE AND "
                          "WATERTYPE = :WATERTYPE"));
    BindOrderKey(*q, key);
    q->open();
    if (q->isEmpty())
        return std::nullopt;
    return OrderRowReader(*q).current();
}

// Firebird reports a taken key in two ways: one code for a primary or unique key constraint, the
// other for a plain unique index. Both must count as a duplicate, or InsertOrReplace would pass
// the second on as a failure.
bool IsDuplicateKey(const fbsql::DatabaseError &error)
{
    return error.hasCode(isc_unique_key_violation) || error.hasCode(isc_no_dup);
}

// The values are matched to the key's fields by position. Swapping two of the same type, such as
// ORDERTYPE and WATERTYPE, would still compile and address the wrong order.
OrderKey OrderKey::of(const DayNightOrder &order)
{
    return {order.SCHEME, order.YR, order.USERID, order.WEEKNO, order.ORDERTYPE, order.WATERTYPE};
}

// ---------------------------------------------------------------- reading

OrderRowReader::OrderRowReader(const fbsql::Query &list)
    : m_list(list),
      m_scheme(list.fieldIndex(QStringLiteral("SCHEME"))),
      m_yr(list.fieldIndex(QStringLiteral("YR"))),
      m_yrDescr(list.fieldIndex(QStringLiteral("YRDESCR"))),
      m_user(list.fieldIndex(QStringLiteral("USERID"))),
      m_week(list.fieldIndex(QStringLiteral("WEEKNO"))),
      m_type(list.fieldIndex(QStringLiteral("ORDERTYPE"))),
      m_typeDescr(list.fieldIndex(QStringLiteral("ORDERTYPEDESCR"))),
      m_water(list.fieldIndex(QStringLiteral("WATERTYPE"))),
      m_waterDescr(list.fieldIndex(QStringLiteral("WATERTYPEDESCR"))),
      m_open(list.fieldIndex(QStringLiteral("OPENTIME"))),
      m_totalQ(list.fieldIndex(QStringLiteral("TOTALQ"))),
      m_totalH(list.fieldIndex(QStringLiteral("TOTALH"))),
      m_note(list.fieldIndex(QStringLiteral("NOTE")))
{
    // The slot columns are looked up here with the others, so reading many rows compares no field
    // names. The indexes fit only the result this reader was made from.
    for (int k = 0; k < SlotCount; ++k) {
        m_q[k] = list.fieldIndex(SlotColumnNames[k].Q);
        m_h[k] = list.fieldIndex(SlotColumnNames[k].H);
    }
}

// A closed list or a row outside 0 to rowCount() - 1 gives a default order instead of an error, so
// a caller that needs to know must check the row first.
DayNightOrder OrderRowReader::read(int row) const
{
    DayNightOrder o;
    if (!m_list.isOpen() || row < 0 || row >= m_list.rowCount())
        return o;
    const auto cell = [&](int col) { return m_list.value(row, col); };
    // An index below 0 means the list has no such column. The field then becomes empty or 0, which
    // lets the same reader serve lists that select fewer columns.
    const auto text = [&](int col) { return col < 0 ? QString() : cell(col).asString(); };
    const auto number = [&](int col) { return col < 0 ? 0 : cell(col).asInt(); };
    const auto wide = [&](int col) { return col < 0 ? qint64(0) : cell(col).asInt64(); };
    o.SCHEME = number(m_scheme);
    o.YR = number(m_yr);
    o.YRDESCR = text(m_yrDescr);
    o.USERID = text(m_user);
    o.WEEKNO = number(m_week);
    o.ORDERTYPE = text(m_type);
    o.ORDERTYPEDESCR = text(m_typeDescr);
    o.WATERTYPE = text(m_water);
    o.WATERTYPEDESCR = text(m_waterDescr);
    o.OPENTIME = text(m_open);
    for (int k = 0; k < SlotCount; ++k) {
        // A missing column leaves the slot as the new order has it; a NULL in the column makes it
        // empty, and a stored 0 stays 0.
        if (m_q[k] >= 0)
            o.Slots[k].Q = optionalInt(cell(m_q[k]));
        if (m_h[k] >= 0)
            o.Slots[k].H = optionalInt(cell(m_h[k]));
    }
    // The totals are read as 64-bit values, unlike the slots, which are plain ints.
    o.TOTALQ = wide(m_totalQ);
    o.TOTALH = wide(m_totalH);
    o.NOTE = text(m_note);
    return o;
}

// ---------------------------------------------------------------- writing

// The places are looked up once per kept statement, so an import binding
// thousands of orders never compares parameter names.
struct OrdersTable::Places {
    // The query must have its SQL set by now, since the places come from its parameters. They
    // belong to that one statement: insert and update name their parameters in different
    // surroundings, so each keeps its own Places.
    explicit Places(fbsql::Query &q)
        : scheme(q.paramPlace(QStringLiteral("SCHEME"))),
          yr(q.paramPlace(QStringLiteral("YR"))),
          user(q.paramPlace(QStringLiteral("USERID"))),
          week(q.paramPlace(QStringLiteral("WEEKNO"))),
          type(q.paramPlace(QStringLiteral("ORDERTYPE"))),
          water(q.paramPlace(QStringLiteral("WATERTYPE"))),
          openTime(q.paramPlace(QStringLiteral("OPENTIME"))),
          totalQ(q.paramPlace(QStringLiteral("TOTALQ"))),
          totalH(q.paramPlace(QStringLiteral("TOTALH"))),
          note(q.paramPlace(QStringLiteral("NOTE")))
    {
        for (int k = 0; k < SlotCount; ++k) {
            slotQ[k] = q.paramPlace(SlotColumnNames[k].Q);
            slotH[k] = q.paramPlace(SlotColumnNames[k].H);
        }
    }

    // The same values as BindOrderKey and the columns after the key.
    void bind(fbsql::Query &q, const DayNightOrder &order) const
    {
        q.setParamAt(scheme, Value::int32(order.SCHEME));
        q.setParamAt(yr, Value::int32(order.YR));
        q.setParamAt(user, Value::text(order.USERID));
        q.setParamAt(week, Value::int32(order.WEEKNO));
        q.setParamAt(type, Value::text(order.ORDERTYPE));
        q.setParamAt(water, Value::text(order.WATERTYPE));
        q.setParamAt(openTime, Value::text(order.OPENTIME));
        for (int k = 0; k < SlotCount; ++k) {
            // Empty slots are bound too, as NULL. Skipping them would leave the value of the
            // previous order in the kept query.
            q.setParamAt(slotQ[k], optionalValue(order.Slots[k].Q));
            q.setParamAt(slotH[k], optionalValue(order.Slots[k].H));
        }
        q.setParamAt(totalQ, Value::int64(order.TOTALQ));
        q.setParamAt(totalH, Value::int64(order.TOTALH));
        q.setParamAt(note, Value::text(order.NOTE));
    }

    int scheme, yr, user, week, type, water, openTime, totalQ, totalH, note;
    std::array<int, SlotCount> slotQ{}, slotH{};
};

// Constructor and destructor are defined here because Places is complete only in this file, and
// the pointer that owns it needs the full type to delete it.
OrdersTable::Kept::Kept() = default;
OrdersTable::Kept::~Kept() = default;

OrdersTable::OrdersTable(Tdm &dm) : m_dm(dm) {}

OrdersTable::~OrdersTable() = default;

// Makes the query on first use and returns the same one from then on. The text is looked at only
// that first time, so one kept pointer must always be passed the same SQL. The query stays owned
// by the table, and the reference must not outlive it.
fbsql::Query &OrdersTable::statement(std::unique_ptr<fbsql::Query> &kept, const QStringList &sql)
{
    if (!kept) {
        kept = m_dm.NewQuery();
        kept->setSql(sql);
    }
    return *kept;
}

// The order of steps matters: the query needs its text before the places can be looked up, and the
// places must exist before binding. For an update this fills only the new values, and the caller
// still has to bind the old key.
fbsql::Query &OrdersTable::bound(Kept &kept, const QStringList &sql, const DayNightOrder &order)
{
    fbsql::Query &q = statement(kept.query, sql);
    if (!kept.places)
        kept.places = std::make_unique<Places>(q);
    kept.places->bind(q, order);
    return q;
}

void OrdersTable::Insert(const DayNightOrder &order)
{
    bound(m_insert, InsertSql, order).execute();
}

// Returns false when no order is stored under the old key. If the new key differs and is already
// taken, the database refuses the statement and the error goes to the caller.
bool OrdersTable::Update(const OrderKey &oldKey, const DayNightOrder &order)
{
    fbsql::Query &q = bound(m_update, UpdateSql, order);
    // The prefix keeps these names apart from the new values just bound, so neither call
    // overwrites the other.
    BindOrderKey(q, oldKey, QStringLiteral("OLD"));
    q.execute();
    return q.rowsAffected() > 0;
}

// Gives no sign when the key matches nothing; DeleteOfUser, by contrast, returns the number of
// rows deleted.
void OrdersTable::Delete(const OrderKey &key)
{
    fbsql::Query &q = statement(m_delete, DeleteSql);
    BindOrderKey(q, key);
    q.execute();
}

// Both steps are passed in as functions, so the rule does not depend on a table. When the insert
// succeeds, replace is never called.
void InsertOrReplace(const std::function<void()> &insert, const std::function<void()> &replace)
{
    try {
        insert();
        return;
    } catch (const fbsql::DatabaseError &e) {
        // Only an order stored under the same key is replaced; any other
        // refusal (a value too long, a constraint) is the caller's failure.
        if (!IsDuplicateKey(e))
            throw;
    }
    // Reached only after a duplicate key. It stands outside the try block, so an error in the
    // replacement, even another duplicate, goes straight to the caller.
    replace();
}

// The old key is taken from the order itself, so the update keeps the key and replaces the other
// columns.
void OrdersTable::Store(const DayNightOrder &order)
{
    InsertOrReplace([&] { Insert(order); },
                    [&] {
                        // An insert refused as a duplicate followed by an update that finds no row
                        // would leave the order unstored. Throwing makes that visible to the
                        // caller.
                        if (!Update(OrderKey::of(order), order))
                            throw fbsql::DatabaseError(
                                QStringLiteral("The order of %1 for week %2 was neither "
                                               "inserted nor updated")
                                    .arg(order.USERID)
                                    .arg(order.WEEKNO));
                    });
}

// Only prepares the delete; the caller executes it. Both ends count, so weeks 10 to 12 cover three
// weeks, and a start after the end matches nothing. The table name becomes part of the SQL text,
// so it must be a constant from the code, and that table needs the columns SCHEME, YR, WEEKNO and
// USERID.
void PrepareWeekRangeDelete(fbsql::Query &q, const char *table, int scheme, int yr,
                            const QString &userId, int fromWeek, int toWeek)
{
    q.clear();
    q.add(QStringLiteral("DELETE FROM %1 WHERE SCHEME = :SCHEME AND YR = :YR AND "
                         "WEEKNO >= :FROMWEEKNO AND WEEKNO <= :TOWEEKNO")
              .arg(QLatin1String(table)));
    if (userId != QLatin1String("*ALL*")) {
        // The condition and its parameter are added together. For "*ALL*" the text has no :USERID,
        // and the orders of every user in the range go.
        q.add(QStringLiteral("AND USERID = :USERID"));
        q.setText(QStringLiteral("USERID"), userId);
    }
    q.setInt(QStringLiteral("SCHEME"), scheme);
    q.setInt(QStringLiteral("YR"), yr);
    q.setInt(QStringLiteral("FROMWEEKNO"), fromWeek);
    q.setInt(QStringLiteral("TOWEEKNO"), toWeek);
}

void OrdersTable::DeleteRange(int scheme, int yr, const QString &userId, int fromWeek, int toWeek)
{
    // A new query is used each time because the text differs with and without a user, which does
    // not suit a kept statement.
    auto q = m_dm.NewQuery();
    PrepareWeekRangeDelete(*q, "T_ORDERS", scheme, yr, userId, fromWeek, toWeek);
    q->execute();
}

void OrdersTable::DeleteOfNoUser(int scheme, int yr)
{
    auto q = m_dm.NewQuery();
    q->add(QStringLiteral("DELETE FROM T_ORDERS O WHERE O.SCHEME = :SCHEME AND O.YR = :YR"));
    // The user must exist in the same scheme and year to keep the order: a user listed only for
    // another year does not count.
    q->add(QStringLiteral("AND NOT EXISTS (SELECT 1 FROM T_USERS U WHERE U.SCHEME = O.SCHEME"));
    q->add(QStringLiteral("AND U.YR = O.YR AND U.USERID = O.USERID)"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr);
    q->execute();
}

// The text is always the same, so the query is kept and repeated calls only bind new values. The
// result is the number of orders deleted, 0 when the user had none.
int OrdersTable::DeleteOfUser(int scheme, int yr, const QString &userId)
{
    fbsql::Query &q = statement(
        m_userDelete, {QStringLiteral("DELETE FROM T_ORDERS WHERE SCHEME = :SCHEME AND YR = :YR "
                                      "AND USERID = :USERID")});
    q.setInt(QStringLiteral("SCHEME"), scheme);
    q.setInt(QStringLiteral("YR"), yr);
    q.setText(QStringLiteral("USERID"), userId);
    q.execute();
    return q.rowsAffected();
}

// The database procedure does the copying, so no order passes through this class. The inputs are
// matched by name, and no output is asked for.
void OrdersTable::CopyWeek(int scheme, int yr, int fromWeek, int toWeek)
{
    m_dm.CallProc(QStringLiteral("COPY_ORDERS"),
                  {{QStringLiteral("SCHEME"), Value::int32(scheme)},
                   {QStringLiteral("YR"), Value::int32(yr)},
                   {QStringLiteral("FROMWEEK"), Value::int32(fromWeek)},
                   {QStringLiteral("TOWEEK"), Value::int32(toWeek)}});
}

} // namespace ovra
