// Every column of the users, the day and night orders and the flow rate
// orders, each given a value, must come through every procedure that
// rewrites rows: the recalculation of water used, the copies of users and
// weeks, and the history. The columns are read from the database, so a
// column a later step adds is walked as well; each file is built as
// create-database builds one, step by step.
#include "db_fixture.h"

#include "db/schema_version.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <map>

using namespace ovra;

using fbsql::Value;

namespace {

struct Column {
    QString name;
    int type;   // RDB$FIELD_TYPE
    int length; // characters, for text
    int scale;
};

using Row = std::map<QString, QString>; // column: value as text, "null" for NULL
using Key = std::map<QString, Value>;

// Two values each for columns that a rule of the schema limits; every other
// column gets a value of its type. A new column with a rule adds a line here.
const std::map<QString, std::pair<Value, Value>> &ruledValues()
{
    static const std::map<QString, std::pair<Value, Value>> values{
        {QStringLiteral("OPENTIME"),
         {Value::text(QStringLiteral("07:30")), Value::text(QStringLiteral("18:05"))}},
    };
    return values;
}

class RowColumnsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    void TearDown() override
    {
        if (m_tr) {
            m_tr->rollback();
            m_tr.reset();
        }
        m_db.close();
    }

    // A new file through every step and `later`; a scheme 7 for the rows.
    void Build(const std::vector<schema::LaterStep> &later = {})
    {
        m_db.setParams(testdb::Params());
        m_db.create(m_dir.filePath(QStringLiteral("rows.fdb")));
        schema::BuildNewSchema(m_db, later);
        m_tr = std::make_unique<fbsql::Transaction>(m_db);
        m_tr->start();
        Exec(QStringLiteral("INSERT INTO T_SCHEME (SCHEME, NAME) VALUES (7, 'Scheme')"));
    }

    void Exec(const QString &sql, const Key &params = {})
    {
        fbsql::Query q(m_db, *m_tr);
        q.add(sql);
        for (const auto &[name, value] : params)
            q.setParam(name, value);
        q.execute();
    }

    qint64 Count(const QString &sql)
    {
        fbsql::Query q(m_db, *m_tr);
        q.add(sql);
        q.open();
        return q.value(0, 0).asInt64();
    }

    std::vector<Column> Columns(const QString &table)
    {
        fbsql::Query q(m_db, *m_tr);
        q.add(QStringLiteral(
            "SELECT TRIM(RF.RDB$FIELD_NAME) AS NAME, F.RDB$FIELD_TYPE AS T,"
            " COALESCE(F.RDB$CHARACTER_LENGTH, 0) AS L, COALESCE(F.RDB$FIELD_SCALE, 0) AS S"
            " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F"
            " ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
            " WHERE RF.RDB$RELATION_NAME = :T AND F.RDB$COMPUTED_BLR IS NULL"
            " ORDER BY RF.RDB$FIELD_POSITION"));
        q.setText(QStringLiteral("T"), table);
        q.open();
        std::vector<Column> columns;
        for (; !q.eof(); q.next())
            columns.push_back(
                {q.field(QLatin1String("NAME")).asString(), q.field(QLatin1String("T")).asInt(),
                 q.field(QLatin1String("L")).asInt(), q.field(QLatin1String("S")).asInt()});
        return columns;
    }

    // A value of the column's type, different for each n.
    static Value ValueFor(const Column &c, int n)
    {
        if (const auto it = ruledValues().find(c.name); it != ruledValues().end())
            return n % 2 ? it->second.second : it->second.first;
        switch (c.type) {
        case 7:  // SMALLINT: small, as hours are
        case 8:  // INTEGER
        case 16: // BIGINT
            return Value::int64(1 + n % 9);
        case 10: // FLOAT
        case 27: // DOUBLE PRECISION
            return Value::real(n + 0.25);
        case 12:
            return Value::date(QDate(2014, 1, 1).addDays(n));
        case 13:
            return Value::time(QTime(6, 0).addSecs(60 * n));
        case 35:
            return Value::timestamp(QDateTime(QDate(2014, 1, 1), QTime(6, 0)).addDays(n));
        default: // texts
            return Value::text(
                QStringLiteral("v%1%2").arg(n).arg(c.name).left(c.length > 0 ? c.length : 20));
        }
    }

    // Inserts a row with every column given: `key` first, then a value of each
    // column's type (offset by n, so that two rows differ in every column).
    void InsertFull(const QString &table, const Key &key, int n)
    {
        QStringList names;
        QStringList places;
        Key params;
        int i = 0;
        for (const Column &c : Columns(table)) {
            names << c.name;
            places << QStringLiteral(":") + c.name;
            const auto k = key.find(c.name);
            params[c.name] = k != key.end() ? k->second : ValueFor(c, n + i);
            ++i;
        }
        Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, names.join(QStringLiteral(", ")), places.join(QStringLiteral(", "))),
             params);
    }

    Row Read(const QString &table, const Key &key)
    {
        QStringList names;
        for (const Column &c : Columns(table))
            names << c.name;
        QStringList where;
        for (const auto &[name, value] : key)
            where << QStringLiteral("%1 = :%1").arg(name);
        fbsql::Query q(m_db, *m_tr);
        q.add(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                  .arg(names.join(QStringLiteral(", ")), table,
                       where.join(QStringLiteral(" AND "))));
        for (const auto &[name, value] : key)
            q.setParam(name, value);
        q.open();
        Row row;
        if (q.isEmpty())
            return row;
        for (const QString &name : names) {
            const Value v = q.field(name);
            row[name] = v.isNull() ? QStringLiteral("null") : v.asString();
        }
        return row;
    }

    // "PROCEDURE lost T.C (v1 -> null)" for each column that differs,
    // those the procedure sets left out.
    static QStringList Lost(const QString &what, const QString &table, const Row &before,
                            const Row &after, const QStringList &set)
    {
        if (after.empty())
            return {QStringLiteral("%1 left no row of %2").arg(what, table)};
        QStringList lost;
        for (const auto &[name, value] : before) {
            if (set.contains(name))
                continue;
            const auto it = after.find(name);
            const QString now = it == after.end() ? QStringLiteral("(no column)") : it->second;
            if (now != value)
                lost << QStringLiteral("%1 lost %2.%3 (%4 -> %5)")
                            .arg(what, table, name, value, now);
        }
        return lost;
    }

    // The columns of an entry's CHANGES.
    QStringList ChangedColumns(const QString &table, const QString &action)
    {
        fbsql::Query q(m_db, *m_tr);
        q.add(QStringLiteral("SELECT FIRST 1 CHANGES FROM T_HISTORY WHERE TABLENAME = :T"
                             " AND ACTION = :A ORDER BY ID DESC"));
        q.setText(QStringLiteral("T"), table);
        q.setText(QStringLiteral("A"), action);
        q.open();
        QStringList columns;
        if (q.isEmpty())
            return columns;
        for (const QString &change :
             q.field(QLatin1String("CHANGES")).asString().split(QChar(30), Qt::SkipEmptyParts))
            columns << change.section(QChar(31), 0, 0);
        return columns;
    }

    // Every walk; the losses found, one line each.
    QStringList Walk()
    {
        const QStringList used{QStringLiteral("QUOTAUSED"), QStringLiteral("EXTRAUSED"),
                               QStringLiteral("FLEXYUSED")};
        const Key user{{QStringLiteral("SCHEME"), Value::int64(7)},
                       {QStringLiteral("YR"), Value::int64(20)},
                       {QStringLiteral("USERID"), Value::text(QStringLiteral("A1"))}};
        Key order = user;
        order[QStringLiteral("WEEKNO")] = Value::int64(1);
        order[QStringLiteral("ORDERTYPE")] = Value::text(QStringLiteral("O"));
        order[QStringLiteral("WATERTYPE")] = Value::text(QStringLiteral("K"));
        const auto in = [](Key key, const char *column, const Value &v) {
            key[QLatin1String(column)] = v;
            return key;
        };
        InsertFull(QStringLiteral("T_USERS"), user, 0);
        InsertFull(QStringLiteral("T_ORDERS"), order, 0);
        InsertFull(QStringLiteral("T_QH"), order, 0);
        const auto zeroUsed = [&] {
            Exec(QStringLiteral("UPDATE T_USERS SET QUOTAUSED = 0, EXTRAUSED = 0, FLEXYUSED = 0"));
        };
        const auto usersEntries = [&] {
            return Count(
                QStringLiteral("SELECT COUNT(*) FROM T_HISTORY WHERE TABLENAME = 'T_USERS'"));
        };

        struct Case {
            QString what;
            QString table;
            Key from;
            Key to;
            QStringList set; // the columns the procedure writes
            std::function<void()> prepare;
            QString call;
            int userEntries; // history entries of users it writes
        };
        const Case cases[] = {
            {QStringLiteral("UPDATE_WATER_USED in place"), QStringLiteral("T_USERS"), user, user,
             used, [] {}, QStringLiteral("EXECUTE PROCEDURE UPDATE_WATER_USED (7, 20, 'A1')"), 0},
            {QStringLiteral("UPDATE_WATER_USED storing the row afresh"), QStringLiteral("T_USERS"),
             user, user, used, zeroUsed,
             QStringLiteral("EXECUTE PROCEDURE UPDATE_WATER_USED (7, 20, 'A1')"), 0},
            {QStringLiteral("UPDATE_WATER_USED_YEAR"), QStringLiteral("T_USERS"), user, user, used,
             zeroUsed, QStringLiteral("EXECUTE PROCEDURE UPDATE_WATER_USED_YEAR (7, 20)"), 0},
            {QStringLiteral("COPY_USERS"), QStringLiteral("T_USERS"), user,
             in(user, "YR", Value::int64(21)), used + QStringList{QStringLiteral("YR")}, [] {},
             QStringLiteral("EXECUTE PROCEDURE COPY_USERS (7, 20, 21)"), 1},
            {QStringLiteral("COPY_ORDERS"),
             QStringLiteral("T_ORDERS"),
             order,
             in(order, "WEEKNO", Value::int64(2)),
             {QStringLiteral("WEEKNO")},
             [] {},
             QStringLiteral("EXECUTE PROCEDURE COPY_ORDERS (7, 20, 1, 2)"),
             0},
            {QStringLiteral("COPY_ORDERSQH"),
             QStringLiteral("T_QH"),
             order,
             in(order, "WEEKNO", Value::int64(2)),
             {QStringLiteral("WEEKNO"), QStringLiteral("TIMEVAL")},
             [] {},
             QStringLiteral("EXECUTE PROCEDURE COPY_ORDERSQH (7, 20, 1, 2)"),
             0},
        };
        QStringList lost;
        for (const Case &c : cases) {
            c.prepare();
            const Row before = Read(c.table, c.from);
            const qint64 entries = usersEntries();
            Exec(c.call);
            lost << Lost(c.what, c.table, before, Read(c.table, c.to), c.set);
            if (usersEntries() - entries != c.userEntries)
                lost << QStringLiteral("%1 wrote %2 history entries of users, not %3")
                            .arg(c.what)
                            .arg(usersEntries() - entries)
                            .arg(c.userEntries);
        }

        // The history names every column of an inserted row, and of a row
        // whose every column changed, but those that are no change of their own.
        const std::map<QString, QStringList> quiet{{QStringLiteral("T_USERS"), used},
                                                   {QStringLiteral("T_QH"),
                                                    {QStringLiteral("TIMEVAL")}},
                                                   {QStringLiteral("T_ORDERS"), {}}};
        for (const auto &[table, silent] : quiet) {
            const Key key = table == QLatin1String("T_USERS")
                                ? in(user, "USERID", Value::text(QStringLiteral("H1")))
                                : in(order, "USERID", Value::text(QStringLiteral("H1")));
            InsertFull(table, key, 0);
            const QStringList inserted = ChangedColumns(table, QStringLiteral("I"));
            QStringList changes;
            Key params = key;
            int i = 0;
            for (const Column &c : Columns(table)) {
                if (key.find(c.name) == key.end()) {
                    changes << QStringLiteral("%1 = :%1").arg(c.name);
                    params[c.name] = ValueFor(c, 5 + i);
                }
                ++i;
            }
            QStringList where;
            for (const auto &[name, value] : key)
                where << QStringLiteral("%1 = :%1").arg(name);
            Exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                     .arg(table, changes.join(QStringLiteral(", ")),
                          where.join(QStringLiteral(" AND "))),
                 params);
            const QStringList updated = ChangedColumns(table, QStringLiteral("U"));
            for (const Column &c : Columns(table)) {
                if (key.find(c.name) != key.end() || silent.contains(c.name))
                    continue;
                if (!inserted.contains(c.name))
                    lost << QStringLiteral("the history of an insert into %1 left out %2")
                                .arg(table, c.name);
                if (!updated.contains(c.name))
                    lost << QStringLiteral("the history of an update of %1 left out %2")
                                .arg(table, c.name);
            }
        }
        return lost;
    }

    QTemporaryDir m_dir;
    fbsql::Database m_db;
    std::unique_ptr<fbsql::Transaction> m_tr;
};

const QString laterColumns = QStringLiteral("ALTER TABLE T_USERS ADD PHONE VARCHAR(20);\n"
                                            "ALTER TABLE T_ORDERS ADD FIELDNOTE VARCHAR(20);\n"
                                            "ALTER TABLE T_QH ADD GATE SMALLINT;\n");

} // namespace

TEST_F(RowColumnsTest, EveryColumnComesThroughEveryProcedureThatRewritesRows)
{
    Build();
    const QStringList lost = Walk();
    EXPECT_TRUE(lost.isEmpty()) << lost.join(QLatin1Char('\n')).toStdString();
}

// A later step adds a column to each table and nothing else: it is in every
// procedure as soon as the step has run. The file is built as a new one is,
// so the step changes the history's procedures, which triggers call, after
// earlier steps on the same file wrote them.
TEST_F(RowColumnsTest, AColumnThatALaterStepAddsComesThroughToo)
{
    Build({{schema::CurrentVersion() + 1, QStringLiteral("new columns"), laterColumns}});
    const QStringList lost = Walk();
    EXPECT_TRUE(lost.isEmpty()) << lost.join(QLatin1Char('\n')).toStdString();
}

// The walk finds a procedure that lists the columns by hand, as the copy of
// flow rate orders did before its columns were read from the table.
TEST_F(RowColumnsTest, AProcedureThatListsTheColumnsByHandIsFound)
{
    Build({{schema::CurrentVersion() + 1, QStringLiteral("new columns"), laterColumns}});
    m_tr->commit();
    m_tr->start();
    m_db.runStatement(
        QStringLiteral(
            "ALTER PROCEDURE COPY_ORDERSQH (SCHEME INTEGER, YR INTEGER, FROMWEEK INTEGER,"
            " TOWEEK INTEGER) AS BEGIN"
            " DELETE FROM T_QH Q WHERE Q.SCHEME = :SCHEME AND Q.YR = :YR AND Q.WEEKNO = :TOWEEK;"
            " INSERT INTO T_QH (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, Q, H)"
            " SELECT Q.SCHEME, Q.YR, Q.USERID, :TOWEEK, Q.ORDERTYPE, Q.WATERTYPE, Q.Q, Q.H"
            " FROM T_QH Q WHERE Q.SCHEME = :SCHEME AND Q.YR = :YR AND Q.WEEKNO = :FROMWEEK; END"),
        *m_tr);
    m_tr->commit();
    m_tr->start();
    EXPECT_EQ(Walk().join(QLatin1Char('\n')).toStdString(),
              "COPY_ORDERSQH lost T_QH.GATE (1 -> null)");
}
