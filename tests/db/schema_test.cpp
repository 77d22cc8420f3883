// Contracts of the database definition, each test on a fresh database file
// made from the built-in schema with the standard lookup rows.
#include "case_name.h"
#include "db_fixture.h"

#include "db/_dm.h"
#include "db/list_queries.h"
#include "db/lookups.h"
#include "db/users_table.h"

#include <QDate>

#include <functional>
#include <utility>
#include <vector>

using namespace ovra;

using fbsql::Value;

namespace {

using Params = std::vector<std::pair<QString, Value>>;

// The 64-bit argument lets small keys such as a week number and large totals pass through the same
// helper; the column a value is bound to may be narrower.
Value Int(qint64 v)
{
    return Value::int64(v);
}

// Text is decoded as UTF-8, so a literal such as "Grünfontein" arrives as characters rather than
// bytes. An empty literal stands for empty text; a test that wants NULL passes a
// default-constructed Value instead.
Value Txt(const char *v)
{
    return Value::text(QString::fromUtf8(v));
}

// One row as "a|b|c": NULL as "null", dates ISO, numbers in decimal.
QString RowText(const fbsql::Query &q, int row)
{
    // Cells are not escaped, so a column holding the text "null" or a "|" reads the same as a real
    // NULL or a cell border. Test data has to avoid both where the difference matters.
    QStringList cells;
    for (int c = 0; c < q.fieldCount(); ++c) {
        const Value &v = q.value(row, c);
        // NULL is tested before the value is converted, which keeps it apart from an empty text:
        // the one prints as "null", the other as nothing between two bars.
        if (v.isNull())
            cells << QStringLiteral("null");
        else if (v.type() == Value::Type::Date)
            cells << v.asDate().toString(Qt::ISODate);
        else
            cells << v.asString();
    }
    return cells.join(QLatin1Char('|'));
}

// Adds SQL helpers to the database fixture. They write straight to the tables through m_dm, so a
// test can set up states of its own choosing, such as an order for a user without a T_USERS row,
// and then check what the views and procedures make of them.
class SchemaTest : public testdb::DbTest {
protected:
    // Runs one statement with named parameters; rows of a SELECT are read.
    std::unique_ptr<fbsql::Query> Sql(const QString &sql, const Params &params = {})
    {
        // A new query object for each call keeps parameters and rows of one statement from leaking
        // into the next. The text goes in first because the parameters are addressed by the names
        // that occur in it.
        auto q = m_dm.NewQuery();
        q->add(sql);
        for (const auto &[name, value] : params)
            q->setParam(name, value);
        // The choice rests on the first word alone. A text that begins with WITH or EXECUTE
        // PROCEDURE goes through execute(); the single row a procedure returns can still be read
        // from the query afterwards, as the look-up test does.
        if (sql.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive))
            q->open();
        else
            q->execute();
        // The caller owns the query and with it the rows. A chained call such as
        // Sql(...)->value(0, 0).asInt64() works because the temporary pointer lives until the
        // whole expression has been evaluated; a reference kept longer needs the pointer kept too.
        return q;
    }

    // Every row of a query as text (see RowText).
    QStringList Rows(const QString &sql, const Params &params = {})
    {
        // The result set is turned into text while q is alive, so the returned list does not
        // depend on the query. No rows give an empty list, which differs from a list holding one
        // empty text, so a missing row makes a comparison fail.
        auto q = Sql(sql, params);
        QStringList rows;
        for (int r = 0; r < q->rowCount(); ++r)
            rows << RowText(*q, r);
        return rows;
    }

    // Meant for statements that yield a row even when nothing matches, such as COUNT or SUM
    // without GROUP BY: the first cell is read without looking at the row count.
    qint64 Count(const QString &sql, const Params &params = {})
    {
        return Sql(sql, params)->value(0, 0).asInt64();
    }

    // Fills just the number and the name. The tests call it before adding users, orders or weeks
    // of that scheme.
    void AddScheme(int scheme, const char *name = "Scheme")
    {
        Sql(QStringLiteral("INSERT INTO T_SCHEME (SCHEME, NAME) VALUES (:S, :N)"),
            {{"S", Int(scheme)}, {"N", Txt(name)}});
    }

    // Columns not named in more keep what the bare INSERT gave them, which is NULL for the
    // allocations and used volumes. Tests rely on this to create a user whose volumes were never
    // set.
    void AddUser(int scheme, int yr, const char *id, const Params &more = {})
    {
        // The key goes in first so that the updates below have a row to find.
        Sql(QStringLiteral("INSERT INTO T_USERS (SCHEME, YR, USERID) VALUES (:S, :Y, :U)"),
            {{"S", Int(scheme)}, {"Y", Int(yr)}, {"U", Txt(id)}});
        // One UPDATE runs for each extra column. A column name cannot be a statement parameter, so
        // it is put into the text with arg(), while the value stays a parameter and keeps its
        // type, NULL included.
        for (const auto &[column, value] : more)
            Sql(QStringLiteral("UPDATE T_USERS SET %1 = :V WHERE SCHEME = :S AND YR = :Y"
                               " AND USERID = :U")
                    .arg(column),
                {{"V", value}, {"S", Int(scheme)}, {"Y", Int(yr)}, {"U", Txt(id)}});
    }

    // A day and night order with one slot of q m3/hour for 12 hours; a
    // cancel order carries the negative total, as the entry dialog stores it.
    void AddOrder(int scheme, int yr, const char *user, int week, const char *orderType,
                  const char *waterType, int q, const char *note = "")
    {
        // With q = 100 an "O" or "A" order gets 100 * 12 = 1200 and a "K" order -1200. The
        // comparison is with the order type; the letter K is also a water type, where it has no
        // effect on the sign.
        const qint64 total = (QByteArray(orderType) == "K" ? -1 : 1) * qint64(q) * 12;
        // Just the first slot is filled, and its flow stays positive even for a cancel order; the
        // sign is carried by TOTALQ alone. A second order with the same scheme, year, user, week,
        // order type and water type would violate the primary key.
        Sql(QStringLiteral("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE,"
                           " WATERTYPE, OPENTIME, SOD1Q, SOD1H, TOTALQ, TOTALH, NOTE)"
                           " VALUES (:S, :Y, :U, :W, :OT, :WT, '08:00', :Q, 12, :TQ, 12, :NOTE)"),
            {{"S", Int(scheme)},
             {"Y", Int(yr)},
             {"U", Txt(user)},
             {"W", Int(week)},
             {"OT", Txt(orderType)},
             {"WT", Txt(waterType)},
             {"Q", Int(q)},
             {"TQ", Int(total)},
             {"NOTE", Txt(note)}});
    }

    // Flow and hours come in as Values rather than ints so that a test can pass NULL for either.
    // No sign is applied for a cancel order here, unlike AddOrder, and TIMEVAL is left out because
    // the database fills it.
    void AddQh(int scheme, int yr, const char *user, int week, const char *orderType,
               const char *waterType, const Value &q, const Value &h)
    {
        Sql(QStringLiteral("INSERT INTO T_QH (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE,"
                           " Q, H) VALUES (:S, :Y, :U, :W, :OT, :WT, :Q, :H)"),
            {{"S", Int(scheme)},
             {"Y", Int(yr)},
             {"U", Txt(user)},
             {"W", Int(week)},
             {"OT", Txt(orderType)},
             {"WT", Txt(waterType)},
             {"Q", q},
             {"H", h}});
    }
};

// Columns (name, type, width) in order and primary keys: the client's lists
// and statements address them by these names and types.
TEST_F(SchemaTest, TablesAndViewsHaveTheColumnsAndKeysTheClientUses)
{
    // T_ORDERS and V_ORDERS must end in this same run of columns, so it is written once. It holds
    // sixteen pairs of an INTEGER flow and SMALLINT hours, then the totals and the note.
    const QString slotColumns = QStringLiteral(
        "SOD1Q INTEGER,SOD1H SMALLINT,SON1Q INTEGER,SON1H SMALLINT,MADQ INTEGER,MADH SMALLINT,"
        "MANQ INTEGER,MANH SMALLINT,DIDQ INTEGER,DIDH SMALLINT,DINQ INTEGER,DINH SMALLINT,"
        "WODQ INTEGER,WODH SMALLINT,WONQ INTEGER,WONH SMALLINT,DODQ INTEGER,DODH SMALLINT,"
        "DONQ INTEGER,DONH SMALLINT,VRDQ INTEGER,VRDH SMALLINT,VRNQ INTEGER,VRNH SMALLINT,"
        "SADQ INTEGER,SADH SMALLINT,SANQ INTEGER,SANH SMALLINT,SOD2Q INTEGER,SOD2H SMALLINT,"
        "SON2Q INTEGER,SON2H SMALLINT,TOTALQ INTEGER,TOTALH SMALLINT,NOTE VARCHAR(80)");
    // T_ORDERS and T_QH share this key: a user can have one order per week for each pair of order
    // type and water type, so an original and a cancel order for the same water can stand side by
    // side.
    const QString orderKey = QStringLiteral("SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE");
    // The expected texts are compared character by character with what the catalogue query builds,
    // so there is no blank after a comma and the order counts. Views have an empty key, which is
    // what joining no rows gives.
    const struct {
        const char *relation;
        QString columns;
        QString key;
    } cases[] = {
        {"T_SCHEME",
         "SCHEME SMALLINT,NAME VARCHAR(45),TELNR VARCHAR(35),FAXNR VARCHAR(35),EMAIL VARCHAR(80),"
         "STARTMNTH SMALLINT,STARTDAY SMALLINT,OPENTIME VARCHAR(5),FTPREMOTEPATH VARCHAR(80)",
         "SCHEME"},
        {"V_SCHEME",
         "SCHEME SMALLINT,NAME VARCHAR(45),TELNR VARCHAR(35),FAXNR VARCHAR(35),EMAIL VARCHAR(80),"
         "STARTMNTH SMALLINT,STARTMNTHDESCR VARCHAR(60),STARTDAY SMALLINT,"
         "STARTDAYDESCR VARCHAR(60),OPENTIME VARCHAR(5),FTPREMOTEPATH VARCHAR(80)",
         ""},
        {"T_USERS",
         "SCHEME SMALLINT,YR SMALLINT,USERID VARCHAR(10),NAME VARCHAR(45),AREA DOUBLE,"
         "QUOTA INTEGER,INDQUOTAVOL INTEGER,QUOTAUSED INTEGER,EXTRAVOL INTEGER,"
         "EXTRAUSED INTEGER,FLEXYVOL INTEGER,FLEXYUSED INTEGER,CANAL VARCHAR(10),"
         "TURNOUT VARCHAR(10),ROUTEPOS INTEGER",
         "SCHEME,YR,USERID"},
        {"V_USERS",
         "SCHEME SMALLINT,SCHEMENAME VARCHAR(45),YR SMALLINT,YRDESCR VARCHAR(60),"
         "USERID VARCHAR(10),NAME VARCHAR(45),AREA DOUBLE,QUOTA INTEGER,INDQUOTAVOL INTEGER,"
         "QUOTAVOL DOUBLE,QUOTAUSED INTEGER,QUOTAAVAIL DOUBLE,QPERCENTUSED DOUBLE,"
         "QPERCENTAVAIL DOUBLE,EXTRAVOL INTEGER,EXTRAUSED INTEGER,EXTRAAVAIL BIGINT,"
         "FLEXYVOL INTEGER,FLEXYUSED INTEGER,FLEXYAVAIL BIGINT,CANAL VARCHAR(10),"
         "TURNOUT VARCHAR(10),ROUTEPOS INTEGER",
         ""},
        {"T_CANALS",
         "SCHEME SMALLINT,CANAL VARCHAR(10),NAME VARCHAR(45),CAPACITY INTEGER,"
         "NOTE VARCHAR(80)",
         "SCHEME,CANAL"},
        {"T_ORDERS",
         "SCHEME SMALLINT,YR SMALLINT,USERID VARCHAR(10),WEEKNO SMALLINT,ORDERTYPE VARCHAR(1),"
         "WATERTYPE VARCHAR(1),OPENTIME VARCHAR(5),"
             + slotColumns,
         orderKey},
        {"V_ORDERS",
         "SCHEME SMALLINT,YR SMALLINT,YRDESCR VARCHAR(60),USERID VARCHAR(10),WEEKNO SMALLINT,"
         "ORDERTYPE VARCHAR(1),ORDERTYPEDESCR VARCHAR(60),WATERTYPE VARCHAR(1),"
         "WATERTYPEDESCR VARCHAR(60),OPENTIME VARCHAR(5),"
             + slotColumns,
         ""},
        {"T_QH",
         "SCHEME SMALLINT,YR SMALLINT,USERID VARCHAR(10),WEEKNO SMALLINT,ORDERTYPE VARCHAR(1),"
         "WATERTYPE VARCHAR(1),Q INTEGER,H SMALLINT,TIMEVAL TIMESTAMP",
         orderKey},
        {"V_QH",
         "SCHEME SMALLINT,YR SMALLINT,YRDESCR VARCHAR(60),USERID VARCHAR(10),WEEKNO SMALLINT,"
         "ORDERTYPE VARCHAR(1),ORDERTYPEDESCR VARCHAR(60),WATERTYPE VARCHAR(1),"
         "WATERTYPEDESCR VARCHAR(60),Q INTEGER,H SMALLINT,VOLUME BIGINT,TIMEVAL TIMESTAMP",
         ""},
        {"T_WEEKS",
         "SKEMA INTEGER,JAAR INTEGER,PERIODE SMALLINT,FROMDTE DATE,TODTE DATE,NOTE VARCHAR(80),"
         "POSTDTE DATE,MNTH INTEGER,YR INTEGER",
         "SKEMA,JAAR,PERIODE"},
        {"V_WEEKS",
         "SKEMA INTEGER,JAAR INTEGER,PERIODE INTEGER,FROMDTE DATE,TODTE DATE,NOTE VARCHAR(80),"
         "POSTDTE DATE,MNTH INTEGER,MNTHDESCR VARCHAR(60),YR INTEGER",
         ""},
        {"T_LOOKUP", "GRP VARCHAR(25),ID INTEGER,DESCR VARCHAR(60)", "GRP,ID"},
        {"T_LOOKUPSTR", "GRP VARCHAR(25),IDSTR VARCHAR(25),DESCR VARCHAR(60)", "GRP,IDSTR"},
    };
    // A failed EXPECT does not end the loop, so one run reports the differences of all relations;
    // the trace names the one at fault.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relation);
        // Names in the system tables are padded with blanks, hence TRIM. The width is taken in
        // characters, not bytes, so it does not change with the character set. A type missing from
        // the CASE prints as "TYPE n" and so shows up in the mismatch instead of turning the text
        // to NULL.
        const QStringList columns = Rows(
            QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) || ' ' ||"
                           " CASE F.RDB$FIELD_TYPE WHEN 7 THEN 'SMALLINT' WHEN 8 THEN 'INTEGER'"
                           "  WHEN 16 THEN 'BIGINT' WHEN 27 THEN 'DOUBLE' WHEN 12 THEN 'DATE'"
                           "  WHEN 35 THEN 'TIMESTAMP'"
                           "  WHEN 37 THEN 'VARCHAR(' || F.RDB$CHARACTER_LENGTH || ')'"
                           "  ELSE 'TYPE ' || F.RDB$FIELD_TYPE END"
                           " FROM RDB$RELATION_FIELDS RF"
                           " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                           " WHERE RF.RDB$RELATION_NAME = :R ORDER BY RF.RDB$FIELD_POSITION"),
            {{"R", Txt(c.relation)}});
        EXPECT_EQ(columns.join(QLatin1Char(',')), c.columns);
        // The key columns are found by way of the index behind the primary key constraint and
        // sorted by their place in it, so a key with the right columns in another order fails as
        // well.
        const QStringList key =
            Rows(QStringLiteral(
                     "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC"
                     " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
                     " WHERE RC.RDB$RELATION_NAME = :R AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"
                     " ORDER BY S.RDB$FIELD_POSITION"),
                 {{"R", Txt(c.relation)}});
        EXPECT_EQ(key.join(QLatin1Char(',')), c.key);
    }
}

// The client calls procedures by name with parameters by name.
TEST_F(SchemaTest, ProceduresHaveTheParametersTheClientNames)
{
    // Inputs and outputs are listed in their declared order. An empty output list means that the
    // procedure returns nothing and works by its effect on the tables alone.
    const struct {
        const char *procedure;
        const char *inputs;
        const char *outputs;
    } cases[] = {
        {"GETT_LOOKUPID", "GRPVAL,DESCRVAL", "IDVAL"},
        {"GETLOOKUPITEMS", "GRPVAL,ADDALL,ORDERVAL", "RESULT"},
        {"GETLOOKUPSTRITEMS", "GRPVAL,ADDALL", "RESULT"},
        {"GETT_LOOKUPSTRID", "GRPVAL,DESCRVAL", "IDSTRVAL"},
        {"GETT_LOOKUPSTRDESCR", "GRPVAL,IDSTRVAL", "DESCRVAL"},
        {"GET_USERS", "SCHEMEID,YR,ADDALL", "RESULT"},
        {"GET_WEEK_DATES", "SKEMAVAL,JAARVAL,PERIODEVAL", "FROMDTEVAL,TODTEVAL,MNTHVAL,YRVAL"},
        {"UPDATE_WATER_USED", "SCHEME,YR,USERID", ""},
        {"UPDATE_WATER_USED_YEAR", "SCHEME,YR", ""},
        {"GENDATA_T_WEEKS", "SKEMAID,JAARVAL,STARTDATEVAL,POSTDATE_OFFSET", ""},
        {"COPY_USERS", "SCHEME,FROMYR,TOYR", ""},
        {"COPY_ORDERS", "SCHEME,YR,FROMWEEK,TOWEEK", ""},
        {"COPY_ORDERSQH", "SCHEME,YR,FROMWEEK,TOWEEK", ""},
    };
    // One statement serves both directions: the catalogue marks input parameters with 0 and output
    // parameters with 1, which is what :K is set to below.
    const QString sql =
        QStringLiteral("SELECT TRIM(RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS"
                       " WHERE RDB$PROCEDURE_NAME = :P AND RDB$PARAMETER_TYPE = :K"
                       " ORDER BY RDB$PARAMETER_NUMBER");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.procedure);
        EXPECT_EQ(Rows(sql, {{"P", Txt(c.procedure)}, {"K", Int(0)}}).join(QLatin1Char(',')),
                  QString::fromUtf8(c.inputs));
        EXPECT_EQ(Rows(sql, {{"P", Txt(c.procedure)}, {"K", Int(1)}}).join(QLatin1Char(',')),
                  QString::fromUtf8(c.outputs));
    }
    // Two calls in a row are compared with each other, not with a fixed number, so the value the
    // counter starts from is not part of the contract.
    const int first = m_dm.NextUploadCounter();
    EXPECT_EQ(m_dm.NextUploadCounter(), first + 1);
}

// The expected text follows from the year number as 1993 + YR, a slash and the year after: 20
// gives 2013/2014. Number 0 checks the start of the range, and 107 that the sum runs on past the
// year 2099.
TEST_F(SchemaTest, YearDescriptionIsTheTwoCalendarYears)
{
    const struct {
        int yr;
        const char *descr;
    } cases[] = {{0, "1993/1994"}, {20, "2013/2014"}, {33, "2026/2027"}, {107, "2100/2101"}};
    // One user, one order and one flow rate order go in for each year, all under the same user id.
    // A select by description must therefore return exactly one row per view, and a description
    // shared by two years would return more.
    AddScheme(7);
    for (const auto &c : cases) {
        AddUser(7, c.yr, "A1");
        AddOrder(7, c.yr, "A1", 1, "O", "K", 100);
        AddQh(7, c.yr, "A1", 1, "O", "K", Int(100), Int(12));
    }
    // The three views are checked alike, since each has a YRDESCR of its own and a difference in
    // one would leave its window without rows.
    for (const char *view : {"V_USERS", "V_ORDERS", "V_QH"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(view)).arg(c.yr).toStdString());
            // The windows select a year by its description.
            EXPECT_EQ(Rows(QStringLiteral("SELECT YR, YRDESCR FROM %1 WHERE SCHEME = 7"
                                          " AND YRDESCR = :D")
                               .arg(QLatin1String(view)),
                           {{"D", Txt(c.descr)}}),
                      QStringList{QStringLiteral("%1|%2").arg(c.yr).arg(QLatin1String(c.descr))});
        }
    }
}

// The list windows' statements find a year's rows through the index on the
// view's year description, never by reading every row of the scheme.
TEST_F(SchemaTest, ListsFindTheirWaterYearByIndex)
{
    // No rows are added in this test. It looks at the plan the engine chooses for the statements,
    // not at their speed or result.
    const QString year = QStringLiteral("2026/2027");
    // The week filter adds a condition to the statement. That case checks that the extra condition
    // does not draw the engine away from the index on the year description.
    OrderListFilter week;
    week.Week = QStringLiteral("25");
    // The real functions of the list windows are called, not copies of their SQL, so a change to a
    // statement is checked here without touching the test. The lambdas capture year and week by
    // reference, which works because both outlive the loop.
    const struct {
        const char *name;
        std::function<void(fbsql::Query &)> open;
        const char *index;
    } cases[] = {
        {"day and night orders",
         [&](fbsql::Query &q) { OpenOrderList(q, OrderList::DayNight, 1, year, {}); },
         "IX_T_ORDERS_YRDESCR"},
        {"day and night orders of a week",
         [&](fbsql::Query &q) { OpenOrderList(q, OrderList::DayNight, 1, year, week); },
         "IX_T_ORDERS_YRDESCR"},
        {"flow rate orders",
         [&](fbsql::Query &q) { OpenOrderList(q, OrderList::FlowRate, 1, year, {}); },
         "IX_T_QH_YRDESCR"},
        {"flow rate total", [&](fbsql::Query &q) { FlowRateOrderTotal(q, 1, year, {}); },
         "IX_T_QH_YRDESCR"},
        {"users", [&](fbsql::Query &q) { OpenUserList(q, ListAll, year, QStringLiteral("NAME")); },
         "IX_T_USERS_YRDESCR"},
        {"users of a scheme",
         [&](fbsql::Query &q) { OpenUserList(q, QStringLiteral("Demo"), year, QString()); },
         "IX_T_USERS_YRDESCR"},
        {"user totals", [&](fbsql::Query &q) { OpenUserTotals(q, ListAll, year); },
         "IX_T_USERS_YRDESCR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The plan belongs to the statement last put into the query, so it can be asked for only
        // after the list function has filled and run it.
        auto q = m_dm.NewQuery();
        c.open(*q);
        const QString plan = q->plan();
        EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << plan.toStdString();
        // NATURAL is Firebird's word for reading a table from end to end. The index name alone is
        // not enough, as a statement over several tables may use the index on one and still scan
        // another.
        EXPECT_FALSE(plan.contains(QLatin1String("NATURAL"))) << plan.toStdString();
    }
}

// Comma lists load into selection boxes; quoting keeps items with blanks whole.
TEST_F(SchemaTest, LookupListsAreCommaListsInTheirOrder)
{
    // The ids are added out of order and include a blank and a quote, so that both the sorting and
    // the quoting of the user list are put to the test.
    AddScheme(7);
    for (const char *id : {"B1", "A12", "C 3", "Q\"X"})
        AddUser(7, 20, id);
    // A user of the next year, who must not turn up in the lists of year 20 below.
    AddUser(7, 21, "OTHER");
    // Five descriptions try the quoting rules in turn: a comma, quotes, an empty text, a tab and a
    // letter outside ASCII. The expected list has them in the order of their ids 1 to 5.
    Sql(QStringLiteral("INSERT INTO T_LOOKUPSTR (GRP, IDSTR, DESCR) VALUES ('TEST', :I, :D)"),
        {{"I", Txt("1")}, {"D", Txt("a,b")}});
    Sql(QStringLiteral("INSERT INTO T_LOOKUPSTR (GRP, IDSTR, DESCR) VALUES ('TEST', :I, :D)"),
        {{"I", Txt("2")}, {"D", Txt("say \"hi\"")}});
    Sql(QStringLiteral("INSERT INTO T_LOOKUPSTR (GRP, IDSTR, DESCR) VALUES ('TEST', :I, :D)"),
        {{"I", Txt("3")}, {"D", Txt("")}});
    Sql(QStringLiteral("INSERT INTO T_LOOKUPSTR (GRP, IDSTR, DESCR) VALUES ('TEST', :I, :D)"),
        {{"I", Txt("4")}, {"D", Txt("tab\there")}});
    Sql(QStringLiteral("INSERT INTO T_LOOKUPSTR (GRP, IDSTR, DESCR) VALUES ('TEST', :I, :D)"),
        {{"I", Txt("5")}, {"D", Txt("Grünfontein")}});

    // The look-ups are called while this array is being initialised, so the rows they read have to
    // be inserted above it. Where text stays null only the parsed items are compared, and the
    // exact quoting is left open.
    const struct {
        const char *call;
        QString result;
        QStringList items;
        const char *text = nullptr; // the exact text, where it matters
    } cases[] = {
        {"ORDERTYPES, all",
         m_dm.GetLookupStrItems(1, QStringLiteral("ORDERTYPES")),
         {"*ALL*", "Additional", "Cancel", "Original"},
         "*ALL*,Additional,Cancel,Original"},
        {"ORDERTYPES",
         m_dm.GetLookupStrItems(0, QStringLiteral("ORDERTYPES")),
         {"Additional", "Cancel", "Original"},
         "Additional,Cancel,Original"},
        {"WATERTYPES",
         m_dm.GetLookupStrItems(0, QStringLiteral("WATERTYPES")),
         {"Extra", "Flexy", "Quota"}},
        {"ORDERFORM",
         m_dm.GetLookupStrItems(0, QStringLiteral("ORDERFORM")),
         {"Q&T (m3/hour)", "Non standard", "Standard", "Q&T (m3/s)"},
         "\"Q&T (m3/hour)\",\"Non standard\",Standard,\"Q&T (m3/s)\""},
        {"TEST",
         m_dm.GetLookupStrItems(0, QStringLiteral("TEST")),
         {"a,b", "say \"hi\"", "", "tab\there", "Grünfontein"},
         "\"a,b\",\"say \"\"hi\"\"\",\"\",\"tab\there\",Grünfontein"},
        {"no such group", m_dm.GetLookupStrItems(0, QStringLiteral("NOSUCH")), {}, ""},
        {"no such group, all", m_dm.GetLookupStrItems(1, QStringLiteral("NOSUCH")), {"*ALL*"}},
        {"MONTHS by ID",
         m_dm.GetLookupItems(0, QStringLiteral("MONTHS"), QStringLiteral("ID")),
         {"January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"}},
        {"STARTDAY by DESCR, all",
         m_dm.GetLookupItems(1, QStringLiteral("STARTDAY"), QStringLiteral("DESCR")),
         {"*ALL*", "Monday", "Sunday"}},
        {"STARTDAY by text that is no column",
         m_dm.GetLookupItems(0, QStringLiteral("STARTDAY"),
                             QStringLiteral("DESCR; DELETE FROM T_LOOKUP")),
         {"Sunday", "Monday"}},
        {"users, all",
         m_dm.GetUsers(7, 20, 1),
         {"*ALL*", "A12", "B1", "C 3", "Q\"X"},
         "*ALL*,A12,B1,\"C 3\",\"Q\"\"X\""},
        {"users", m_dm.GetUsers(7, 20, 0), {"A12", "B1", "C 3", "Q\"X"}},
        {"no users", m_dm.GetUsers(7, 22, 0), {}},
    };
    // Reading the list back with CommaTextToList checks the server's quoting against the client's
    // own parser. An empty description is written as a quoted empty item, which keeps it apart
    // from a group without rows, whose result is an empty text and no items.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(CommaTextToList(c.result), c.items) << c.result.toStdString();
        // Here the raw text counts as well: items with a blank, comma, quote or tab are quoted, a
        // quote inside is doubled, and the umlaut alone needs no quotes.
        if (c.text) {
            EXPECT_EQ(c.result, QString::fromUtf8(c.text));
        }
    }
    // The rows added above went to T_LOOKUPSTR, so T_LOOKUP must still hold its 51 standard rows.
    // This also shows that the sort argument containing a DELETE was not run as SQL; that call
    // just fell back to Sunday before Monday.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUP")), 51);
}

// A scheme may have thousands of users: the list is not cut short.
TEST_F(SchemaTest, UserListHoldsThousandsOfUsers)
{
    // Three thousand ids make a list of more than 18000 characters, which a result field of modest
    // length could not hold.
    AddScheme(7);
    QStringList ids;
    // One query is used for all the inserts and only its parameter changes between runs.
    auto ins = m_dm.NewQuery();
    ins->add(QStringLiteral("INSERT INTO T_USERS (SCHEME, YR, USERID) VALUES (7, 20, :U)"));
    for (int i = 1; i <= 3000; ++i) {
        // Each seventh id has a blank and no padding, so it needs quotes in the list: 7 gives "U
        // 7", while 8 gives "U00008".
        const QString id = i % 7 == 0 ? QStringLiteral("U %1").arg(i)
                                      : QStringLiteral("U%1").arg(i, 5, 10, QLatin1Char('0'));
        ids << id;
        ins->setText(QStringLiteral("U"), id);
        ins->execute();
    }
    // The expected order is plain character order, which the server has to match: a blank sorts
    // before a digit, so "U 14" precedes "U 7" and both precede "U00001".
    std::sort(ids.begin(), ids.end());
    ids.prepend(QStringLiteral("*ALL*"));
    EXPECT_EQ(CommaTextToList(m_dm.GetUsers(7, 20, 1)), ids);
}

// Look-ups that find nothing answer NULL.
TEST_F(SchemaTest, SingleLookupsAnswerTheRowOrNull)
{
    // A null result and an empty one are different answers. The default scheme name exists with an
    // empty description, while the unknown id has no row at all. "Cancel" is looked up in two
    // groups to show that the group takes part in the search.
    const struct {
        const char *call;
        const char *result; // nullptr: NULL
    } cases[] = {
        {"GETT_LOOKUPID('MONTHS', 'October')", "10"},
        {"GETT_LOOKUPID('SHORTMONTHS', 'Oct')", "10"},
        {"GETT_LOOKUPID('MONTHS', 'Octobre')", nullptr},
        {"GETT_LOOKUPSTRID('ORDERTYPES', 'Cancel')", "K"},
        {"GETT_LOOKUPSTRID('WATERTYPES', 'Cancel')", nullptr},
        {"GETT_LOOKUPSTRDESCR('SCHEME', 'POSTDATE_OFFSET')", "5"},
        {"GETT_LOOKUPSTRDESCR('SCHEME', 'DEFSCHEME_NAME')", ""},
        {"GETT_LOOKUPSTRDESCR('SCHEME', 'NOPE')", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        // The arguments are part of the call text as literals, so each case can be read, and run
        // by hand, as it stands.
        auto q = Sql(QStringLiteral("EXECUTE PROCEDURE %1").arg(QLatin1String(c.call)));
        // Even when nothing is found the procedure returns one row, with NULL in it. The check
        // must stop the test on failure because the next line reads row 0.
        ASSERT_EQ(q->rowCount(), 1);
        const Value &v = q->value(0, 0);
        if (c.result)
            EXPECT_EQ(v.asString(), QString::fromUtf8(c.result));
        else
            EXPECT_TRUE(v.isNull()) << v.asString().toStdString();
    }
}

TEST_F(SchemaTest, WritingALookupRowTwiceLeavesOneRow)
{
    // For each table there is one key that the standard rows already contain and one new key, so
    // both the update and the insert side of the statement are used.
    const char *statements[] = {
        "UPDATE OR INSERT INTO T_LOOKUP (GRP,ID,DESCR) VALUES ('MONTHS',1,'%1')",
        "UPDATE OR INSERT INTO T_LOOKUP (GRP,ID,DESCR) VALUES ('NEWGRP',4,'%1')",
        "UPDATE OR INSERT INTO T_LOOKUPSTR (GRP,IDSTR,DESCR) VALUES ('ORDERTYPES','A','%1')",
        "UPDATE OR INSERT INTO T_LOOKUPSTR (GRP,IDSTR,DESCR) VALUES ('NEWGRP','X','%1')",
    };
    for (const char *s : statements) {
        SCOPED_TRACE(s);
        // The first run may insert or update, the second has to find the row the first one left.
        // UPDATE OR INSERT without a MATCHING clause compares the primary key, so a table without
        // that key could not run it.
        m_dm.ExecSql(QString::fromUtf8(s).arg(QStringLiteral("first")));
        m_dm.ExecSql(QString::fromUtf8(s).arg(QStringLiteral("second")));
    }
    // Only "second" may remain. A row still saying "first" would mean that the second run added a
    // row beside it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT GRP, ID, DESCR FROM T_LOOKUP"
                                  " WHERE DESCR IN ('first', 'second') ORDER BY GRP")),
              (QStringList{"MONTHS|1|second", "NEWGRP|4|second"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT GRP, IDSTR, DESCR FROM T_LOOKUPSTR"
                                  " WHERE DESCR IN ('first', 'second') ORDER BY GRP")),
              (QStringList{"NEWGRP|X|second", "ORDERTYPES|A|second"}));
    // The standard rows once more: restored, not doubled; other ids stay.
    for (const QString &s : LookupsTable::InitStatements())
        m_dm.ExecSql(s);
    // The 51 standard rows plus NEWGRP 4 make 52, and the 17 text rows plus NEWGRP X make 18. The
    // overwritten rows are back under their old keys, so they do not raise the counts.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUP")), 52);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUPSTR")), 18);
    EXPECT_EQ(m_dm.GetLookupStrDescr(QStringLiteral("ORDERTYPES"), QStringLiteral("A")),
              QStringLiteral("Additional"));
}

TEST_F(SchemaTest, UsersShowAllocationAvailabilityAndPercentages)
{
    // A default-constructed Value is bound as NULL.
    const Value null;
    // PLAIN: 10.5 * 8000 + 1000 = 85000 allocated, less 17000 used leaves 68000, so 20 percent
    // used and 80 left. In INDONLY the missing area counts as 0, leaving the individual 2000.
    // NOALLOC has nothing to divide by, so both percentages are 0 while the 100 used still shows
    // as -100. In WIDE 2147483647 - (-2147483647) = 4294967294 exceeds 32 bits, which is why the
    // view's column is a BIGINT.
    const struct {
        const char *user;
        Value area, quota, ind, quotaUsed, extraVol, extraUsed, flexyVol, flexyUsed;
        // QUOTAVOL|QUOTAAVAIL|QPERCENTUSED|QPERCENTAVAIL|EXTRAAVAIL|FLEXYAVAIL
        const char *derived;
    } cases[] = {
        {"PLAIN", Value::real(10.5), Int(8000), Int(1000), Int(17000), Int(5000), Int(500),
         Int(300), Int(400), "85000|68000|20|80|4500|-100"},
        {"NULLS", null, null, null, null, null, null, null, null, "0|0|0|0|0|0"},
        {"INDONLY", null, Int(8000), Int(2000), Int(500), null, Int(10), Int(7), null,
         "2000|1500|25|75|-10|7"},
        {"NOALLOC", Int(0), Int(8000), Int(0), Int(100), Int(0), Int(0), Int(0), Int(0),
         "0|-100|0|0|0|0"},
        {"WIDE", Int(1), Int(1), Int(0), Int(0), Int(2147483647), Int(-2147483647),
         Int(-2147483647), Int(2147483647), "1|1|0|100|4294967294|-4294967294"},
    };
    AddScheme(7, "Vaalharts");
    for (const auto &c : cases)
        AddUser(7, 20, c.user,
                {{"AREA", c.area},
                 {"QUOTA", c.quota},
                 {"INDQUOTAVOL", c.ind},
                 {"QUOTAUSED", c.quotaUsed},
                 {"EXTRAVOL", c.extraVol},
                 {"EXTRAUSED", c.extraUsed},
                 {"FLEXYVOL", c.flexyVol},
                 {"FLEXYUSED", c.flexyUsed}});
    // All users are stored before the first is checked, so a view that mixed up rows of the same
    // scheme and year would show here.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(Rows(QStringLiteral("SELECT QUOTAVOL, QUOTAAVAIL, QPERCENTUSED, QPERCENTAVAIL,"
                                      " EXTRAAVAIL, FLEXYAVAIL FROM V_USERS"
                                      " WHERE SCHEME = 7 AND YR = 20 AND USERID = :U"),
                       {{"U", Txt(c.user)}}),
                  QStringList{QString::fromUtf8(c.derived)});
    }
    // UserRec holds the result of the last GetUser, so it may be read only after the call has
    // reported success; the ASSERT ends the test otherwise.
    ASSERT_TRUE(m_dm.GetUser(7, 20, QStringLiteral("PLAIN")));
    EXPECT_EQ(m_dm.UserRec.SCHEMENAME, QStringLiteral("Vaalharts"));
    EXPECT_EQ(m_dm.UserRec.YRDESCR, QStringLiteral("2013/2014"));
}

TEST_F(SchemaTest, WaterUsedSumsTheOrdersOfEachWaterType)
{
    // The users start with made-up used volumes. They have to be replaced, not added to, and B1,
    // who has no orders, must fall back to 0 and not keep 111.
    AddScheme(7);
    AddScheme(8);
    for (const char *u : {"A12", "B1", "C3"})
        AddUser(7, 20, u,
                {{"QUOTAUSED", Int(111)}, {"EXTRAUSED", Int(222)}, {"FLEXYUSED", Int(333)}});
    // In these calls the first letter is the order type and the second the water type, so "K", "K"
    // is a cancel order for quota water. A12's quota comes to 2400 - 1200 + 600 = 1800, with 300
    // extra and 120 flexy.
    AddOrder(7, 20, "A12", 1, "O", "K", 200); // 2400
    AddOrder(7, 20, "A12", 1, "K", "K", 100); // cancel: -1200
    AddOrder(7, 20, "A12", 2, "A", "K", 50);  // 600
    AddOrder(7, 20, "A12", 2, "O", "E", 25);  // 300
    AddOrder(7, 20, "A12", 3, "O", "F", 10);  // 120
    AddOrder(7, 21, "A12", 1, "O", "K", 999); // another year
    AddOrder(8, 20, "A12", 1, "O", "K", 999); // another scheme
    // The id A1 is the beginning of A12, so a comparison by prefix would add its 999 m3/hour to
    // the wrong user.
    AddOrder(7, 20, "A1", 1, "O", "E", 999);  // another user
    AddOrder(7, 20, "C3", 4, "K", "F", 20);   // only a cancel: -240
    // User by user, and every user of the year in one call.
    const std::function<void()> recalculations[] = {
        [&] {
            for (const char *u : {"A12", "B1", "C3", "NOT A USER"})
                m_dm.UpdateWaterUsed(7, 20, QString::fromUtf8(u));
        },
        [&] { UsersTable(m_dm).UpdateWaterUsedYear(7, 20); },
    };
    // Both ways of recalculating must give the same figures. The volumes are reset before each, or
    // the second would pass on the results of the first.
    for (const auto &recalculate : recalculations) {
        Sql(QStringLiteral("UPDATE T_USERS SET QUOTAUSED = 111, EXTRAUSED = 222, FLEXYUSED = 333"));
        recalculate();
        // The cancel order of C3 has no original to offset, and its -240 is stored as it is, not
        // cut off at 0.
        EXPECT_EQ(Rows(QStringLiteral("SELECT USERID, QUOTAUSED, EXTRAUSED, FLEXYUSED FROM T_USERS"
                                      " ORDER BY USERID")),
                  (QStringList{"A12|1800|300|120", "B1|0|0|0", "C3|0|0|-240"}));
        // A recalculation never adds a user: neither A1, who has orders but no T_USERS row, nor
        // the unknown id passed above may appear.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_USERS")), 3);
    }
}

// A user's row whose used volumes first grow from 0 is stored afresh; every
// other column, and the user id as stored, must come through unchanged.
TEST_F(SchemaTest, WaterUsedKeepsTheRestOfTheUsersRow)
{
    // The orders column is read letter by letter. Each order comes to 100 * 12 = 1200, so "KEF"
    // gives 1200 for all three waters and "KK" gives 2400 for quota alone.
    const struct {
        const char *user;
        const char *argument; // the user id the procedure is given
        const char *used;     // QUOTAUSED, EXTRAUSED, FLEXYUSED before
        const char *orders;   // water types of one 100 m3/hour order each
        const char *after;
    } cases[] = {
        {"N1", "N1", "null|null|null", "K", "1200|0|0"}, // as the user window stores it
        {"Z1", "Z1", "0|0|0", "KEF", "1200|1200|1200"},
        {"E1", "E1", "1200|0|0", "KE", "1200|1200|0"}, // extra water first ordered
        {"S1", "S1", "1200|0|0", "KK", "2400|0|0"},    // grows in place
        {"D1", "D1", "1200|0|0", "", "0|0|0"},         // orders gone
        {"B1", "B1 ", "0|0|0", "F", "0|0|1200"},       // trailing blank matches the row
    };
    AddScheme(7);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        const QStringList used = QString::fromUtf8(c.used).split(QLatin1Char('|'));
        // These columns take no part in the recalculation. They have values that differ from one
        // another, so a row stored again with two columns swapped would be noticed.
        Params more = {
            {"NAME", Txt("Name of a user")}, {"AREA", Value::real(12.345)}, {"QUOTA", Int(7000)},
            {"INDQUOTAVOL", Int(15)},        {"EXTRAVOL", Int(900)},        {"FLEXYVOL", Int(800)}};
        const char *columns[] = {"QUOTAUSED", "EXTRAUSED", "FLEXYUSED"};
        // A "null" entry is skipped, which leaves the column as the INSERT made it; binding 0
        // there would turn the case into that of Z1.
        for (int i = 0; i < 3; ++i)
            if (used[i] != QLatin1String("null"))
                more.push_back({QString::fromLatin1(columns[i]), Int(used[i].toInt())});
        AddUser(7, 20, c.user, more);
        // The position in the string becomes the week number, so the two orders of "KK" fall in
        // weeks 1 and 2 and do not clash on the primary key.
        for (const char *type = c.orders; *type; ++type)
            AddOrder(7, 20, c.user, int(type - c.orders) + 1, "O", QByteArray(1, *type).constData(),
                     100);
        // For B1 the argument has a trailing blank that the stored id lacks. SQL comparison
        // ignores it, so the row is found, and the next check shows that the blank was not written
        // into the row.
        m_dm.UpdateWaterUsed(7, 20, QString::fromUtf8(c.argument));
        // The brackets make a trailing blank in the stored id visible; without them [B1] and [B1 ]
        // would look alike in a failure message.
        EXPECT_EQ(Rows(QStringLiteral("SELECT '[' || USERID || ']', NAME, AREA, QUOTA,"
                                      " INDQUOTAVOL, EXTRAVOL, FLEXYVOL FROM T_USERS"
                                      " WHERE SCHEME = 7 AND YR = 20 AND USERID = :U"),
                       {{"U", Txt(c.user)}}),
                  QStringList(QStringLiteral("[%1]|Name of a user|12.345|7000|15|900|800")
                                  .arg(QString::fromUtf8(c.user))));
        EXPECT_EQ(Rows(QStringLiteral("SELECT QUOTAUSED, EXTRAUSED, FLEXYUSED FROM T_USERS"
                                      " WHERE SCHEME = 7 AND YR = 20 AND USERID = :U"),
                       {{"U", Txt(c.user)}}),
                  QStringList(QString::fromUtf8(c.after)));
    }
    // Storing a row afresh must not leave the old one beside it, nor lose it: one row per case
    // remains.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_USERS")), qint64(std::size(cases)));
}

// After the first week's orders, recalculating a scheme's users must not
// make the engine write pages while it runs: it did, hundreds for 500 users,
// once their rows had been split over two pages by their first orders.
TEST_F(SchemaTest, WaterUsedOfAWholeSchemeWritesNoPagesAtOnce)
{
    // The scheme is large enough for page writes to stand out clearly from the limit at the end.
    AddScheme(7);
    // The recursive part counts from 1 to 500, which gives the ids U0001 to U0500. The used
    // volumes start at 0, not NULL, so the first recalculation makes them grow from there. A much
    // larger count would run into Firebird's limit on recursion depth.
    Sql(QStringLiteral(
        "INSERT INTO T_USERS (SCHEME, YR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL, QUOTAUSED,"
        " EXTRAVOL, EXTRAUSED, FLEXYVOL, FLEXYUSED)"
        " WITH RECURSIVE U (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL"
        " SELECT N + 1 FROM U WHERE N < 500)"
        " SELECT 7, 20, 'U' || LPAD(N, 4, '0'), 'User ' || N, 10, 12000, 0, 0, 0, 0, 0, 0"
        " FROM U"));
    // Each user gets a total of 1440 plus the number in the id, so U0500 has 1940. With different
    // totals, volumes credited to the wrong number of users change the sum checked at the end.
    const auto ordersOfWeek = [&](int week) {
        Sql(QStringLiteral("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE,"
                           " WATERTYPE, OPENTIME, SOD1Q, SOD1H, TOTALQ, TOTALH)"
                           " SELECT SCHEME, YR, USERID, :W, 'O', 'K', '08:00', 120, 12,"
                           " 1440 + CAST(SUBSTRING(USERID FROM 2) AS INTEGER), 12"
                           " FROM T_USERS WHERE SCHEME = 7"),
            {{"W", Int(week)}});
    };
    // A new transaction is started right after the commit because the helpers and m_dm go on
    // working in it.
    const auto commit = [&] {
        m_dm.IBTransaction1.commit();
        m_dm.IBTransaction1.start();
    };
    // Read in a transaction of its own each time: a transaction keeps the
    // monitoring figures it first read.
    const auto pagesWritten = [&] {
        // It runs on the same connection as m_dm. The figures are selected by CURRENT_CONNECTION,
        // so another connection would count its own writes and not those of the recalculation.
        fbsql::Transaction own(m_dm.IBDatabase1);
        own.start();
        fbsql::Query q(m_dm.IBDatabase1, own);
        q.add(QStringLiteral(
            "SELECT I.MON$PAGE_WRITES FROM MON$IO_STATS I JOIN MON$ATTACHMENTS A"
            " ON A.MON$STAT_ID = I.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        q.open();
        // The number is copied out before the query is closed and its transaction ended.
        const qint64 n = q.value(0, 0).asInt64();
        q.close();
        own.commit();
        return n;
    };
    // The set-up is committed first, so that the pages it changed are written now and not during a
    // measured run.
    commit();
    ordersOfWeek(1);
    m_dm.UpdateWaterUsedAll(7, 20); // every user's first orders
    // From here on the rows already have the size they got with their first volumes, the state in
    // which the later weeks are measured.
    commit();
    // Week 2 measures the recalculation user by user, week 3 the single call for the whole year;
    // both have to stay under the same limit.
    for (int week = 2; week <= 3; ++week) {
        SCOPED_TRACE(week);
        ordersOfWeek(week);
        // The counter is read after the week's orders are in, so writes made while inserting them
        // are left out. There is no commit before the second reading either, as a commit would
        // write the changed pages and spoil the difference.
        const qint64 before = pagesWritten();
        // User by user, then in one call.
        if (week == 2)
            m_dm.UpdateWaterUsedAll(7, 20);
        else
            UsersTable(m_dm).UpdateWaterUsedYear(7, 20);
        // The limit leaves room for a few writes that have nothing to do with the rows, yet is far
        // below one page for every few users.
        EXPECT_LT(pagesWritten() - before, 20);
    }
    // One week adds 500 * 1440 = 720000 and the sum of 1 to 500, which is 125250. Three weeks of
    // 845250 make 2535750, so no user was missed in either way of recalculating.
    EXPECT_EQ(Count(QStringLiteral("SELECT SUM(QUOTAUSED) FROM T_USERS WHERE SCHEME = 7")),
              3 * (500 * 1440 + 500 * 501 / 2));
}

// One start date with what the generated weeks must look like. The offset is the number of days by
// which the post date precedes the first day of a week; 0 puts both on the same day.
struct WeeksCase {
    const char *name;
    QDate start;
    int offset;
    int weeks;
    const char *firstMonth; // of week 1, as the week list shows it
};

// Every year holds 52 weeks and a day or two, so a 53rd week always starts
// before the year is out.
const WeeksCase WeeksCases[] = {
    {"from 1 October 2013", QDate(2013, 10, 1), 5, 53, "Oct"},
    {"over 29 February 2016", QDate(2015, 10, 4), 0, 53, "Oct"},
    {"from 29 February 2024", QDate(2024, 2, 29), 3, 53, "Feb"}, // a year later: 28 February
    {"from 27 December 2026", QDate(2026, 12, 27), 7, 53, "Dec"},
};

// Joins the helpers of SchemaTest with a parameter, so that each start date becomes a test of its
// own with its own database.
class GeneratedWeeks : public SchemaTest, public ::testing::WithParamInterface<WeeksCase> {};

// Weeks are generated twice for the same scheme and year, and the second set is compared row by
// row with dates worked out here from the start date.
TEST_P(GeneratedWeeks, RunFromTheStartDateForAYearAndReplaceTheOldOnes)
{
    const WeeksCase &c = GetParam();
    AddScheme(7);
    AddScheme(8);
    m_dm.GenerateWeeks(8, 20, QDate(2013, 10, 6), 1); // another scheme keeps its weeks
    m_dm.GenerateWeeks(7, 20, QDate(2013, 10, 6), 1);
    // The mark shows whether the old rows are really replaced. If the second run only updated
    // their dates, "old" would survive where the comparison below expects null.
    Sql(QStringLiteral("UPDATE T_WEEKS SET NOTE = 'old' WHERE SKEMA = 7"));
    m_dm.GenerateWeeks(7, 20, c.start, c.offset);
    auto q = Sql(QStringLiteral("SELECT PERIODE, FROMDTE, TODTE, POSTDTE, MNTH, YR, NOTE"
                                " FROM T_WEEKS WHERE SKEMA = 7 AND JAAR = 20"
                                " ORDER BY PERIODE"));
    // The loop depends on the row count, so a wrong number ends the test here.
    ASSERT_EQ(q->rowCount(), c.weeks);
    for (int r = 0; r < q->rowCount(); ++r) {
        // Month and year are those of the first day, even if the week runs into the next year.
        // From 1 October 2013 with offset 5, week 14 starts 91 days later: 2013-12-31 to
        // 2014-01-06, posted 2013-12-26, month 12, year 2013.
        const QDate from = c.start.addDays(7 * r);
        EXPECT_EQ(RowText(*q, r),
                  QStringLiteral("%1|%2|%3|%4|%5|%6|null")
                      .arg(r + 1)
                      .arg(from.toString(Qt::ISODate), from.addDays(6).toString(Qt::ISODate),
                           from.addDays(-c.offset).toString(Qt::ISODate))
                      .arg(from.month())
                      .arg(from.year()));
    }
    // Week 53 starts 364 days after the first. The two checks below say that this is still within
    // the year and that a week 54 would not be. From 29 February 2024 it is 27 February 2025, one
    // day before addYears(1), which gives 28 February.
    const QDate last = c.start.addDays(7 * (c.weeks - 1));
    EXPECT_LT(last, c.start.addYears(1));
    EXPECT_GE(last.addDays(7), c.start.addYears(1));
    QDate from, to;
    int month = 0, year = 0;
    // The last week is asked for, since an upper bound that is one too low would show there first.
    m_dm.GetWeekDates(7, 20, c.weeks, from, to, month, year);
    EXPECT_EQ(from, last);
    EXPECT_EQ(to, last.addDays(6));
    EXPECT_EQ(month, last.month());
    EXPECT_EQ(year, last.year());
    // For a week past the last the procedure returns no row at all, where the single look-ups
    // return a row with NULL.
    EXPECT_EQ(Sql(QStringLiteral("SELECT * FROM GET_WEEK_DATES(7, 20, :W)"),
                  {{"W", Int(c.weeks + 1)}})
                  ->rowCount(),
              0);
    // Scheme 8 was generated for the same year number, so clearing the old weeks by year alone
    // would have removed these rows.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_WEEKS WHERE SKEMA = 8")), 53);
    // The month comes as its short name, looked up by the view from the month of the first day.
    EXPECT_EQ(Rows(QStringLiteral("SELECT MNTHDESCR FROM V_WEEKS"
                                  " WHERE SKEMA = 7 AND PERIODE = 1")),
              QStringList{QString::fromLatin1(c.firstMonth)});
}

// Each entry of WeeksCases becomes one test, so a new start date needs only a new line in the
// array.
INSTANTIATE_TEST_SUITE_P(Starts, GeneratedWeeks, ::testing::ValuesIn(WeeksCases),
                         testcase::CaseName());

// The weeks are there before the failing call, so an error raised after the old ones were deleted
// must also undo that deletion. The count is read through the same data module, which has to stay
// usable after the error.
TEST_F(SchemaTest, GeneratingWeeksWithoutAStartDateKeepsTheTable)
{
    AddScheme(7);
    m_dm.GenerateWeeks(7, 20, QDate(2013, 10, 1), 5);
    EXPECT_THROW(Sql(QStringLiteral("EXECUTE PROCEDURE GENDATA_T_WEEKS(7, 20, NULL, 5)")),
                 fbsql::DatabaseError);
    // These are the weeks of the first call, still complete.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_WEEKS")), 53);
}

TEST_F(SchemaTest, CopiedUsersKeepTheirAllocationsButNotTheirUse)
{
    AddScheme(7);
    AddScheme(8);
    // The used volumes 11, 22 and 33 are set so that a copy which took them along would be seen.
    const Params alloc = {{"NAME", Txt("Smith")}, {"AREA", Value::real(10.5)},
                          {"QUOTA", Int(8000)},   {"INDQUOTAVOL", Int(1000)},
                          {"EXTRAVOL", Int(500)}, {"FLEXYVOL", Int(300)},
                          {"QUOTAUSED", Int(11)}, {"EXTRAUSED", Int(22)},
                          {"FLEXYUSED", Int(33)}};
    for (const char *u : {"A12", "B1", "C3"})
        AddUser(7, 20, u, alloc);
    // B1 exists in the target year with hardly any data. The copy must not fill in or overwrite
    // this row, so its NULLs and the 42 are expected again at the end.
    AddUser(7, 21, "B1", {{"NAME", Txt("Already there")}, {"QUOTAUSED", Int(42)}});
    AddUser(8, 20, "X9", alloc);
    // C3 has an order in year 21 before there is a user row for that year. The copied row must
    // start with the 10 * 12 = 120 extra water already ordered, not with 0.
    AddOrder(7, 21, "C3", 1, "O", "E", 10); // already ordered in the new year: 120
    const auto copy = [&] {
        // The years are passed as source and then target; rows in year 20 are only read.
        Sql(QStringLiteral("EXECUTE PROCEDURE COPY_USERS(:SCHEME, :FROMYR, :TOYR)"),
            {{"SCHEME", Int(7)}, {"FROMYR", Int(20)}, {"TOYR", Int(21)}});
    };
    copy();
    copy(); // a second copy changes nothing
    const QString sql = QStringLiteral(
        "SELECT SCHEME, YR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL, QUOTAUSED, EXTRAVOL,"
        " EXTRAUSED, FLEXYVOL, FLEXYUSED FROM T_USERS WHERE YR = 21 ORDER BY SCHEME, USERID");
    // A12 has no orders in year 21 and starts at 0 throughout. X9 is missing because only scheme 7
    // was copied.
    EXPECT_EQ(Rows(sql), (QStringList{"7|21|A12|Smith|10.5|8000|1000|0|500|0|300|0",
                                      "7|21|B1|Already there|null|null|null|42|null|null|null|null",
                                      "7|21|C3|Smith|10.5|8000|1000|0|500|120|300|0"}));
    // The three users of scheme 7 and the one of scheme 8 are still in the old year: the users are
    // copied, not moved.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_USERS WHERE YR = 20")), 4);
}

// Copying a week replaces the target week's orders of every user.
struct CopyWeekCase {
    // Labels the case in the test's list of parameters.
    const char *name;
    // Both procedures take the same four arguments, which lets one test call either by name.
    const char *procedure;
    // Also decides which helper adds the orders and which extra columns are checked.
    const char *table;
    // The two tables store the flow under different names; this one is selected for the
    // comparison.
    const char *flowColumn;
};

const CopyWeekCase CopyWeekCases[] = {
    {"day and night orders", "COPY_ORDERS", "T_ORDERS", "SOD1Q"},
    {"flow rate orders", "COPY_ORDERSQH", "T_QH", "Q"},
};

// Runs the same test for both kinds of orders, so the two procedures cannot drift apart in what a
// copy means.
class CopyWeek : public SchemaTest, public ::testing::WithParamInterface<CopyWeekCase> {};

TEST_P(CopyWeek, ReplacesTheOrdersOfTheTargetWeek)
{
    const CopyWeekCase &c = GetParam();
    AddScheme(7);
    AddScheme(8);
    // QByteArray makes this a comparison of the text; comparing the two char pointers would
    // compare addresses.
    const bool qh = QByteArray(c.table) == "T_QH";
    // Gives both kinds of orders one signature. The note "copied" goes to T_ORDERS alone, as T_QH
    // has no such column.
    const auto add = [&](int scheme, int yr, const char *user, int week, const char *ot,
                         const char *wt, int q) {
        if (qh)
            AddQh(scheme, yr, user, week, ot, wt, Int(q), Int(12));
        else
            AddOrder(scheme, yr, user, week, ot, wt, q, "copied");
    };
    add(7, 20, "A12", 1, "O", "K", 100);
    add(7, 20, "A12", 1, "K", "E", 110);
    add(7, 20, "NOUSER", 1, "A", "F", 120); // orders need no user row
    add(7, 20, "A12", 2, "O", "K", 900);    // overwritten
    add(7, 20, "B1", 2, "O", "K", 910);     // removed: B1 has nothing in week 1
    add(7, 21, "A12", 2, "O", "K", 920);    // another year
    add(8, 20, "A12", 2, "O", "K", 930);    // another scheme
    // The scheme and year are fixed at 7 and 20; the rows of year 21 and of scheme 8 are there to
    // show that both limit what is replaced.
    const auto copy = [&](int from, int to) {
        Sql(QStringLiteral("EXECUTE PROCEDURE %1(:SCHEME, :YR, :FROMWEEK, :TOWEEK)")
                .arg(QLatin1String(c.procedure)),
            {{"SCHEME", Int(7)}, {"YR", Int(20)}, {"FROMWEEK", Int(from)}, {"TOWEEK", Int(to)}});
    };
    // Afterwards week 2 holds the three orders of week 1: A12's 900 has become 100, the cancel
    // order and NOUSER's order are added, and B1's 910 is gone.
    copy(1, 2);
    copy(1, 1); // onto itself: nothing lost
    // Water type is not needed for a stable order here, because no user has two orders of the same
    // type in one week.
    const QString sql =
        QStringLiteral("SELECT SCHEME, YR, WEEKNO, USERID, ORDERTYPE, WATERTYPE, %1 FROM %2"
                       " ORDER BY SCHEME, YR, WEEKNO, USERID, ORDERTYPE")
            .arg(QLatin1String(c.flowColumn), QLatin1String(c.table));
    EXPECT_EQ(Rows(sql),
              (QStringList{"7|20|1|A12|K|E|110", "7|20|1|A12|O|K|100", "7|20|1|NOUSER|A|F|120",
                           "7|20|2|A12|K|E|110", "7|20|2|A12|O|K|100", "7|20|2|NOUSER|A|F|120",
                           "7|21|2|A12|O|K|920", "8|20|2|A12|O|K|930"}));
    // The tables differ in what else a copy has to carry, so the remaining checks are separate: a
    // write time for T_QH, the other order columns for T_ORDERS.
    if (qh) {
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_QH WHERE TIMEVAL IS NULL")), 0);
    } else {
        // DISTINCT folds equal rows together, so a single row means that the copies agree in these
        // columns. The order of year 21 also matches the condition and was added with the same
        // values.
        EXPECT_EQ(Rows(QStringLiteral("SELECT DISTINCT OPENTIME, SOD1H, TOTALH, NOTE"
                                      " FROM T_ORDERS WHERE SCHEME = 7 AND WEEKNO = 2")),
                  QStringList{"08:00|12|12|copied"});
        // The cancel order keeps its negative total in the copy: 1200 - 1320 + 1440 = 1320.
        EXPECT_EQ(Count(QStringLiteral("SELECT SUM(TOTALQ) FROM T_ORDERS"
                                       " WHERE SCHEME = 7 AND YR = 20 AND WEEKNO = 2")),
                  (100 - 110 + 120) * 12);
    }
}

// Gives one test per entry of CopyWeekCases.
INSTANTIATE_TEST_SUITE_P(Tables, CopyWeek, ::testing::ValuesIn(CopyWeekCases),
                         testcase::CaseName());

TEST_F(SchemaTest, FlowRateOrdersShowVolumeAndTheirWriteTime)
{
    const Value null;
    // The volume is flow times hours, so 150 * 24 = 3600, and 0 when either is missing. Case D is
    // the largest INTEGER flow over 168 hours, which fits only a 64-bit column. E shows that the
    // sign of the flow is passed on.
    const struct {
        const char *user;
        Value q, h;
        const char *volume;
    } cases[] = {
        {"A", Int(150), Int(24), "3600"},   {"B", null, Int(10), "0"},
        {"C", Int(100), null, "0"},         {"D", Int(2147483647), Int(168), "360777252696"},
        {"E", Int(-120), Int(12), "-1440"},
    };
    AddScheme(7);
    for (const auto &c : cases)
        AddQh(7, 20, c.user, 3, "O", "K", c.q, c.h);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(Rows(QStringLiteral("SELECT VOLUME, ORDERTYPEDESCR, WATERTYPEDESCR FROM V_QH"
                                      " WHERE USERID = :U"),
                       {{"U", Txt(c.user)}}),
                  QStringList{QStringLiteral("%1|Original|Quota").arg(QLatin1String(c.volume))});
    }

    // The database stamps every write; what a statement puts there is ignored.
    const auto stamp = [&] {
        // The time is read through the view, as the windows see it, and copied out before the
        // temporary query goes away.
        return Sql(QStringLiteral("SELECT TIMEVAL FROM V_QH WHERE USERID = 'A'"))
            ->value(0, 0)
            .asDateTime();
    };
    // A date long past, so that it cannot be mistaken for a time stamped during the test.
    const QDateTime old(QDate(2000, 1, 1), QTime(0, 0));
    const QDateTime inserted = stamp();
    EXPECT_TRUE(inserted.isValid());
    EXPECT_GT(inserted, old);
    // The statement changes the flow and tries to set the stamp as well. The new flow of 160 is
    // kept and counts in the sum at the end.
    Sql(QStringLiteral("UPDATE T_QH SET Q = 160, TIMEVAL = :T WHERE USERID = 'A'"),
        {{"T", Value::timestamp(old)}});
    const QDateTime updated = stamp();
    // Not strictly greater, since both writes may fall within the same tick of the clock. Had the
    // given date been stored, the stamp would be earlier than the first one and the check would
    // fail.
    EXPECT_GE(updated, inserted);
    // A new scheme id is no change of the order: its stamp stays.
    Sql(QStringLiteral("UPDATE T_SCHEME SET SCHEME = 9 WHERE SCHEME = 7"));
    // The renumbering does reach the rows of T_QH, so the stamping has to tell a change of the
    // scheme id from a change of the order itself.
    EXPECT_EQ(stamp(), updated);
    // A's 160 * 24 = 3840, D's large volume and E's -1440 add up, while B and C give 0. The LL
    // suffix makes the multiplication 64-bit; as plain int it would overflow.
    EXPECT_EQ(Count(QStringLiteral("SELECT SUM(VOLUME) FROM V_QH WHERE SCHEME = 9")),
              160 * 24 + 2147483647LL * 168 - 1440);
}

// Deleting a scheme takes its rows along; a new scheme id carries them.
TEST_F(SchemaTest, SchemeRowsFollowTheirScheme)
{
    // The weeks table names its scheme column SKEMA, so each table is paired with the column to
    // count by.
    const std::pair<const char *, const char *> children[] = {
        {"T_USERS", "SCHEME"}, {"T_ORDERS", "SCHEME"}, {"T_QH", "SCHEME"}, {"T_WEEKS", "SKEMA"}};
    // Gives the row counts in the order of children as one text, so a single comparison covers the
    // four tables.
    const auto counts = [&](int scheme) {
        QStringList n;
        for (const auto &[table, column] : children)
            n << QString::number(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :S")
                                           .arg(QLatin1String(table), QLatin1String(column)),
                                       {{"S", Int(scheme)}}));
        return n.join(QLatin1Char(','));
    };
    // Two schemes get the same rows; the second shows that changes to the first leave its
    // neighbour alone.
    for (int scheme : {7, 8}) {
        AddScheme(scheme);
        AddUser(scheme, 20, "A12");
        AddOrder(scheme, 20, "A12", 1, "O", "K", 100);
        // An order without a user row must follow the scheme as well, so the orders cannot depend
        // on T_USERS for it. This makes two orders per scheme.
        AddOrder(scheme, 20, "NOUSER", 1, "O", "K", 100);
        AddQh(scheme, 20, "A12", 1, "O", "K", Int(100), Int(12));
        m_dm.GenerateWeeks(scheme, 20, QDate(2013, 10, 1), 5);
    }
    EXPECT_EQ(counts(7), QStringLiteral("1,2,1,53"));

    // The id and the name change in one statement, with the old id in a parameter of its own,
    // since :SCHEME already holds the new one.
    Sql(QStringLiteral("UPDATE T_SCHEME SET SCHEME = :SCHEME, NAME = :NAME WHERE SCHEME = :OLD"),
        {{"SCHEME", Int(70)}, {"NAME", Txt("Renumbered")}, {"OLD", Int(7)}});
    // Nothing may stay behind under the old id, and the counts under 70 must equal those seen
    // before under 7.
    EXPECT_EQ(counts(7), QStringLiteral("0,0,0,0"));
    EXPECT_EQ(counts(70), QStringLiteral("1,2,1,53"));
    EXPECT_EQ(counts(8), QStringLiteral("1,2,1,53"));
    // The view takes the name from the scheme row, so finding it under 70 shows that the user and
    // the scheme still belong together.
    EXPECT_EQ(Rows(QStringLiteral("SELECT SCHEMENAME FROM V_USERS WHERE SCHEME = 70")),
              QStringList{"Renumbered"});

    // Without a condition this removes both schemes, so the tables below must be empty altogether,
    // not just for one id.
    m_dm.ExecSql(QStringLiteral("DELETE FROM T_SCHEME"));
    for (const auto &[table, column] : children)
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0)
            << table;
    // The look-up rows belong to no scheme and keep their standard counts of 51 and 17.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUP")), 51);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUPSTR")), 17);
}

} // namespace
