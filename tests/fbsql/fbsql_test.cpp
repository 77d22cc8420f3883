// The database layer against a real embedded Firebird file that the layer
// creates itself, with just the tables the tests read.
#include "platform/fbsql/fbsql.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

using fbsql::Query;
using fbsql::Value;

namespace {

// Handed to each Database before it creates or opens a file.
fbsql::Database::Params Params()
{
    fbsql::Database::Params p;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    return p;
}

// A lookup table with the months and the first two start days, a procedure
// that answers by name and a generator.
const char *const Script = R"(
CREATE TABLE T_LOOKUP (
  GRP    VARCHAR(25) NOT NULL,
  ID     INTEGER NOT NULL,
  DESCR  VARCHAR(60),
  CONSTRAINT PK_T_LOOKUP PRIMARY KEY (GRP, ID)
);
CREATE SEQUENCE UPLOAD_COUNTER;
SET TERM ^ ;
CREATE PROCEDURE GETT_LOOKUPID (GRPVAL VARCHAR(60), DESCRVAL VARCHAR(200))
RETURNS (IDVAL INTEGER)
AS
BEGIN
  IDVAL = NULL;
  SELECT FIRST 1 ID FROM T_LOOKUP
   WHERE GRP = :GRPVAL AND DESCR = :DESCRVAL
   ORDER BY ID
    INTO :IDVAL;
END^
SET TERM ; ^
)";

const char *const Months[] = {"January",   "February", "March",    "April",
                              "May",       "June",     "July",     "August",
                              "September", "October",  "November", "December"};

// A database file of its own for each test, made and filled through the layer.
class FbsqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("fbsql.fdb"));
        m_db.setParams(Params());
        m_db.create(m_file);
        m_db.runScript(QString::fromUtf8(Script));
        auto ins = NewQuery();
        // Added once and run 14 times; only the bound values change between the runs.
        ins->add(QStringLiteral("INSERT INTO T_LOOKUP (GRP, ID, DESCR) VALUES (:G, :I, :D)"));
        const auto add = [&](const char *group, int id, const char *descr) {
            ins->setText(QStringLiteral("G"), QLatin1String(group));
            ins->setInt(QStringLiteral("I"), id);
            ins->setText(QStringLiteral("D"), QLatin1String(descr));
            ins->execute();
        };
        for (int m = 0; m < 12; ++m)
            add("MONTHS", m + 1, Months[m]);
        add("STARTDAY", 0, "Sunday");
        add("STARTDAY", 1, "Monday");
        // Committed so that other attachments can see the rows and a test's rollback cannot remove
        // them.
        m_tr.commit();
    }

    void TearDown() override
    {
        // Drops whatever the test left uncommitted, and ends the transaction before its attachment
        // is closed.
        m_tr.rollback();
        m_db.close();
    }

    // The query works on m_tr, so its changes stay invisible to other attachments until that is
    // committed. Tests keep it in a local variable, which is gone before TearDown closes the
    // database.
    std::unique_ptr<Query> NewQuery() { return std::make_unique<Query>(m_db, m_tr); }

    // Runs one statement on the test's transaction (no commit).
    void Exec(const QString &sql)
    {
        auto q = NewQuery();
        q->add(sql);
        q->execute();
    }

    // Runs a kept insert for row number no: a row with a read-back text is
    // expected to land (its number and the text are added to expected), one
    // without to be refused.
    static void InsertRow(Query &ins, int no, const char *readBack,
                          std::vector<std::string> &expected)
    {
        if (*readBack) {
            EXPECT_NO_THROW(ins.execute()) << "row " << no;
            expected.push_back(std::to_string(no) + '|' + readBack);
        } else {
            EXPECT_THROW(ins.execute(), fbsql::DatabaseError) << "row " << no;
        }
    }

    // Each row of a select as its cells' texts joined by '|'; a text of
    // more than a hundred x's as its length and " x".
    std::vector<std::string> RowsAsText(const QString &select)
    {
        auto q = NewQuery();
        q->add(select);
        q->open();
        std::vector<std::string> read;
        for (q->first(); !q->eof(); q->next()) {
            QStringList cells;
            for (int col = 0; col < q->fieldCount(); ++col) {
                const QString text = q->value(q->recNo(), col).asString();
                cells << (text.size() > 100 && text.count(u'x') == text.size()
                              ? QString::number(text.size()) + QStringLiteral(" x")
                              : text);
            }
            read.push_back(cells.join(u'|').toStdString());
        }
        return read;
    }

    // The order of these members matters. m_tr is built from m_db and so comes after it, and as
    // members are destroyed in reverse, the folder is removed last, when nothing uses the file any
    // more.
    QTemporaryDir m_dir;
    QString m_file;
    fbsql::Database m_db;
    fbsql::Transaction m_tr{m_db};
};

} // namespace

TEST(NamedParams, ConvertedOutsideQuotesAndComments)
{
    struct Case {
        const char *sql;
        const char *converted;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :B",
         "SELECT * FROM T WHERE A = ? AND B = ?",
         {"A", "B"}},
        {"WHERE A = :X OR B = :x", "WHERE A = ? OR B = ?", {"X", "X"}},
        {"WHERE A = ':NOT' AND B = :B", "WHERE A = ':NOT' AND B = ?", {"B"}},
        {"WHERE A = 'it''s :NOT' AND B = :B", "WHERE A = 'it''s :NOT' AND B = ?", {"B"}},
        {"WHERE \"COL:X\" = :V -- :C\n/* :D */ AND 1=1",
         "WHERE \"COL:X\" = ? -- :C\n/* :D */ AND 1=1",
         {"V"}},
        {"SELECT 1 FROM RDB$DATABASE", "SELECT 1 FROM RDB$DATABASE", {}},
    };
    for (const Case &c : cases) {
        QStringList names;
        EXPECT_EQ(Query::convertNamed(QString::fromUtf8(c.sql), &names),
                  QString::fromUtf8(c.converted))
            << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

TEST(Conversions, NameTheBadValue)
{
    // Spaces around the number are accepted, but letters after it and an empty text are refused.
    EXPECT_EQ(fbsql::toInt(QStringLiteral(" 42 ")), 42);
    try {
        fbsql::toInt(QStringLiteral("12a"));
        // Reached only if the conversion did not throw.
        FAIL();
    } catch (const fbsql::ConversionError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'12a' is not a valid integer value"));
    }
    EXPECT_THROW(fbsql::toInt(QString()), fbsql::ConversionError);
}

TEST_F(FbsqlTest, TypesRoundTripAndNullsReadAsZeroOrEmpty)
{
    Exec(QStringLiteral("CREATE TABLE X (S SMALLINT, I INTEGER, B BIGINT, D DOUBLE PRECISION,"
                        " T VARCHAR(20), DT DATE, TS TIMESTAMP)"));
    m_tr.commitRetaining();
    // The new table has to be committed before a statement can use it.
    auto ins = NewQuery();
    ins->add(QStringLiteral("INSERT INTO X VALUES (:S, :I, :B, :D, :T, :DT, :TS)"));
    ins->setInt16(QStringLiteral("S"), -7);
    ins->setInt(QStringLiteral("I"), 123456);
    ins->setInt64(QStringLiteral("B"), 9000000000LL);
    ins->setDouble(QStringLiteral("D"), 12.25);
    ins->setText(QStringLiteral("T"), QStringLiteral("Grünfontein"));
    ins->setDate(QStringLiteral("DT"), QDate(2026, 10, 4));
    ins->setTimestamp(QStringLiteral("TS"), QDateTime(QDate(2026, 10, 4), QTime(8, 30, 15)));
    ins->execute();
    // Runs the same statement a second time with nulls, which must replace the values bound for
    // the first row.
    for (const char *p : {"S", "I", "B", "D", "T", "DT", "TS"})
        ins->setNull(QLatin1String(p));
    ins->execute();

    auto q = NewQuery();
    // Puts the row of nulls second, so the checks before next() read the row with values.
    q->add(QStringLiteral("SELECT * FROM X ORDER BY S NULLS LAST"));
    q->open();
    ASSERT_EQ(q->rowCount(), 2);
    EXPECT_EQ(q->field("S").asInt(), -7);
    EXPECT_EQ(q->field("I").asInt(), 123456);
    EXPECT_EQ(q->field("B").asInt64(), 9000000000LL);
    EXPECT_DOUBLE_EQ(q->field("D").asDouble(), 12.25);
    EXPECT_EQ(q->field("T").asString(), QStringLiteral("Grünfontein"));
    EXPECT_EQ(q->field("DT").asDate(), QDate(2026, 10, 4));
    EXPECT_EQ(q->field("TS").asDateTime(), QDateTime(QDate(2026, 10, 4), QTime(8, 30, 15)));
    q->next();
    // A null number reads as 0, so asInt() alone cannot tell a null from a stored zero.
    for (const char *p : {"S", "I", "B", "D"})
        EXPECT_EQ(q->field(QLatin1String(p)).asInt(), 0) << p;
    EXPECT_EQ(q->field("T").asString(), QString());
    // A null date has no zero to fall back on and reads as an invalid QDate.
    EXPECT_FALSE(q->field("DT").asDate().isValid());
}

// A wide number bound to a narrow column is stored exactly when it fits and
// refused when it does not, also on a kept statement that bound fitting rows
// before; a refused row leaves nothing.
TEST_F(FbsqlTest, WideNumbersInNarrowColumnsFitOrAreRefused)
{
    Exec(QStringLiteral("CREATE TABLE N (S SMALLINT, I INTEGER, M NUMERIC(9,2))"));
    m_tr.commitRetaining();
    auto ins = NewQuery();
    ins->add(QStringLiteral("INSERT INTO N VALUES (:S, :I, :M)"));
    struct Case {
        qint64 s, i;
        bool stored;
    };
    const Case cases[] = {
        {-32768, -2147483648LL, true}, {32767, 2147483647LL, true}, {32768, 0, false},
        {0, 2147483648LL, false},      {-32769, 0, false},          {12, 960, true},
    };
    for (const Case &c : cases) {
        ins->setInt64(QStringLiteral("S"), c.s);
        ins->setInt64(QStringLiteral("I"), c.i);
        ins->setInt64(QStringLiteral("M"), 7);
        if (c.stored) {
            EXPECT_NO_THROW(ins->execute()) << c.s << " " << c.i;
        } else {
            EXPECT_THROW(ins->execute(), fbsql::DatabaseError) << c.s << " " << c.i;
        }
    }
    auto q = NewQuery();
    q->add(QStringLiteral("SELECT S, I, M FROM N ORDER BY S"));
    q->open();
    ASSERT_EQ(q->rowCount(), 3);
    EXPECT_EQ(q->field("S").asInt64(), -32768);
    EXPECT_EQ(q->field("I").asInt64(), -2147483648LL);
    EXPECT_DOUBLE_EQ(q->field("M").asDouble(), 7.0);
    q->next();
    EXPECT_EQ(q->field("S").asInt64(), 12);
    EXPECT_EQ(q->field("I").asInt64(), 960);
    q->next();
    EXPECT_EQ(q->field("S").asInt64(), 32767);
    EXPECT_EQ(q->field("I").asInt64(), 2147483647LL);
}

// One kept insert bound row after row with values of other kinds and
// lengths each time, as an import binds them: each row reads back as it was
// bound whatever the row before needed, a date or time that is not valid is
// NULL, and a value that its column cannot hold is refused and spoils no
// later row.
TEST_F(FbsqlTest, AKeptStatementBindsEveryKindOfValueRowAfterRow)
{
    Exec(QStringLiteral("CREATE TABLE K (R INTEGER, I INTEGER, N NUMERIC(9,2), C CHAR(5),"
                        " V VARCHAR(6), B BLOB SUB_TYPE TEXT, T TIME, D DATE)"));
    m_tr.commitRetaining();
    auto ins = NewQuery();
    ins->add(QStringLiteral("INSERT INTO K VALUES (:R, :I, :N, :C, :V, :B, :T, :D)"));
    const QString names[] = {QStringLiteral("I"), QStringLiteral("N"), QStringLiteral("C"),
                             QStringLiteral("V"), QStringLiteral("B"), QStringLiteral("T"),
                             QStringLiteral("D")};
    struct Case {
        std::vector<Value> values; // I, N, C, V, B, T, D
        const char *readBack;      // "" for a row refused
    };
    const Case cases[] = {
        {{Value::int32(7), Value::real(12.5), Value::text(QStringLiteral("AB")),
          Value::text(QStringLiteral("abc")), Value::text(QStringLiteral("a note")),
          Value::time(QTime(8, 30, 15)), Value::date(QDate(2026, 10, 4))},
         "7|12.5|AB|abc|a note|08:30:15|04/10/2026"},
        {{Value(), Value(), Value(), Value(), Value(), Value(), Value()}, "||||||"},
        {{Value::text(QStringLiteral(" 42 ")), Value::int64(3), Value::text(QStringLiteral("Grün")),
          Value::text(QStringLiteral("ÿÿÿÿÿÿ")), Value::text(QString(40000, u'x')),
          Value::time(QTime()), Value::date(QDate())},
         "42|3|Grün|ÿÿÿÿÿÿ|40000 x||"},
        {{Value::int16(1), Value(), Value(), Value::text(QStringLiteral("1234567")), Value(),
          Value(), Value()},
         ""},
        {{Value::int64(9000000000LL), Value(), Value(), Value(), Value(), Value(), Value()}, ""},
        {{Value::text(QStringLiteral("12a")), Value(), Value(), Value(), Value(), Value(), Value()},
         ""},
        {{Value::real(2.6), Value::text(QStringLiteral("1.25")), Value::int16(5), Value::int32(-12),
          Value::text(QStringLiteral("a second note")), Value(),
          Value::timestamp(QDateTime(QDate(2026, 12, 31), QTime(23, 59)))},
         "3|1.25|5|-12|a second note||31/12/2026"},
    };
    int no = 0;
    std::vector<std::string> expected;
    for (const Case &c : cases) {
        ++no;
        ins->setInt(QStringLiteral("R"), no);
        for (size_t k = 0; k < c.values.size(); ++k)
            ins->setParam(names[k], c.values[k]);
        InsertRow(*ins, no, c.readBack, expected);
    }
    EXPECT_EQ(RowsAsText(QStringLiteral("SELECT * FROM K ORDER BY R")), expected);
}

// Rows of whole numbers and short texts go into the declared message as
// they are; a row with a value that does not fit (a text too long, a number
// its column cannot hold) is laid out for itself, part way through the row or
// not, and the plain rows after it read back as bound.
TEST_F(FbsqlTest, AKeptInsertOfPlainRowsKeepsEachRowAfterOneThatDoesNotFit)
{
    Exec(QStringLiteral("CREATE TABLE P (R INTEGER, S SMALLINT, V VARCHAR(4), W VARCHAR(3))"));
    m_tr.commitRetaining();
    auto ins = NewQuery();
    ins->add(QStringLiteral("INSERT INTO P VALUES (:R, :S, :V, :W)"));
    struct Case {
        Value s, v, w;
        const char *readBack; // "" for a row refused
    };
    const Case cases[] = {
        {Value::int32(5), Value::text(QStringLiteral("ab")), Value::text(QStringLiteral("x")),
         "5|ab|x"},
        {Value::int64(-7), Value(), Value::text(QStringLiteral("xyz")), "-7||xyz"},
        {Value::int16(1), Value::text(QStringLiteral("abcd")), Value::text(QStringLiteral("wxyz")),
         ""},
        {Value::int16(1), Value::text(QStringLiteral("abcd")), Value::text(QString(13, u'w')), ""},
        {Value::int32(2), Value::text(QStringLiteral("äö")), Value::text(QStringLiteral("ü")),
         "2|äö|ü"},
        {Value::int32(70000), Value::text(QStringLiteral("a")), Value(), ""},
        {Value(), Value::text(QStringLiteral("abcde")), Value(), ""},
        {Value::int32(3), Value::text(QStringLiteral("cd")), Value(), "3|cd|"},
        {Value::text(QStringLiteral("4")), Value::int32(12), Value::text(QStringLiteral("q")),
         "4|12|q"},
        {Value::int16(6), Value::text(QStringLiteral("ef")), Value::text(QStringLiteral("r")),
         "6|ef|r"},
    };
    int no = 0;
    std::vector<std::string> expected;
    for (const Case &c : cases) {
        ++no;
        ins->setInt(QStringLiteral("R"), no);
        ins->setParam(QStringLiteral("S"), c.s);
        ins->setParam(QStringLiteral("V"), c.v);
        ins->setParam(QStringLiteral("W"), c.w);
        InsertRow(*ins, no, c.readBack, expected);
    }
    EXPECT_EQ(RowsAsText(QStringLiteral("SELECT R, S, V, W FROM P ORDER BY R")), expected);
}

// A whole number for a scaled column after a row that left it NULL: the
// row before went in the declared message, this one must not, or 5 would
// be stored as 0.05.
TEST_F(FbsqlTest, AWholeNumberForAScaledColumnAfterANullKeepsItsValue)
{
    Exec(QStringLiteral("CREATE TABLE N (R INTEGER, A NUMERIC(9,2))"));
    m_tr.commitRetaining();
    auto ins = NewQuery();
    ins->add(QStringLiteral("INSERT INTO N VALUES (:R, :A)"));
    const Value values[] = {Value(), Value::int32(5), Value(), Value::int16(7)};
    int no = 0;
    for (const Value &a : values) {
        ins->setInt(QStringLiteral("R"), ++no);
        ins->setParam(QStringLiteral("A"), a);
        ins->execute();
    }
    EXPECT_EQ(RowsAsText(QStringLiteral("SELECT R, A FROM N ORDER BY R")),
              (std::vector<std::string>{"1|", "2|5", "3|", "4|7"}));
}

// An attach begun ahead is what the next open of the same file takes: the
// same data, or the same error as an open that attaches there and then. One
// begun for another file, or never taken, is ended without a trace.
// The count of changed rows belongs to the last run of the statement, also
// when it is asked after other statements ran or the query was cleared.
TEST_F(FbsqlTest, RowsAffectedCountTheLastRunOfTheirStatement)
{
    Exec(QStringLiteral("CREATE TABLE R (K INTEGER, V INTEGER)"));
    m_tr.commitRetaining();
    auto ins = NewQuery();
    ins->add(QStringLiteral("INSERT INTO R VALUES (:K, 0)"));
    for (int k = 1; k <= 5; ++k) {
        ins->setInt64(QStringLiteral("K"), k);
        ins->execute();
    }
    EXPECT_EQ(ins->rowsAffected(), 1);
    auto upd = NewQuery();
    upd->add(QStringLiteral("UPDATE R SET V = V + 1 WHERE K <= :K"));
    struct Case {
        int upTo;
        int changed;
    };
    for (const Case c : {Case{3, 3}, Case{0, 0}, Case{9, 7}}) {
        upd->setInt64(QStringLiteral("K"), c.upTo);
        upd->execute();
        ins->setInt64(QStringLiteral("K"), 6);
        ins->execute(); // another statement ran since
        EXPECT_EQ(upd->rowsAffected(), c.changed) << c.upTo;
        EXPECT_EQ(upd->rowsAffected(), c.changed) << c.upTo; // asked twice
    }
    upd->execute(); // K <= 9: the five and the three added since
    upd->clear();
    EXPECT_EQ(upd->rowsAffected(), 8);
    auto sel = NewQuery();
    sel->add(QStringLiteral("SELECT COUNT(*) FROM R"));
    sel->open();
    EXPECT_EQ(sel->rowsAffected(), 0);
}

TEST_F(FbsqlTest, AnAttachBegunAheadIsTakenByTheOpenOfItsFile)
{
    m_tr.commit();
    m_db.close();

    fbsql::Database ahead;
    ahead.setParams(Params());
    ahead.beginOpen(m_file);
    EXPECT_FALSE(ahead.isOpen());
    ahead.open(m_file);
    ASSERT_TRUE(ahead.isOpen());
    {
        fbsql::Transaction tr(ahead);
        Query q(ahead, tr);
        q.add(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUP WHERE GRP = 'MONTHS'"));
        q.open();
        EXPECT_EQ(q.value(0, 0).asInt(), 12);
        tr.commit();
    }
    ahead.close();

    const QString missing = m_dir.filePath(QStringLiteral("missing.fdb"));
    QString direct;
    try {
        ahead.open(missing);
    } catch (const fbsql::DatabaseError &e) {
        direct = e.message();
    }
    ASSERT_FALSE(direct.isEmpty());
    ahead.beginOpen(missing);
    try {
        ahead.open(missing);
        ADD_FAILURE() << "a missing file was opened";
    } catch (const fbsql::DatabaseError &e) {
        EXPECT_EQ(e.message(), direct);
    }
    EXPECT_FALSE(ahead.isOpen());

    // Begun for one file, opened for another: the other is the one attached.
    const QString second = m_dir.filePath(QStringLiteral("second.fdb"));
    {
        fbsql::Database creator;
        creator.setParams(Params());
        creator.create(second);
    }
    ahead.beginOpen(m_file);
    ahead.open(second);
    EXPECT_EQ(ahead.connection(), fbsql::Database::normalizeConnection(second));
    ahead.close();

    // Never taken: closing ends it, and the file can be dropped after.
    ahead.beginOpen(second);
    ahead.close();
    fbsql::Database dropper;
    dropper.setParams(Params());
    dropper.open(second);
    EXPECT_NO_THROW(dropper.drop());

    m_db.open(m_file); // for TearDown
}

TEST_F(FbsqlTest, RepeatedNamesAndNavigation)
{
    auto q = NewQuery();
    // One setText fills both places of :G. The second condition compares with XMONTHS and matches
    // nothing, so just the 12 months come back. The two add() calls form one statement.
    q->add(QStringLiteral("SELECT GRP, ID FROM T_LOOKUP WHERE GRP = :G OR (GRP = 'X' || :G)"));
    q->add(QStringLiteral("ORDER BY GRP, ID"));
    q->setText(QStringLiteral("G"), QStringLiteral("MONTHS"));
    q->open();
    ASSERT_EQ(q->rowCount(), 12);
    EXPECT_EQ(q->field("ID").asInt(), 1);
    q->last();
    EXPECT_EQ(q->field("ID").asInt(), 12);
    // After last() the end is already reported while the last row can still be read, so a loop
    // that tests eof() must not begin with last().
    EXPECT_TRUE(q->eof());
    q->prior();
    EXPECT_EQ(q->field("ID").asInt(), 11);
    ASSERT_TRUE(q->locate({QStringLiteral("GRP"), QStringLiteral("ID")},
                          {Value::text(QStringLiteral("MONTHS")), Value::int32(5)}));
    // Row numbers start at 0, so ID 5 is row 4.
    EXPECT_EQ(q->recNo(), 4);
    // Values are compared with their case, unlike field names. A search without a match returns
    // false and stays on the row it was on.
    EXPECT_FALSE(q->locate({QStringLiteral("GRP"), QStringLiteral("ID")},
                           {Value::text(QStringLiteral("months")), Value::int32(5)}));
    EXPECT_EQ(q->recNo(), 4);

    // Names written in the program find the same cells, in any case.
    EXPECT_EQ(q->field(QLatin1String("ID")).asInt(), 5);
    EXPECT_EQ(q->field(QLatin1String("id")).asInt(), 5);
    EXPECT_EQ(q->field(QLatin1String("GRP")).asString(), QStringLiteral("MONTHS"));
    try {
        q->field(QLatin1String("NOPE"));
        ADD_FAILURE() << "an unknown field was read";
    } catch (const fbsql::DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'NOPE' not found"));
    }
}

TEST_F(FbsqlTest, ErrorsCarryTheServerMessage)
{
    auto q = NewQuery();
    q->add(QStringLiteral("INSERT INTO T_LOOKUP (GRP, ID, DESCR) VALUES ('MONTHS', 1, 'Again')"));
    try {
        q->execute();
        FAIL();
    } catch (const fbsql::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRIMARY"))
                    || e.message().contains(QStringLiteral("unique")))
            << e.message().toStdString();
        EXPECT_TRUE(e.hasCode(isc_unique_key_violation)) << e.message().toStdString();
    }
}

TEST_F(FbsqlTest, LockConflictFailsAtOnceInsteadOfWaiting)
{
    auto mine = NewQuery();
    mine->add(
        QStringLiteral("UPDATE T_LOOKUP SET DESCR = 'Sun' WHERE GRP = 'STARTDAY' AND ID = 0"));
    mine->execute(); // pending in the first attachment's transaction

    fbsql::Database other;
    other.setParams(Params());
    other.open(m_file);
    fbsql::Transaction tr(other);
    Query theirs(other, tr);
    theirs.add(
        QStringLiteral("UPDATE T_LOOKUP SET DESCR = 'Sunday!' WHERE GRP = 'STARTDAY' AND ID = 0"));
    try {
        theirs.execute();
        FAIL() << "a no-wait transaction must not wait for the lock";
    } catch (const fbsql::DatabaseError &e) {
        EXPECT_TRUE(e.hasCode(isc_lock_conflict) || e.hasCode(isc_update_conflict))
            << e.message().toStdString();
    }
    tr.rollback();
    other.close();
}

TEST_F(FbsqlTest, StoredProcedureOutputsByNameAndGenerators)
{
    fbsql::StoredProc sp(m_db, m_tr, QStringLiteral("GETT_LOOKUPID"));
    sp.setParam(QStringLiteral("DESCRVAL"), Value::text(QStringLiteral("March")));
    sp.setParam(QStringLiteral("GRPVAL"), Value::text(QStringLiteral("MONTHS")));
    sp.execute();
    EXPECT_EQ(sp.output(QStringLiteral("IDVAL")).asInt(), 3);

    fbsql::StoredProc bad(m_db, m_tr, QStringLiteral("GETT_LOOKUPID"));
    bad.setParam(QStringLiteral("NOSUCH"), Value::int32(1));
    EXPECT_THROW(bad.execute(), fbsql::DatabaseError);

    const qint64 a = fbsql::generatorNext(m_db, m_tr, QStringLiteral("UPLOAD_COUNTER"));
    EXPECT_EQ(fbsql::generatorNext(m_db, m_tr, QStringLiteral("UPLOAD_COUNTER")), a + 1);
    EXPECT_THROW(fbsql::generatorNext(m_db, m_tr, QStringLiteral("X; DROP")), fbsql::DatabaseError);
}

TEST(ScriptSplit, HonoursTerminatorsQuotesAndComments)
{
    const QString script = QStringLiteral("-- a comment; with a semicolon\n"
                                          "CREATE TABLE A (X VARCHAR(5) DEFAULT ';');\n"
                                          "SET TERM ^ ;\n"
                                          "CREATE PROCEDURE P AS BEGIN EXIT; END^\n"
                                          "SET TERM ; ^\n"
                                          "/* block; */ CREATE GENERATOR G;\n");
    const QStringList parts = fbsql::Database::splitScript(script);
    ASSERT_EQ(parts.size(), 3) << parts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("DEFAULT ';')")));
    EXPECT_EQ(parts[1], QStringLiteral("CREATE PROCEDURE P AS BEGIN EXIT; END"));
    EXPECT_TRUE(parts[2].endsWith(QStringLiteral("CREATE GENERATOR G")));
}

TEST(Connection, ServerStringsStayAndLocalPathsBecomeAbsolute)
{
    EXPECT_EQ(fbsql::Database::normalizeConnection(QStringLiteral("db.example:/data/x.fdb")),
              QStringLiteral("db.example:/data/x.fdb"));
    EXPECT_EQ(fbsql::Database::normalizeConnection(QStringLiteral("host/3051:x.fdb")),
              QStringLiteral("host/3051:x.fdb"));
    EXPECT_TRUE(
        QFileInfo(fbsql::Database::normalizeConnection(QStringLiteral("x.fdb"))).isAbsolute());
}
