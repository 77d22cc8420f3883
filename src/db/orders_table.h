#pragma once
// The one home of the day and night orders table: writing an order, reading
// one from a V_ORDERS row, and the statements on a range of orders. The
// orders window, the import, the upload and the forms all go through here.

#include "order_rules/DayNightOrder.h"
#include "platform/fbsql/fbsql.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class Tdm;

namespace ovra {

// The primary key of an order.
struct OrderKey {
    int SCHEME = 0;
    int YR = 0;
    QString USERID;
    int WEEKNO = 0;
    QString ORDERTYPE;
    QString WATERTYPE;

    static OrderKey of(const DayNightOrder &order);
};

// Binds the six key columns, named with an optional prefix ("OLD").
void BindOrderKey(fbsql::Query &q, const OrderKey &key, const QString &prefix = QString());

// Puts into `q` the deletion of the orders of `table` (T_ORDERS or T_QH, the
// program's own names) of a scheme and year from one week to another, of one
// user or of every user ("*ALL*"), and binds it.
void PrepareWeekRangeDelete(fbsql::Query &q, const char *table, int scheme, int yr,
                            const QString &userId, int fromWeek, int toWeek);

// Reads orders from the rows of a list over V_ORDERS (or any list with its
// columns); the column numbers are looked up once. NULL slots stay NULL;
// columns the list lacks (the DESCR ones) stay empty.
class OrderRowReader {
public:
    explicit OrderRowReader(const fbsql::Query &list);
    DayNightOrder read(int row) const;
    DayNightOrder current() const { return read(m_list.recNo()); }

private:
    const fbsql::Query &m_list;
    int m_scheme, m_yr, m_yrDescr, m_user, m_week, m_type, m_typeDescr, m_water, m_waterDescr,
        m_open, m_totalQ, m_totalH, m_note;
    std::array<int, SlotCount> m_q{}, m_h{};
};

// True when the database refused a row because one with its key is stored.
bool IsDuplicateKey(const fbsql::DatabaseError &error);

// The rule of an imported order: it is inserted, and when an order with its
// key is stored already it replaces that order. Any other refusal of the
// insert is the caller's failure. The writes are the caller's: the table's
// statements, or the orders window's write routine.
void InsertOrReplace(const std::function<void()> &insert, const std::function<void()> &replace);

// Writes orders on the data module's one transaction, without committing.
// Statements are prepared on first use and kept while the object lives, so
// many writes in a row (an import) pay for their preparation once. Every
// value is bound as its column's type or wider, so the database refuses what
// does not fit instead of it wrapping.
class OrdersTable {
public:
    explicit OrdersTable(Tdm &dm);
    ~OrdersTable();

    void Insert(const DayNightOrder &order);
    // Replaces the order stored under oldKey; false when no order has that key.
    bool Update(const OrderKey &oldKey, const DayNightOrder &order);
    void Delete(const OrderKey &key);
    // The order stored under key, with its type names; none when there is none.
    std::optional<DayNightOrder> Find(const OrderKey &key);
    // Inserts the order, or replaces the one stored under its key. Any other
    // refusal of the database raises, naming the server's reason.
    void Store(const DayNightOrder &order);

    // Orders of a scheme and year from one week to another, of one user or
    // of every user ("*ALL*").
    void DeleteRange(int scheme, int yr, const QString &userId, int fromWeek, int toWeek);
    // The orders of a year whose user id is no user of that year.
    void DeleteOfNoUser(int scheme, int yr);
    // Every order of one user's year, through a statement kept for the next user.
    // Returns how many orders went.
    int DeleteOfUser(int scheme, int yr, const QString &userId);
    // The orders of one week copied onto another, replacing what that week held.
    void CopyWeek(int scheme, int yr, int fromWeek, int toWeek);

private:
    // Where an order's columns are bound in a kept statement.
    struct Places;
    // A kept statement with the places of its order columns.
    struct Kept {
        Kept();
        ~Kept();
        std::unique_ptr<fbsql::Query> query;
        std::unique_ptr<Places> places;
    };

    Tdm &m_dm;
    Kept m_insert, m_update;
    std::unique_ptr<fbsql::Query> m_delete;
    std::unique_ptr<fbsql::Query> m_userDelete;

    fbsql::Query &statement(std::unique_ptr<fbsql::Query> &kept, const QStringList &sql);
    fbsql::Query &bound(Kept &kept, const QStringList &sql, const DayNightOrder &order);
};

} // namespace ovra
