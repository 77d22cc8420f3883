// Offices' database files of every earlier version brought to today's schema
// by the built ovractl, and its check of a file, run as the office runs them.
#include "db_fixture.h"
#include "programs.h"
#include "schema_files.h"

#include "db/schema_version.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace ovra {
// The scripts built into the programs.
QString SchemaVersion1Sql();
QString SchemaStep2Sql();
QString SchemaStep5Sql();
} // namespace ovra

using namespace ovra;

using testprog::TableDump;
using testschema::Metadata;
using testschema::VersionOf;

namespace {

// Both scripts make files without a recorded version, so the programs have to recognise them by
// their tables; laterFile also starts from the second one.
const QString Version1 = QStringLiteral("unrecorded_version1.sql");
const QString Version2 = QStringLiteral("unrecorded_version2.sql");

// Googletest builds a new fixture object for each test, so a test starts with an empty folder of
// its own, and nothing one test leaves there can reach another.
class UpgradeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs the built program on `database`. The settings path lies in the test's folder, so a run
    // does not depend on the settings of whoever runs the tests. Commands that also take a file as
    // an argument of their own, such as create-database and restore, get it in `args` as well.
    testprog::Run ovractl(QStringList args, const QString &database)
    {
        args << QStringLiteral("--database") << database << QStringLiteral("--settings")
             << path(QStringLiteral("ovraclient.ini"));
        return testprog::Ovractl(args);
    }

    // A file of an earlier release holding the seed rows and `extra` statements.
    QString oldFile(const QString &fixture, const QStringList &extra = {})
    {
        // The name is fixed, so a test holds one such file at a time. The tests that loop over
        // versions or cases delete everything named office* before the next round, and backupName
        // counts on this name too.
        const QString file = path(QStringLiteral("office.fdb"));
        testschema::CreateFromScript(file, testschema::FixtureScript(fixture));
        testschema::Run(file, testschema::SeedStatements() + extra);
        return file;
    }

    // The metadata of a file made new by today's ovractl.
    QString newMetadata()
    {
        const QString file = path(QStringLiteral("new.fdb"));
        // The file is made at the first call and reused by later ones in the same test. The
        // clean-ups between rounds match office* and restored* and so leave it alone.
        if (!QFileInfo::exists(file)) {
            const testprog::Run run = ovractl({QStringLiteral("create-database"), file}, file);
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        }
        return Metadata(file);
    }

    // The rows of every table but the version table, in the shape of the
    // tables before version 9.
    QString rowsWithoutVersions(const QString &file)
    {
        // The tables are altered below, so this works on a copy and the file under test keeps its
        // rows and schema. An earlier copy has to go first, because QFile::copy does not
        // overwrite.
        const QString copy = path(QStringLiteral("rows.fdb"));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(file, copy));
        // T_CANALS tells whether the copy has version 9's shape. A file of version 8 or lower has
        // nothing to take out and goes straight to the dump, so dumps from before and after an
        // upgrade can be compared as text.
        if (Metadata(copy).contains(QLatin1String("T_CANALS")))
            testschema::Run(copy, handWrittenRowProcedures() + undoCanals());
        // The version rows differ by design after an upgrade. This drop needs the table to be
        // there, so a file with no recorded version cannot be passed in. Below, the pattern takes
        // out T_HISTORY only with a count of 0; history rows written by mistake would stay in the
        // text and fail the comparison.
        testschema::Run(copy, {QStringLiteral("DROP TABLE T_SCHEMA_VERSION")});
        // The history an upgrade adds starts empty.
        return TableDump(copy).remove(QRegularExpression(QStringLiteral("\\nT_HISTORY +0 \\n\\n")));
    }

    // A file as an earlier version left it, recorded as such: one of version 2
    // brought to today's schema, with what the later steps added taken out again.
    QString laterFile(int version)
    {
        // Going up to today's schema and back down saves keeping a script for each later version.
        // The price is that a new schema step which adds objects needs its own undo block here.
        const QString file = oldFile(Version2);
        const testprog::Run run = ovractl({QStringLiteral("upgrade-database")}, file);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The upgrade just made wrote a backup under today's name. Left in place it would be
        // counted by the test's check for exactly one backup.
        QFile::remove(backupName());
        // The undo statements run from the newest step to the oldest. For version 7 the blocks for
        // 9 and 8 apply; for version 3 all four do; for version 8 only the first.
        QStringList undo;
        // Version 9's columns go first: the procedures written from the
        // tables' columns are put back as written by hand, so that nothing
        // holds the columns, and the later steps write them anew.
        if (version < 9)
            undo << handWrittenRowProcedures() << undoCanals();
        // The two constraints on the open times are the rules of version 8 that a file of version
        // 7 does not have yet.
        if (version < 8)
            undo << QStringLiteral("DROP PROCEDURE HISTORY_UPLOAD")
                 << QStringLiteral("ALTER TABLE T_ORDERS DROP CONSTRAINT CK_T_ORDERS_OPENTIME")
                 << QStringLiteral("ALTER TABLE T_SCHEME DROP CONSTRAINT CK_T_SCHEME_OPENTIME");
        // For these versions the first block has just put back the five history triggers and their
        // row procedures in the hand-written form, and here they are dropped for good. Firebird
        // refuses to drop an object that another still uses, so triggers go before procedures, and
        // the table and its sequence come last.
        if (version < 5) {
            for (const char *table : {"T_ORDERS", "T_QH", "T_USERS", "T_SCHEME", "T_WEEKS"})
                undo << QStringLiteral("DROP TRIGGER %1_HISTORY").arg(QLatin1String(table))
                     << QStringLiteral("DROP PROCEDURE %1_HISTORY_ROW").arg(QLatin1String(table));
            undo << QStringLiteral("DROP PROCEDURE HISTORY_REMOVE_YEAR")
                 << QStringLiteral("DROP PROCEDURE HISTORY_YEAR_END")
                 << QStringLiteral("DROP PROCEDURE HISTORY_IMPORT")
                 << QStringLiteral("DROP PROCEDURE HISTORY_ADD")
                 << QStringLiteral("DROP EXCEPTION HISTORY_YEAR_OPEN")
                 << QStringLiteral("DROP TABLE T_HISTORY")
                 << QStringLiteral("DROP SEQUENCE HISTORY_ID");
        }
        if (version < 4)
            undo << QStringLiteral("DROP INDEX IX_T_ORDERS_WEEK")
                 << QStringLiteral("DROP INDEX IX_T_QH_WEEK")
                 << QStringLiteral("DROP PROCEDURE UPDATE_WATER_USED_YEAR");
        // Step 7 rewrites bodies and creates or alters its one function, so it
        // runs again over itself.
        undo << QStringLiteral("DELETE FROM T_SCHEMA_VERSION WHERE VERSION > %1").arg(version);
        // With the rows above `version` deleted, the highest one left is the version the file
        // reports: for 7, the rows for 8 and later go and it reads as version 7.
        testschema::Run(file, undo);
        return file;
    }

    // The procedures that version 6 writes from the tables' columns, as the
    // earlier steps wrote them by hand (the latest of each).
    static QStringList handWrittenRowProcedures()
    {
        // Matches only the heading of a definition, not a call. The closing \b keeps
        // T_ORDERS_HISTORY from matching inside T_ORDERS_HISTORY_ROW, since an underscore counts
        // as a word character. Group 1 is the kind of object and group 2 its name.
        static const QRegularExpression head(
            QStringLiteral("\\b(?:CREATE|ALTER) (PROCEDURE|TRIGGER) (UPDATE_WATER_USED|COPY_USERS|"
                           "COPY_ORDERS|COPY_ORDERSQH|T_[A-Z]+_HISTORY_ROW|T_[A-Z]+_HISTORY)\\b"));
        // The map keeps the latest text of each name while `order` keeps the place where the name
        // first appeared. The map alone would give the statements back sorted by name, which need
        // not be an order in which they can be created.
        std::map<QString, QString> earlier;
        QStringList order;
        // The scripts are read in rising version order, so a later definition overwrites an
        // earlier one. A procedure made in version 1 and altered in step 2 comes out once, at its
        // version 1 place with its step 2 body.
        for (const QString &script : {SchemaVersion1Sql(), SchemaStep2Sql(), SchemaStep5Sql()}) {
            for (QString statement : fbsql::Database::splitScript(script)) {
                const QRegularExpressionMatch m = head.match(statement);
                if (!m.hasMatch())
                    continue;
                // The heading becomes CREATE OR ALTER so that the statement runs whether or not
                // the object exists: "ALTER PROCEDURE COPY_USERS" becomes "CREATE OR ALTER
                // PROCEDURE COPY_USERS". The loop variable is a copy, so the split script itself
                // is not touched.
                statement.replace(
                    m.capturedStart(), m.capturedLength(),
                    QStringLiteral("CREATE OR ALTER %1 %2").arg(m.captured(1), m.captured(2)));
                if (!earlier.count(m.captured(2)))
                    order << m.captured(2);
                earlier[m.captured(2)] = statement;
            }
        }
        // A script reworded so that the pattern misses a heading would quietly leave a procedure
        // in its new form; the count makes that show. Four procedures plus two objects for each of
        // five tables make 14.
        EXPECT_EQ(order.size(), 14); // four procedures, five histories' procedures and triggers
        QStringList statements;
        for (const QString &name : order)
            statements << earlier[name];
        return statements;
    }

    // What version 9 adds, taken out again: the canals, the restrictions and
    // the users' canal, turnout and route position.
    static QStringList undoCanals()
    {
        // The view's first text comes from the version 1 script and is turned into ALTER VIEW,
        // because the view already exists when this runs.
        QString usersView;
        for (const QString &statement : fbsql::Database::splitScript(SchemaVersion1Sql()))
            if (statement.contains(QLatin1String("CREATE VIEW V_USERS")))
                usersView = QString(statement).replace(QLatin1String("CREATE VIEW"),
                                                       QLatin1String("ALTER VIEW"));
        // Without this check a changed heading in the script would only show later, as an error on
        // an empty statement.
        EXPECT_FALSE(usersView.isEmpty());
        // The order matters, as Firebird will not drop a column that a view or an index still
        // uses. The view goes back to its old text and the index goes before the three columns do,
        // and T_CANALS is dropped after the tables and the trigger that belong with it.
        // handWrittenRowProcedures has to run before this list, since procedures reading the
        // columns would hold them too.
        return {QStringLiteral("DROP TRIGGER T_CANALS_HISTORY"),
                QStringLiteral("DROP PROCEDURE T_CANALS_HISTORY_ROW"),
                usersView,
                QStringLiteral("DROP INDEX IX_T_USERS_CANAL"),
                QStringLiteral("ALTER TABLE T_USERS DROP CANAL, DROP TURNOUT, DROP ROUTEPOS"),
                QStringLiteral("DROP TABLE T_RESTRICTED"),
                QStringLiteral("DROP TABLE T_RESTRICTIONS"),
                QStringLiteral("DROP TABLE T_CANALS"),
                QStringLiteral("DROP SEQUENCE RESTRICTION_ID")};
    }

    // The name ovractl is expected to give the backup of office.fdb: beside the file, with the
    // day's date. The tests for refused files rely on it being absent, so a change of the naming
    // has to be made here as well.
    QString backupName() const
    {
        return path(QStringLiteral("office-before-upgrade-%1.fbk")
                        .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    }

    QTemporaryDir m_dir;
};

} // namespace

// Each round takes one old file through the upgrade and compares it three ways: its schema with
// that of a new file, its rows with those from before, and its restored backup with the file as it
// was.
TEST_F(UpgradeTest, EachVersionInTheFieldReachesTheSchemaOfANewFileKeepingEveryRow)
{
    // The first member is either the name of a script or a single digit for laterFile. The second
    // is only the beginning of the version text, because for unrecorded files more words follow
    // it; it also has to appear in what the upgrade prints.
    const std::pair<QString, const char *> versions[] = {
        {Version1, "version 1 (the first release; recognised by its tables"},
        {Version2, "version 2 (with the week and hour checks of the orders; recognised by its "
                   "tables"},
        {QStringLiteral("3"), "version 3"},
        {QStringLiteral("4"), "version 4"},
        {QStringLiteral("5"), "version 5"},
        {QStringLiteral("7"), "version 7"},
        {QStringLiteral("8"), "version 8"},
    };
    for (const auto &[fixture, found] : versions) {
        SCOPED_TRACE(found);
        // A name of one character is read as a version number, so "7" gives 7 and a script name
        // gives 0. A version of two digits would be taken for a script.
        const int later = fixture.size() == 1 ? fixture.toInt() : 0;
        const QString file = later ? laterFile(later) : oldFile(fixture);
        EXPECT_TRUE(VersionOf(file).startsWith(QLatin1String(found)))
            << VersionOf(file).toStdString();
        // Two texts are kept. The full dump is compared with the restored backup, and `rows` with
        // the upgraded file. An unrecorded file has no version table to leave out, so there the
        // full dump serves for both.
        const QString dump = TableDump(file);
        // The rows of the tables every version has.
        const QString rows = later ? rowsWithoutVersions(file) : dump;
        // This has to be read before the upgrade, as it is what the backup is held against later.
        const QString oldSchema = Metadata(file);

        const testprog::Run run = ovractl({QStringLiteral("upgrade-database")}, file);
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("was upgraded from ") + QLatin1String(found)))
            << run.out.toStdString();
        EXPECT_TRUE(
            run.out.contains(QStringLiteral("to version %1").arg(schema::CurrentVersion())));

        // Compared as std::string, because googletest then prints a readable difference of the
        // lines instead of the characters of a QString.
        EXPECT_EQ(Metadata(file).toStdString(), newMetadata().toStdString());
        EXPECT_EQ(rowsWithoutVersions(file).toStdString(), rows.toStdString());
        EXPECT_EQ(VersionOf(file), QStringLiteral("version %1").arg(schema::CurrentVersion()));

        // The backup holds the file as it was.
        ASSERT_TRUE(QFileInfo::exists(backupName())) << run.out.toStdString();
        const QString restored = path(QStringLiteral("restored.fdb"));
        // The backup is restored under another name, so the upgraded file stays as it is for the
        // second run below.
        const testprog::Run r = ovractl({QStringLiteral("restore"), backupName(), restored}, file);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(Metadata(restored).toStdString(), oldSchema.toStdString());
        EXPECT_EQ(TableDump(restored), dump);

        // A second run finds nothing to do and writes no second backup.
        const testprog::Run again = ovractl({QStringLiteral("upgrade-database")}, file);
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_TRUE(again.out.contains(QStringLiteral("already"))) << again.out.toStdString();
        EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.fbk")}).size(), 1);

        // The office* pattern also catches the backup, whose name starts with office-. A backup
        // left behind would make the next round count two.
        for (const QString &f :
             QDir(m_dir.path()).entryList({QStringLiteral("office*"), QStringLiteral("restored*")}))
            QFile::remove(path(f));
    }
}

// The selection boxes' comma lists, rewritten by an upgrade step, give the
// text the shipped procedures gave, to the byte: quoting, empty lists and
// items, order, lists longer than one of the old chunks.
TEST_F(UpgradeTest, CommaListsAreTheSameTextAfterTheUpgrade)
{
    // The place markers are filled one after another with the SQL text last, so nothing inside a
    // text can be taken for a marker.
    const QString user =
        QStringLiteral("INSERT INTO T_USERS (SCHEME, YR, USERID) VALUES (%1, %2, %3)");
    const QString lookup =
        QStringLiteral("INSERT INTO T_LOOKUP (GRP, ID, DESCR) VALUES ('TESTL', %1, %2)");
    const QString lookupStr =
        QStringLiteral("INSERT INTO T_LOOKUPSTR (GRP, IDSTR, DESCR) VALUES ('TESTS', '%1', %2)");
    // Texts as SQL: control characters through ASCII_CHAR.
    const char *const texts[] = {
        "'B1'",
        "'A12'",
        "'C 3'",
        "'Q\"X'",
        "'a,b'",
        "'Ünïcødé'",
        "'é,\"x\"'",
        "' '",
        "'tab' || ASCII_CHAR(9)",
        "'nul' || ASCII_CHAR(0) || 'x'",
        "'us' || ASCII_CHAR(31)",
        "'del' || ASCII_CHAR(127)",
        "'nb\u00a0'",
        "'!bang'",
        "'end '",
        "'zz'",
    };
    // Every text goes into three tables, one for each kind of list. The lookup IDs run backwards,
    // 99 for the first text down to 84 for the sixteenth, so a list sorted by ID differs from one
    // in order of insertion.
    QStringList fill;
    int n = 0;
    for (const char *t : texts) {
        ++n;
        fill << user.arg(1).arg(40).arg(QString::fromUtf8(t))
             << lookup.arg(100 - n).arg(QString::fromUtf8(t))
             << lookupStr.arg(n).arg(QString::fromUtf8(t));
    }
    // These rows are the edges: NULL, empty and blank items, a text that occurs twice (ID 84 and
    // ID 203), a year with one user and a second scheme whose users must not mix with the first's.
    // Year 42 gets no rows, so the calls for it give empty lists. For year 43 the series 0 to 59
    // is crossed with itself to give 1 to 3600, cut at 3000, which stays far below Firebird's
    // limit on recursion depth. User 7 becomes 'U 7' and user 8 'U00008', over 20,000 characters
    // in all.
    fill << lookup.arg(200).arg(QLatin1String("NULL")) << lookup.arg(201).arg(QLatin1String("''"))
         << lookup.arg(202).arg(QLatin1String("'   '"))
         << lookup.arg(203).arg(QLatin1String("'zz'")) // the same text: ID decides
         << lookupStr.arg(QLatin1String("X0")).arg(QLatin1String("NULL"))
         << lookupStr.arg(QLatin1String("X1")).arg(QLatin1String("''"))
         << user.arg(1).arg(41).arg(QLatin1String("'OTHER'"))
         << QStringLiteral("INSERT INTO T_SCHEME (SCHEME, NAME) VALUES (2, 'Other')")
         << user.arg(2).arg(40).arg(QLatin1String("'X9'"))
         // 3,000 users, every seventh with a blank: the old list's chunks of 4,000.
         << QStringLiteral(
                "INSERT INTO T_USERS (SCHEME, YR, USERID)"
                " WITH RECURSIVE A (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL"
                " SELECT N + 1 FROM A WHERE N < 59),"
                " U (N) AS (SELECT A1.N * 60 + A2.N + 1 FROM A A1 CROSS JOIN A A2)"
                " SELECT 1, 43, IIF(MOD(N, 7) = 0, 'U ' || N, 'U' || LPAD(N, 5, '0')) FROM U"
                " WHERE N <= 3000");
    const QString file = oldFile(Version2, fill);

    // The second call, at index 1, is the one whose bytes are written out below, so new calls go
    // after it. The groups and years without rows are there for the empty lists.
    const char *const calls[] = {
        "GET_USERS (1, 40, 0)",
        "GET_USERS (1, 40, 1)",
        "GET_USERS (1, 40, NULL)",
        "GET_USERS (1, 41, 1)",
        "GET_USERS (1, 42, 0)",
        "GET_USERS (1, 42, 1)",
        "GET_USERS (1, 43, 1)",
        "GET_USERS (2, 40, 0)",
        "GETLOOKUPITEMS ('TESTL', 0, 'ID')",
        "GETLOOKUPITEMS ('TESTL', 1, ' descr ')",
        "GETLOOKUPITEMS ('TESTL', 0, 'DESCR')",
        "GETLOOKUPITEMS ('TESTL', 1, NULL)",
        "GETLOOKUPITEMS ('MONTHS', 1, 'ID')",
        "GETLOOKUPITEMS ('NOSUCH', 0, 'ID')",
        "GETLOOKUPITEMS ('NOSUCH', 1, 'DESCR')",
        "GETLOOKUPSTRITEMS ('TESTS', 0)",
        "GETLOOKUPSTRITEMS ('TESTS', 1)",
        "GETLOOKUPSTRITEMS ('ORDERTYPES', 1)",
        "GETLOOKUPSTRITEMS ('NOSUCH', 0)",
        "GETLOOKUPSTRITEMS ('NOSUCH', 1)",
    };
    // Each list's bytes, and each item alone through COMMA_ITEM.
    const auto lists = [&] {
        // Results come in a fixed order, first the calls and then the single items, so that two
        // runs can be compared by index. The connection is opened and closed inside, which leaves
        // no attachment of this process on the file when ovractl upgrades it.
        std::vector<QByteArray> out;
        fbsql::Database db;
        db.setParams(testdb::Params());
        db.open(file);
        fbsql::Transaction tr(db);
        tr.start();
        for (const char *call : calls) {
            fbsql::Query q(db, tr);
            q.add(QStringLiteral("EXECUTE PROCEDURE ") + QLatin1String(call));
            q.execute();
            out.push_back(q.value(0, 0).asString().toUtf8());
        }
        // Single items are read too, so that when a list differs it is clear whether the quoting
        // of an item or the joining is at fault.
        fbsql::Query items(db, tr);
        items.add(QStringLiteral("SELECT COMMA_ITEM (DESCR) FROM T_LOOKUP WHERE GRP = 'TESTL'"
                                 " ORDER BY ID"));
        items.open();
        for (int r = 0; r < items.rowCount(); ++r)
            out.push_back(items.value(r, 0).asString().toUtf8());
        tr.commit();
        db.close();
        return out;
    };
    const std::vector<QByteArray> before = lists();
    // The fixture reaches the quoting: a blank, a control character, NUL,
    // a comma, a quote, an item of blanks and empty ones.
    static const char all[] =
        "*ALL*,\" \",!bang,A12,B1,\"C 3\",\"Q\"\"X\",\"a,b\",del\x7f,\"end \",nb\u00a0,"
        "\"nul\0x\",\"tab\t\",\"us\x1f\",zz,\u00dcn\u00efc\u00f8d\u00e9,\"\u00e9,\"\"x\"\"\"";
    // The length is given by hand because the text holds a NUL, at which a plain C string would
    // end; the 1 taken off is the closing terminator. In the expected text Q"X becomes "Q""X", and
    // items with a blank, a comma or a tab are quoted, while DEL and the no-break space are not.
    // Comparing before and after alone would pass even if both were wrong.
    EXPECT_EQ(before[1], QByteArray(all, sizeof all - 1));

    const testprog::Run run = ovractl({QStringLiteral("upgrade-database")}, file);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    ASSERT_EQ(VersionOf(file), QStringLiteral("version %1").arg(schema::CurrentVersion()));
    const std::vector<QByteArray> after = lists();
    // The sizes have to agree first, since the loop reads both lists by the same index.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Results past the end of `calls` come from the query on single items and have no call
        // text to show.
        SCOPED_TRACE(i < std::size(calls) ? calls[i] : "COMMA_ITEM");
        EXPECT_EQ(after[i], before[i]);
    }
}

// The upgrade has to look at all the rows before it changes anything: one run names each refused
// value, and the file stays untouched without even a backup.
TEST_F(UpgradeTest, RowsThatANewRuleRefusesAreListedAndNothingIsChanged)
{
    const QString insertOrder = QStringLiteral(
        "INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, SOD1H, MADH) "
        "VALUES (1, 33, '%1', %2, 'O', 'K', %3, %4)");
    // Eight rows break a rule, but order H99 breaks two, its first and third half-days, so nine
    // are reported. The order of user T07 with 07:30 is valid and must not be listed. The year is
    // stored as 33 and printed as 2026/2027.
    const QString file = oldFile(
        Version1,
        {insertOrder.arg(QLatin1String("W60")).arg(60).arg(1).arg(1),
         insertOrder.arg(QLatin1String("W0")).arg(0).arg(1).arg(1),
         insertOrder.arg(QLatin1String("H99")).arg(14).arg(99).arg(-5),
         QStringLiteral("INSERT INTO T_QH (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, Q, H) "
                        "VALUES (1, 33, 'Q1', 7, 'O', 'K', 80, 200)"),
         QStringLiteral("INSERT INTO T_WEEKS (SKEMA, JAAR, PERIODE) VALUES (1, 33, 54)"),
         QStringLiteral("INSERT INTO T_WEEKS (SKEMA, JAAR, PERIODE) VALUES (1, 33, -3)"),
         QStringLiteral("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, "
                        "OPENTIME) VALUES (1, 33, 'T25', 5, 'O', 'K', '25:00')"),
         QStringLiteral("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, "
                        "OPENTIME) VALUES (1, 33, 'T07', 5, 'O', 'K', '07:30')"),
         QStringLiteral("UPDATE T_SCHEME SET OPENTIME = '8am' WHERE SCHEME = 1")});
    const QString schemaBefore = Metadata(file);
    const QString rowsBefore = TableDump(file);

    const testprog::Run run = ovractl({QStringLiteral("upgrade-database")}, file);
    // Exit code 2 means that rows or the file need attention; a step that fails midway gives 1, as
    // the next test expects.
    EXPECT_EQ(run.exitCode, 2) << run.out.toStdString() << run.err.toStdString();
    const char *const listed[] = {
        "holds 9 row(s) that the new schema refuses; nothing was changed",
        "T_ORDERS scheme 1, year 2026/2027, user T25, week 5, order type O, water type K: "
        "the open time is '25:00'; it must be empty or hh:mm, from 00:00 to 23:59",
        "T_SCHEME scheme 1: the open time is '8am'; it must be empty or hh:mm, from 00:00 to "
        "23:59",
        "T_ORDERS scheme 1, year 2026/2027, user H99, week 14, order type O, water type K: "
        "the number of hours of half-day 1 is 99; it must be from 0 to 12",
        "user H99, week 14, order type O, water type K: the number of hours of half-day 3 is -5; "
        "it must be from 0 to 12",
        "user W0, week 0, order type O, water type K: the week is 0; it must be from 1 to 53",
        "user W60, week 60, order type O, water type K: the week is 60; it must be from 1 to 53",
        "T_QH scheme 1, year 2026/2027, user Q1, week 7, order type O, water type K: the number "
        "of hours of the week is 200; it must be from 0 to 168",
        "T_WEEKS scheme 1, year 2026/2027, week 54: the week is 54; it must be from 1 to 53",
        "T_WEEKS scheme 1, year 2026/2027, week -3: the week is -3; it must be from 1 to 53",
    };
    for (const char *line : listed)
        EXPECT_TRUE(run.err.contains(QLatin1String(line))) << line << "\n" << run.err.toStdString();

    EXPECT_EQ(Metadata(file), schemaBefore);
    EXPECT_EQ(TableDump(file), rowsBefore);
    EXPECT_FALSE(QFileInfo::exists(backupName()));

    // The check lists the same rows.
    const testprog::Run check = ovractl({QStringLiteral("check-database")}, file);
    EXPECT_EQ(check.exitCode, 2);
    // Entry 8 is the T_WEEKS row with week 54, taken as a sample of the list. An entry added above
    // it in `listed` would move the index.
    EXPECT_TRUE(check.err.contains(QLatin1String(listed[8]))) << check.err.toStdString();
    EXPECT_FALSE(run.err.contains(QLatin1String("T07"))) << run.err.toStdString();
}

// Each case plants an object whose name a step wants to use itself, which makes that step fail in
// the middle of an upgrade. The steps before it have to stay, and the failed one has to leave no
// trace.
TEST_F(UpgradeTest, AStepThatFailsLeavesTheFileAtTheLastCompleteVersion)
{
    struct Case {
        const char *name;
        QString obstacle; // what an office's own change left in the way of a step
        int failingStep;
        QString versionAfter;
        QString undo; // the office taking its change back
    };
    // The expected versions no longer say "recognised by its tables": even when step 2 fails, the
    // run has by then recorded version 1 in the file.
    const Case cases[] = {
        {"the first statement of step 2 kept",
         QStringLiteral("CREATE INDEX IX_T_QH_YRDESCR ON T_QH (YR)"), 2,
         QStringLiteral("version 1 (the first release)"),
         QStringLiteral("DROP INDEX IX_T_QH_YRDESCR")},
        {"step 2 whole, step 3 refused",
         QStringLiteral(
             "ALTER TABLE T_WEEKS ADD CONSTRAINT CK_T_WEEKS_PERIODE CHECK (PERIODE > 0)"),
         3, QStringLiteral("version 2 (with the week and hour checks of the orders)"),
         QStringLiteral("ALTER TABLE T_WEEKS DROP CONSTRAINT CK_T_WEEKS_PERIODE")},
        {"steps 2 and 3 whole, the week index of step 4 refused",
         QStringLiteral("CREATE INDEX IX_T_ORDERS_WEEK ON T_ORDERS (WEEKNO)"), 4,
         QStringLiteral("version 3"), QStringLiteral("DROP INDEX IX_T_ORDERS_WEEK")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = oldFile(Version1, {c.obstacle});
        const testprog::Run run = ovractl({QStringLiteral("upgrade-database")}, file);
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        // The version kept is the one before the failing step: with step 4 refused, the message
        // says version 3.
        EXPECT_TRUE(run.err.contains(QStringLiteral("The step to version %1 failed, so %2 stays at "
                                                    "version %3")
                                         .arg(c.failingStep)
                                         .arg(file)
                                         .arg(c.failingStep - 1)))
            << run.err.toStdString();
        EXPECT_EQ(VersionOf(file), c.versionAfter);
        // Nothing of the failed step stays: its first change is not there.
        const bool step2Whole = Metadata(file).contains(QLatin1String("CK_T_ORDERS_WEEKNO"));
        // The week constraint on T_ORDERS comes with step 2, so it is missing in the first case
        // and present in the other two.
        EXPECT_EQ(step2Whole, c.failingStep > 2);
        // This index belongs to step 4, which completes in none of the cases. In the third it
        // shows that a step's other changes do not stay either.
        EXPECT_FALSE(Metadata(file).contains(QLatin1String("IX_T_QH_WEEK")));

        // Once the office has taken its change back, the upgrade goes on from there.
        testschema::Run(file, {c.undo});
        const testprog::Run again = ovractl({QStringLiteral("upgrade-database")}, file);
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(Metadata(file).toStdString(), newMetadata().toStdString());
        // The obstacle and the backup belong to this case only, so the next one starts from a new
        // file.
        for (const QString &f : QDir(m_dir.path()).entryList({QStringLiteral("office*")}))
            QFile::remove(path(f));
    }
}

TEST_F(UpgradeTest, TheProgramsRefuseAFileOfAnotherVersionAndWriteNothingToIt)
{
    // Only the version row makes this file newer; its tables are today's. The refusal therefore
    // has to come from the recorded number and not from some missing table.
    const QString newer = path(QStringLiteral("newer.fdb"));
    ASSERT_EQ(ovractl({QStringLiteral("create-database"), newer, QStringLiteral("--demo")}, newer)
                  .exitCode,
              0);
    testschema::Run(newer, {QStringLiteral("INSERT INTO T_SCHEMA_VERSION (VERSION, APPLIED, NOTE) "
                                           "VALUES (99, CURRENT_TIMESTAMP, 'a later program')")});
    const QString older = oldFile(Version1);

    struct Case {
        QString file;
        QStringList args;
        QString error;
    };
    const QString csv = path(QStringLiteral("users.csv"));
    const QString newerWords =
        QStringLiteral("holds version 99 of the schema, newer than version %1")
            .arg(schema::CurrentVersion());
    const QString olderWords =
        QStringLiteral("holds version 1 (the first release; recognised by its tables, no version "
                       "recorded) of the schema; this program needs version %1. Upgrade it with "
                       "'ovractl upgrade-database'")
            .arg(schema::CurrentVersion());
    // The cases cover an export, a calculation and, for the newer file, an upgrade, which must not
    // take a file down. The older file is not tried with upgrade-database, because there the
    // upgrade is the remedy the message names.
    const Case cases[] = {
        {newer,
         {QStringLiteral("export"), QStringLiteral("users"), QStringLiteral("--csv"), csv},
         newerWords},
        {newer, {QStringLiteral("upgrade-database")}, newerWords},
        {newer, {QStringLiteral("demand"), QStringLiteral("5")}, newerWords},
        {older,
         {QStringLiteral("export"), QStringLiteral("users"), QStringLiteral("--csv"), csv},
         olderWords},
        {older, {QStringLiteral("demand"), QStringLiteral("5")}, olderWords},
    };
    // Both dumps are taken before the loop and compared after it, so a write by any of the
    // commands would show.
    const QString newerRows = TableDump(newer);
    const QString olderRows = TableDump(older);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const testprog::Run run = ovractl(c.args, c.file);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
        // After trimming, no line break may be left: the user gets one sentence and not a trail of
        // database errors.
        EXPECT_EQ(run.err.trimmed().count(u'\n'), 0) << "one line: " << run.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(csv));
    EXPECT_EQ(TableDump(newer), newerRows);
    EXPECT_EQ(TableDump(older), olderRows);
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.fbk")}).isEmpty());
}

namespace {

// Scribbles over the record index of the first data page of a table, as a
// failing disk would.
bool breakFirstDataPage(const QString &file, int relationId)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = f.readAll();
    // The scan steps through the file by this size, so it must equal the page size ovractl creates
    // databases with; otherwise the headers are read at the wrong places.
    const int pageSize = 8192;
    for (qsizetype page = 0; (page + 1) * pageSize <= data.size(); ++page) {
        char *p = data.data() + page * pageSize;
        // The relation number lies in bytes 20 and 21 with the low byte first: 0x2C and 0x01 give
        // 300. The cast to uchar matters where char is signed, as a byte above 127 would otherwise
        // spoil the sum.
        const int relation = uchar(p[20]) | (uchar(p[21]) << 8);
        if (p[0] != 5 || relation != relationId) // 5: a data page
            continue;
        // The index starts at byte 24 with four bytes an entry, so 96 bytes overwrite 24 entries.
        // The page header before it stays intact, and the page is still recognised as one of the
        // table's.
        for (int i = 24; i < 120; ++i)
            p[i] = char(0xff);
        // Only the changed page is written back; the rest of the file keeps its bytes.
        f.seek(page * pageSize);
        return f.write(p, pageSize) == pageSize;
    }
    return false;
}

} // namespace

TEST_F(UpgradeTest, TheCheckFindsDamagedPagesOldSchemasAndRowsBreakingARule)
{
    const QString clean = path(QStringLiteral("clean.fdb"));
    ASSERT_EQ(ovractl({QStringLiteral("create-database"), clean, QStringLiteral("--demo")}, clean)
                  .exitCode,
              0);
    // The undamaged file has to pass first, or the failures below would prove nothing about the
    // damage.
    const testprog::Run ok = ovractl({QStringLiteral("check-database")}, clean);
    EXPECT_EQ(ok.exitCode, 0) << ok.out.toStdString() << ok.err.toStdString();
    EXPECT_TRUE(
        ok.out.contains(QStringLiteral("Validation of every page, record and index: no errors")))
        << ok.out.toStdString();
    EXPECT_TRUE(
        ok.out.contains(QStringLiteral("Schema: version %1").arg(schema::CurrentVersion())));
    EXPECT_TRUE(ok.out.contains(QStringLiteral("All is well with ") + clean));

    // A week stored past its rule while the rule was dropped (isql-fb can).
    const QString ruleBroken = path(QStringLiteral("rule.fdb"));
    ASSERT_TRUE(QFile::copy(clean, ruleBroken));
    // Firebird does not test existing rows when a CHECK constraint is added, so the row with week
    // 54 survives the rule's return. The schema ends up correct, and only a check of the rows
    // themselves can find the fault.
    testschema::Run(ruleBroken,
                    {QStringLiteral("ALTER TABLE T_WEEKS DROP CONSTRAINT CK_T_WEEKS_PERIODE")});
    testschema::Run(
        ruleBroken,
        {QStringLiteral("INSERT INTO T_WEEKS (SKEMA, JAAR, PERIODE) VALUES (1, 33, 54)")});
    testschema::Run(ruleBroken,
                    {QStringLiteral("ALTER TABLE T_WEEKS ADD CONSTRAINT CK_T_WEEKS_PERIODE "
                                    "CHECK (PERIODE BETWEEN 1 AND 53)")});

    // The damaged copy is never opened in this process: an engine that has
    // had it open may write its cached pages over the damage.
    const int users = [&] {
        fbsql::Database db;
        db.setParams(testdb::Params());
        db.open(clean);
        fbsql::Transaction tr(db);
        tr.start();
        fbsql::Query q(db, tr);
        q.add(QStringLiteral(
            "SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T_USERS'"));
        q.open();
        const int id = q.value(0, 0).asInt();
        q.close();
        tr.commit();
        db.close();
        return id;
    }();
    const QString damaged = path(QStringLiteral("damaged.fdb"));
    ASSERT_TRUE(QFile::copy(clean, damaged));
    // QFile::copy takes over the permissions of the source, and the next step has to open the copy
    // for writing.
    QFile::setPermissions(damaged, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(breakFirstDataPage(damaged, users));

    struct Case {
        const char *name;
        QString file;
        QString problem;
    };
    // Each file has one kind of problem, so each case shows that its own part of the check reports
    // it.
    const Case cases[] = {
        {"a row breaking a rule", ruleBroken,
         QStringLiteral("Row breaking a rule: T_WEEKS scheme 1, year 2026/2027, week 54: the week "
                        "is 54; it must be from 1 to 53")},
        // The engine's counts depend on how it meets the damage; its summary does not.
        {"a damaged page", damaged, QStringLiteral("Validation: Summary of validation errors")},
        {"an old schema", oldFile(Version2),
         QStringLiteral("This program needs version %1: run "
                        "'ovractl upgrade-database'")
             .arg(schema::CurrentVersion())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const testprog::Run run = ovractl({QStringLiteral("check-database")}, c.file);
        // The three kinds of problem share exit code 2. The findings go to the error output, and
        // the closing words of a good result must not appear beside them.
        EXPECT_EQ(run.exitCode, 2) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.problem)) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains(QStringLiteral("All is well")));
    }
}
