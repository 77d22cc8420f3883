/*
 * Builds the text of procedures and triggers that must name the columns of a whole row, taking
 * those columns from the system tables of the connected database. They recompute a user's used
 * volumes, copy users to another year, copy a week's orders and write history. columnsOf reads a
 * table's columns and key, the builders splice them into statements, and WriteRowProcedures runs
 * the list in the caller's transaction. The column lists are fixed in the generated text, so a
 * change of a table's columns calls for generating again. UPDATE_WATER_USED and the history
 * trigger of T_USERS work together through the context variable OVRA_ROW_RESTORED.
 */
#include "db/row_procedures.h"

#include <QRegularExpression>

#include <array>
#include <map>
#include <stdexcept>

namespace ovra {

namespace schema {

namespace {

// The history of a table: each insert, update and delete becomes an entry
// through HISTORY_ADD (see step5.sql for the entry's form).
struct HistoryOf {
    const char *table;
    // Columns whose changes are no change of their own.
    QStringList quiet;
    // The entry's SCHEME, YR, USERID, WEEKNO, ORDERTYPE and WATERTYPE: the
    // table's column for each, or nullptr.
    std::array<const char *, 6> entry;
    // A row that UPDATE_WATER_USED stores afresh, unchanged, is no change.
    bool restoredRowsQuiet;
    // A table a later step adds: the steps before it write no history for it.
    bool laterTable = false;
};

// The name is compared as it is stored in the system table, so it must be given in upper case.
// COUNT gives one row even when nothing matches, so N can be read without testing for the end.
bool tableExists(fbsql::Database &db, fbsql::Transaction &tr, const QString &table)
{
    fbsql::Query q(db, tr);
    q.add(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T"));
    q.setText(QStringLiteral("T"), table);
    q.open();
    return q.field(QLatin1String("N")).asInt() > 0;
}

// A water user's used volumes, each the sum of the user's orders of one
// water type; UPDATE_WATER_USED keeps them.
struct Used {
    const char *column;
    const char *waterType;
    // Declared as a local variable of UPDATE_WATER_USED, so it must differ from that procedure's
    // parameters and from its R_ variables.
    const char *variable;
};
// One row here drives the sum, the SET item and the growth test in UPDATE_WATER_USED, the zero in
// COPY_USERS and the quiet column in the history of T_USERS. The column must exist in T_USERS.
const Used usedVolumes[] = {
    {"QUOTAUSED", "K", "QUSED"},
    {"EXTRAUSED", "E", "EUSED"},
    {"FLEXYUSED", "F", "FUSED"},
};

QStringList usedColumns()
{
    QStringList columns;
    for (const Used &u : usedVolumes)
        columns << QLatin1String(u.column);
    return columns;
}

// The context variable (of the transaction) that tells the history that
// UPDATE_WATER_USED is storing a row afresh.
const QString restoring = QStringLiteral("OVRA_ROW_RESTORED");

std::vector<HistoryOf> histories()
{
    // The six places of an entry are fixed, so T_WEEKS puts SKEMA, JAAR and PERIODE where the
    // orders have SCHEME, YR and WEEKNO. A column named in an entry must not be quiet as well:
    // historyStatements declares parameters only for the columns it keeps, and the entry refers to
    // those parameters.
    const std::array<const char *, 6> orderEntry = {"SCHEME", "YR",        "USERID",
                                                    "WEEKNO", "ORDERTYPE", "WATERTYPE"};
    return {
        {"T_ORDERS", {}, orderEntry, false},
        // The stamp follows the order.
        {"T_QH", {QStringLiteral("TIMEVAL")}, orderEntry, false},
        // What users have used follows their orders.
        {"T_USERS", usedColumns(), {"SCHEME", "YR", "USERID", nullptr, nullptr, nullptr}, true},
        {"T_SCHEME", {}, {"SCHEME", nullptr, nullptr, nullptr, nullptr, nullptr}, false},
        {"T_WEEKS", {}, {"SKEMA", "JAAR", nullptr, "PERIODE", nullptr, nullptr}, false},
        {"T_CANALS", {}, {"SCHEME", nullptr, nullptr, nullptr, nullptr, nullptr}, false, true},
    };
}

struct Columns {
    QStringList all; // in the table's order, computed ones left out
    QStringList key; // the primary key's
};

// Reads the columns by position and then the primary key by its index segments. Computed columns
// are left out because they cannot be written by an INSERT. A table without a primary key gives an
// empty key, not an error.
Columns columnsOf(fbsql::Database &db, fbsql::Transaction &tr, const QString &table)
{
    // Names go into statements: only plain ones are taken.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    Columns c;
    fbsql::Query q(db, tr);
    q.add(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) AS NAME FROM RDB$RELATION_FIELDS RF"));
    q.add(QStringLiteral("JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"));
    q.add(QStringLiteral("WHERE RF.RDB$RELATION_NAME = :T AND F.RDB$COMPUTED_BLR IS NULL"));
    q.add(QStringLiteral("ORDER BY RF.RDB$FIELD_POSITION"));
    q.setText(QStringLiteral("T"), table);
    q.open();
    for (; !q.eof(); q.next()) {
        const QString name = q.field(QLatin1String("NAME")).asString();
        // The names are spliced in unquoted. QUOTAUSED passes; a name with a lower-case letter, a
        // space or a dollar sign stops the generation with an error.
        if (!plain.match(name).hasMatch())
            throw std::runtime_error(QStringLiteral("column '%1' of %2 is not a plain name")
                                         .arg(name, table)
                                         .toStdString());
        c.all << name;
    }
    // An unknown table gives no rows rather than a database error, so it is caught here, before an
    // empty column list could end up in a statement.
    if (c.all.isEmpty())
        throw std::runtime_error(
            QStringLiteral("the table %1 is not in the database").arg(table).toStdString());
    fbsql::Query k(db, tr);
    k.add(QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME) AS NAME FROM RDB$RELATION_CONSTRAINTS C"));
    k.add(QStringLiteral("JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME"));
    k.add(
        QStringLiteral("WHERE C.RDB$RELATION_NAME = :T AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
    k.add(QStringLiteral("ORDER BY S.RDB$FIELD_POSITION"));
    k.setText(QStringLiteral("T"), table);
    k.open();
    // Key names are not checked for plainness: historyStatements only compares them with the
    // column names and never splices them in.
    for (; !k.eof(); k.next())
        c.key << k.field(QLatin1String("NAME")).asString();
    return c;
}

// Items joined by ", ", wrapped into lines that begin with `indent`.
QString wrapped(const QStringList &items, const QString &indent)
{
    QString out;
    QString line;
    for (int i = 0; i < items.size(); ++i) {
        const QString item = items[i] + (i + 1 < items.size() ? QStringLiteral(",") : QString());
        // The 1 is the space before the item. With an indent of 6 and a line of 80, an item of 9
        // makes 96 and stays, while one of 10 starts a new line. The test for an empty line lets
        // an item that is too long by itself stand alone, without a blank line before it.
        if (!line.isEmpty() && indent.size() + line.size() + 1 + item.size() > 96) {
            out += indent + line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + item;
    }
    // The last line has no line break, so that callers can put a closing bracket or semicolon
    // right behind it.
    return out + indent + line;
}

QStringList prefixed(const QStringList &columns, const QString &prefix)
{
    QStringList out;
    for (const QString &c : columns)
        out << prefix + c;
    return out;
}

// Every column of a row written by INSERT ... SELECT or VALUES: a column that
// `set` names gets its expression there (an empty one leaves it out), every
// other its value in the source row (`from` and the column's name).
struct RowCopy {
    // The two lists run in step: values[i] is the expression that fills columns[i].
    QStringList columns;
    QStringList values;
};

// With YR set to :TOYR and the source prefix "F.", the columns SCHEME, YR and USERID get the
// values F.SCHEME, :TOYR and F.USERID. A name in the set that is not among the columns has no
// effect.
RowCopy rowCopy(const QStringList &columns, const std::map<QString, QString> &set,
                const QString &from)
{
    RowCopy copy;
    for (const QString &c : columns) {
        const auto it = set.find(c);
        // Leaving out both the column and its value lets the insert fall back on the column's
        // default or a trigger. COPY_ORDERSQH does this with TIMEVAL.
        if (it != set.end() && it->second.isEmpty())
            continue;
        copy.columns << c;
        copy.values << (it != set.end() ? it->second : from + c);
    }
    return copy;
}

// IS DISTINCT FROM sees a change between NULL and a value, where a plain <> would give NULL and
// miss it. Each value is written behind an equals sign, so an empty string (a lone "=") can be
// told from NULL (nothing). A NOTE going from NULL to X adds NOTE, U, nothing, U, =X and R.
QString changeLine(const QString &column, const QString &indent)
{
    return QStringLiteral("%2IF (O_%1 IS DISTINCT FROM N_%1) THEN\n"
                          "%2  C = C || '%1' || U || COALESCE('=' || O_%1, '') || U || "
                          "COALESCE('=' || N_%1, '') || R;\n")
        .arg(column, indent);
}

// Gives the procedure, the trigger that calls it, and two grants, in that order because each names
// what came before. The trigger passes its values by position: the action, the OLD values, then
// the NEW ones. The O_ and N_ parameters must therefore be declared in the same order and from the
// same kept columns.
QStringList historyStatements(const HistoryOf &h, const Columns &cols)
{
    const QString table = QLatin1String(h.table);
    QStringList kept;
    for (const QString &c : cols.all)
        if (!h.quiet.contains(c))
            kept << c;

    QStringList params{QStringLiteral("ACT VARCHAR(1)")};
    for (const QString &prefix : {QStringLiteral("O_"), QStringLiteral("N_")})
        for (const QString &c : kept)
            params << QStringLiteral("%1%2 TYPE OF COLUMN %3.%2").arg(prefix, c, table);
    QString keyChanges;
    QString changes;
    for (const QString &c : kept) {
        // On an insert or a delete one side of the row is NULL, so each key column would show as
        // changed. Key columns are therefore compared only when ACT is 'U', inside a block of
        // their own, which explains the deeper indent.
        if (cols.key.contains(c))
            keyChanges += changeLine(c, QStringLiteral("    "));
        else
            changes += changeLine(c, QStringLiteral("  "));
    }
    QStringList entry;
    // The new value goes first: an order moved from week 10 to week 12 is entered under week 12. A
    // delete has no new values and falls back on the old ones.
    for (const char *column : h.entry)
        entry << (column ? QStringLiteral("COALESCE(:N_%1, :O_%1)").arg(QLatin1String(column))
                         : QStringLiteral("NULL"));
    entry << QStringLiteral(":C");

    QString procedure =
        QStringLiteral("CREATE OR ALTER PROCEDURE %1_HISTORY_ROW (\n  ").arg(table)
        + params.join(QStringLiteral(",\n  "))
        + QStringLiteral(")\n"
                         "AS\n"
                         "DECLARE C VARCHAR(2000) = '';\n"
                         "DECLARE U VARCHAR(1);\n"
                         "DECLARE R VARCHAR(1);\n"
                         "BEGIN\n"
                         "  -- Written from the columns of %1 (row_procedures.cpp).\n"
                         "  U = ASCII_CHAR(31);\n"
                         "  R = ASCII_CHAR(30);\n")
              .arg(table);
    if (!keyChanges.isEmpty())
        procedure += QStringLiteral("  IF (ACT = 'U') THEN\n  BEGIN\n") + keyChanges
                     + QStringLiteral("  END\n");
    // An update that touched only quiet columns, such as QUOTAUSED of T_USERS, leaves C empty and
    // writes no entry. An insert or a delete is entered even when C is empty.
    procedure += changes
                 + QStringLiteral("  IF (ACT = 'U' AND C = '') THEN\n"
                                  "    EXIT;\n"
                                  "  EXECUTE PROCEDURE HISTORY_ADD ('%1', :ACT,\n")
                       .arg(table)
                 + wrapped(entry, QStringLiteral("    ")) + QStringLiteral(");\nEND");

    // Only NULL is tested, so OVRA_IMPORT set to any value silences these triggers for the whole
    // session.
    QString condition = QStringLiteral("RDB$GET_CONTEXT('USER_SESSION', 'OVRA_IMPORT') IS NULL");
    if (h.restoredRowsQuiet)
        condition += QStringLiteral("\n      AND RDB$GET_CONTEXT('USER_TRANSACTION', '%1') IS NULL")
                         .arg(restoring);
    // An AFTER trigger sees the row as it was stored, including what BEFORE triggers made of it.
    const QString trigger =
        QStringLiteral("CREATE OR ALTER TRIGGER %1_HISTORY FOR %1\n"
                       "ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10\n"
                       "AS\n"
                       "BEGIN\n"
                       "  IF (%2) THEN\n"
                       "    EXECUTE PROCEDURE %1_HISTORY_ROW (IIF(INSERTING, 'I', IIF(UPDATING, "
                       "'U', 'D')),\n")
            .arg(table, condition)
        + wrapped(prefixed(kept, QStringLiteral("OLD.")) + prefixed(kept, QStringLiteral("NEW.")),
                  QStringLiteral("      "))
        + QStringLiteral(");\nEND");
    // A table's first history needs its grants; later ones find them there.
    return {procedure, trigger,
            QStringLiteral("GRANT EXECUTE ON PROCEDURE HISTORY_ADD TO PROCEDURE %1_HISTORY_ROW")
                .arg(table),
            QStringLiteral("GRANT EXECUTE ON PROCEDURE %1_HISTORY_ROW TO TRIGGER %1_HISTORY")
                .arg(table)};
}

// Builds UPDATE_WATER_USED, which sums the user's orders anew instead of adjusting the stored
// volumes, so running it twice gives the same result. When the UPDATE in place matches no row,
// either a volume grows from 0 or the user has no row. In the first case the deleted row is held
// in R_ variables and inserted again with the new sums; in the second the DELETE finds nothing and
// nothing is inserted.
QString waterUsed(const Columns &users)
{
    std::map<QString, QString> set{{QStringLiteral("SCHEME"), QStringLiteral(":SCHEME")},
                                   {QStringLiteral("YR"), QStringLiteral(":YR")}};
    for (const Used &u : usedVolumes)
        set[QLatin1String(u.column)] = QStringLiteral(":") + QLatin1String(u.variable);
    QStringList held; // the columns the deleted row hands to the insert
    // USERID is not in the set, so it is held too and goes back exactly as it was stored, not as
    // the caller passed it.
    for (const QString &c : users.all)
        if (set.find(c) == set.end())
            held << c;
    const RowCopy row = rowCopy(users.all, set, QStringLiteral(":R_"));

    QString declare;
    QStringList sums;
    QStringList sets;
    QStringList grows;
    QStringList into;
    for (const Used &u : usedVolumes) {
        const QString column = QLatin1String(u.column);
        const QString variable = QLatin1String(u.variable);
        declare += QStringLiteral("DECLARE %1 BIGINT;\n").arg(variable);
        // Orders of 100 and 50 for K and 30 for E give QUSED 150, EUSED 30 and FUSED 0. SUM over
        // no rows is NULL, and the outer COALESCE turns that into 0 for a user without orders.
        sums << QStringLiteral("COALESCE(SUM(IIF(O.WATERTYPE = '%1', O.TOTALQ, 0)), 0)")
                    .arg(QLatin1String(u.waterType));
        sets << QStringLiteral("U.%1 = :%2").arg(column, variable);
        // A stored NULL counts as 0. Going from 0 to 150 makes this true and keeps the UPDATE off
        // the row; 100 to 150, or 0 to 0, is done in place. The tests are joined by OR, so one
        // growing volume is enough.
        grows << QStringLiteral("(COALESCE(U.%1, 0) = 0 AND :%2 <> 0)").arg(column, variable);
        into << QStringLiteral(":") + variable;
    }
    for (const QString &c : held)
        declare += QStringLiteral("DECLARE R_%1 TYPE OF COLUMN T_USERS.%1;\n").arg(c);

    // The context variable is cleared on both ways out. Left set, it would keep later real changes
    // to T_USERS in the same transaction out of the history. The bare EXCEPTION in the WHEN block
    // raises the caught error again, so the caller still sees the failure. SET_RESULT only
    // receives what RDB$SET_CONTEXT returns.
    return QStringLiteral(
               "CREATE OR ALTER PROCEDURE UPDATE_WATER_USED (SCHEME SMALLINT, YR SMALLINT, "
               "USERID VARCHAR(10))\n"
               "AS\n")
           + declare
           + QStringLiteral(
                 "DECLARE SET_RESULT INTEGER;\n"
                 "BEGIN\n"
                 "  -- Written from the columns of T_USERS (row_procedures.cpp).\n"
                 "  SELECT %1\n"
                 "    FROM T_ORDERS O\n"
                 "   WHERE O.SCHEME = :SCHEME AND O.YR = :YR AND O.USERID = :USERID\n"
                 "    INTO %2;\n"
                 "\n"
                 "  -- In place, unless a used volume first grows from 0: that row no longer\n"
                 "  -- fits the room its page kept, and is stored afresh, whole.\n"
                 "  UPDATE T_USERS U\n"
                 "     SET %3\n"
                 "   WHERE U.SCHEME = :SCHEME AND U.YR = :YR AND U.USERID = :USERID\n"
                 "     AND NOT (%4);\n"
                 "  IF (ROW_COUNT > 0) THEN\n"
                 "    EXIT;\n"
                 "\n"
                 "  -- The same row again, its user id as stored: no change for the history.\n"
                 "  SET_RESULT = RDB$SET_CONTEXT('USER_TRANSACTION', '%5', '1');\n"
                 "  BEGIN\n"
                 "    DELETE FROM T_USERS U\n"
                 "     WHERE U.SCHEME = :SCHEME AND U.YR = :YR AND U.USERID = :USERID\n"
                 "    RETURNING\n")
                 .arg(sums.join(QStringLiteral(",\n         ")), into.join(QStringLiteral(", ")),
                      sets.join(QStringLiteral(", ")),
                      grows.join(QStringLiteral(" OR\n          ")), restoring)
           + wrapped(prefixed(held, QStringLiteral("U.")), QStringLiteral("      "))
           + QStringLiteral("\n    INTO\n")
           + wrapped(prefixed(held, QStringLiteral(":R_")), QStringLiteral("      "))
           + QStringLiteral(";\n    IF (ROW_COUNT > 0) THEN\n      INSERT INTO T_USERS (\n")
           + wrapped(row.columns, QStringLiteral("        "))
           + QStringLiteral(")\n      VALUES (\n") + wrapped(row.values, QStringLiteral("        "))
           + QStringLiteral(");\n"
                            "    SET_RESULT = RDB$SET_CONTEXT('USER_TRANSACTION', '%1', NULL);\n"
                            "    WHEN ANY DO\n"
                            "    BEGIN\n"
                            "      SET_RESULT = RDB$SET_CONTEXT('USER_TRANSACTION', '%1', NULL);\n"
                            "      EXCEPTION;\n"
                            "    END\n"
                            "  END\n"
                            "END")
                 .arg(restoring);
}

// Builds COPY_USERS, which passes over users who already have a row in TOYR, so a second run adds
// only those still lacking, and copying a year onto itself does nothing.
QString copyUsers(const Columns &users)
{
    std::map<QString, QString> set{{QStringLiteral("YR"), QStringLiteral(":TOYR")}};
    // The volumes of the old year do not carry over. Each copy starts at 0, and UPDATE_WATER_USED
    // then fills in what the user's orders in TOYR add up to.
    for (const QString &c : usedColumns())
        set[c] = QStringLiteral("0");
    const RowCopy row = rowCopy(users.all, set, QStringLiteral("F."));
    return QStringLiteral(
               "CREATE OR ALTER PROCEDURE COPY_USERS (SCHEME INTEGER, FROMYR INTEGER, TOYR "
               "INTEGER)\n"
               "AS\n"
               "DECLARE USERID VARCHAR(10);\n"
               "BEGIN\n"
               "  -- Written from the columns of T_USERS (row_procedures.cpp).\n"
               "  FOR SELECT F.USERID FROM T_USERS F\n"
               "       WHERE F.SCHEME = :SCHEME AND F.YR = :FROMYR\n"
               "         AND NOT EXISTS (SELECT 1 FROM T_USERS T\n"
               "                          WHERE T.SCHEME = F.SCHEME AND T.YR = :TOYR\n"
               "                            AND T.USERID = F.USERID)\n"
               "        INTO :USERID\n"
               "  DO BEGIN\n"
               "    INSERT INTO T_USERS (\n")
           + wrapped(row.columns, QStringLiteral("      ")) + QStringLiteral(")\n    SELECT\n")
           + wrapped(row.values, QStringLiteral("      "))
           + QStringLiteral(
               "\n"
               "      FROM T_USERS F\n"
               "     WHERE F.SCHEME = :SCHEME AND F.YR = :FROMYR AND F.USERID = :USERID;\n"
               "    EXECUTE PROCEDURE UPDATE_WATER_USED (:SCHEME, :TOYR, :USERID);\n"
               "  END\n"
               "END");
}

// COPY_ORDERS and COPY_ORDERSQH: a week's orders replace those of another.
QString copyWeek(const QString &name, const QString &table, const QString &alias,
                 const Columns &cols, std::map<QString, QString> set)
{
    // The map is taken by value, so this addition does not reach the caller's.
    set[QStringLiteral("WEEKNO")] = QStringLiteral(":TOWEEK");
    const RowCopy row = rowCopy(cols.all, set, alias + QLatin1Char('.'));
    // The test for equal weeks must come before the DELETE, which would otherwise remove the very
    // rows the INSERT is to read. When FROMWEEK has no orders, TOWEEK still loses its own and ends
    // up empty.
    return QStringLiteral(
               "CREATE OR ALTER PROCEDURE %1 (SCHEME INTEGER, YR INTEGER, FROMWEEK INTEGER, "
               "TOWEEK INTEGER)\n"
               "AS\n"
               "BEGIN\n"
               "  -- Written from the columns of %2 (row_procedures.cpp).\n"
               "  IF (FROMWEEK IS NULL OR TOWEEK IS NULL OR FROMWEEK = TOWEEK) THEN\n"
               "    EXIT;\n"
               "\n"
               "  DELETE FROM %2 %3\n"
               "   WHERE %3.SCHEME = :SCHEME AND %3.YR = :YR AND %3.WEEKNO = :TOWEEK;\n"
               "\n"
               "  INSERT INTO %2 (\n")
               .arg(name, table, alias)
           + wrapped(row.columns, QStringLiteral("    ")) + QStringLiteral(")\n  SELECT\n")
           + wrapped(row.values, QStringLiteral("    "))
           + QStringLiteral("\n"
                            "    FROM %1 %2\n"
                            "   WHERE %2.SCHEME = :SCHEME AND %2.YR = :YR AND %2.WEEKNO = "
                            ":FROMWEEK;\n"
                            "END")
                 .arg(table, alias);
}

} // namespace

QStringList RowProcedureStatements(fbsql::Database &db, fbsql::Transaction &tr)
{
    const Columns users = columnsOf(db, tr, QStringLiteral("T_USERS"));
    // COPY_USERS calls UPDATE_WATER_USED, so it comes first.
    QStringList out{waterUsed(users), copyUsers(users)};
    out << copyWeek(QStringLiteral("COPY_ORDERS"), QStringLiteral("T_ORDERS"), QStringLiteral("O"),
                    columnsOf(db, tr, QStringLiteral("T_ORDERS")), {});
    // The copies get a fresh stamp.
    out << copyWeek(QStringLiteral("COPY_ORDERSQH"), QStringLiteral("T_QH"), QStringLiteral("Q"),
                    columnsOf(db, tr, QStringLiteral("T_QH")),
                    {{QStringLiteral("TIMEVAL"), QString()}});
    // A later table that does not exist yet, here T_CANALS, is skipped. Any other missing table
    // makes columnsOf throw, and no list is returned.
    for (const HistoryOf &h : histories())
        if (!h.laterTable || tableExists(db, tr, QLatin1String(h.table)))
            out << historyStatements(h, columnsOf(db, tr, QLatin1String(h.table)));
    return out;
}

// The whole list is built before its first statement runs, so an error from columnsOf comes before
// any procedure is replaced. HISTORY_ADD has to exist beforehand: the history procedures call it
// and the grants name it, but it is not created here.
void WriteRowProcedures(fbsql::Database &db, fbsql::Transaction &tr)
{
    for (const QString &statement : RowProcedureStatements(db, tr))
        db.runStatement(statement, tr);
}

} // namespace schema

} // namespace ovra
