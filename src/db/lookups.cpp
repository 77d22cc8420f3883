/*
 * Keeps the lookup rows: short ids with their descriptions, sorted into named groups, with numeric
 * ids in T_LOOKUP and text ids in T_LOOKUPSTR. The standard rows are constants in this code,
 * turned into statements by InitStatements and run by Init, which ends with a commit. Row edits
 * use a new query each and leave the commit to the caller. The lookups by id or description go
 * through stored procedures, whose inputs and output are passed by name.
 */
#include "db/lookups.h"

#include "db/_dm.h"

namespace ovra {

using fbsql::Value;

namespace {

// The group is a bare pointer, so it must point to text that outlives the row, as the literals
// below do. The description is a QString because the folder names are put together at run time.
struct NumRow {
    const char *grp;
    int id;
    QString descr;
};

struct StrRow {
    const char *grp;
    const char *id;
    const char *descr;
};

// Gives 51 rows: 2 start days, 12 months, 25 folders and 12 short months. With the 17 string rows
// they make up the 68 statements, so a row added to either set changes that count.
std::vector<NumRow> numericRows()
{
    std::vector<NumRow> rows{{"STARTDAY", 0, QStringLiteral("Sunday")},
                             {"STARTDAY", 1, QStringLiteral("Monday")}};
    const char *months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    // The arrays count from 0 and the stored ids from 1, so January is 1 and December is 12.
    for (int m = 0; m < 12; ++m)
        rows.push_back({"MONTHS", m + 1, QLatin1String(months[m])});
    // Folder 0 is the demo scheme; 1 to 24 are the folders of the schemes served.
    rows.push_back({"FTPPATH", 0, QStringLiteral("demo")});
    // The number is padded to two digits: folder 7 becomes "scheme07" and folder 24 "scheme24".
    for (int f = 1; f <= 24; ++f)
        rows.push_back({"FTPPATH", f, QStringLiteral("scheme%1").arg(f, 2, 10, QLatin1Char('0'))});
    const char *shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m)
        rows.push_back({"SHORTMONTHS", m + 1, QLatin1String(shortMonths[m])});
    return rows;
}

// In the SCHEME group the description column holds the value of a setting, kept as text even for
// numbers. Init writes these rows with UPDATE OR INSERT, so a stored setting such as DEFYEAR goes
// back to the value given here when Init runs again.
const StrRow stringRows[] = {
    {"WATERTYPES", "K", "Quota"},
    {"WATERTYPES", "E", "Extra"},
    {"WATERTYPES", "F", "Flexy"},
    {"ORDERTYPES", "O", "Original"},
    {"ORDERTYPES", "A", "Additional"},
    {"ORDERTYPES", "K", "Cancel"},
    {"ORDERFORM", "S", "Standard"},
    {"ORDERFORM", "N", "Non standard"},
    {"ORDERFORM", "U", "Q&T (m3/s)"},
    {"ORDERFORM", "H", "Q&T (m3/hour)"},
    {"YESNO", "Y", "Yes"},
    {"YESNO", "N", "No"},
    {"SCHEME", "DEFSCHEME", "0"},
    {"SCHEME", "DEFSCHEME_NAME", ""},
    {"SCHEME", "DEFYEAR", "0"},
    {"SCHEME", "POSTDATE_TIME", "Before 09:00"},
    {"SCHEME", "POSTDATE_OFFSET", "5"},
};

} // namespace

LookupsTable::LookupsTable(Tdm &dm) : m_dm(dm) {}

// The texts are placed between the quotes as they stand, so a standard row must not contain an
// apostrophe. Numeric rows come first, then string rows.
QStringList LookupsTable::InitStatements()
{
    QStringList out;
    for (const NumRow &r : numericRows())
        out << QStringLiteral("UPDATE OR INSERT INTO T_LOOKUP (GRP,ID,DESCR) VALUES ('")
                   + QLatin1String(r.grp) + QStringLiteral("',") + QString::number(r.id)
                   + QStringLiteral(",'") + r.descr + QStringLiteral("')");
    for (const StrRow &r : stringRows)
        out << QStringLiteral("UPDATE OR INSERT INTO T_LOOKUPSTR (GRP,IDSTR,DESCR) VALUES ('")
                   + QLatin1String(r.grp) + QStringLiteral("','") + QLatin1String(r.id)
                   + QStringLiteral("','") + QLatin1String(r.descr) + QStringLiteral("')");
    return out;
}

void LookupsTable::Init(const std::function<void(const QString &)> &log)
{
    for (const QString &stmt : InitStatements()) {
        // The log may be an empty function; calling it unchecked would throw, and this call stands
        // outside the try block.
        if (log)
            log(stmt);
        try {
            m_dm.ExecSql(stmt);
        } catch (...) {
            // A failing row is passed over silently; the run goes on.
        }
    }
    // One commit follows the whole run, including when some of the statements failed.
    m_dm.CommitAll();
}

// The statement text depends on the mode, but the parameters GRP and IDSTR occur in all three
// forms and are set once below.
void LookupsTable::WriteStr(const LookupStrRow &row, WriteMode mode)
{
    auto q = m_dm.NewQuery();
    switch (mode) {
    case wmInsert:
        q->add(QStringLiteral("INSERT INTO T_LOOKUPSTR(GRP,IDSTR,DESCR)"));
        q->add(QStringLiteral("VALUES(:GRP,:IDSTR,:DESCR)"));
        break;
    case wmUpdate:
        // The new key is in SET and the old one in WHERE, so an update can also move a row to
        // another group or id. OLDGRP and OLDIDSTR must hold the key as stored, or no row matches.
        q->add(QStringLiteral("UPDATE T_LOOKUPSTR SET GRP = :GRP,IDSTR = :IDSTR,DESCR = :DESCR"));
        q->add(QStringLiteral("WHERE GRP = :OLDGRP AND IDSTR = :OLDIDSTR"));
        q->setText(QStringLiteral("OLDGRP"), row.OLDGRP);
        q->setText(QStringLiteral("OLDIDSTR"), row.OLDIDSTR);
        break;
    case wmDelete:
        q->add(QStringLiteral("DELETE FROM T_LOOKUPSTR WHERE GRP = :GRP AND IDSTR = :IDSTR"));
        break;
    }
    q->setText(QStringLiteral("GRP"), row.GRP);
    q->setText(QStringLiteral("IDSTR"), row.IDSTR);
    // The delete statement has no :DESCR parameter to set.
    if (mode != wmDelete)
        q->setText(QStringLiteral("DESCR"), row.DESCR);
    q->execute();
}

QStringList LookupsTable::StrGroups()
{
    // XQ is shared through the data module, so opening this replaces whatever it held. The names
    // are copied out before it is closed, and nothing else may use it during the loop.
    m_dm.OpenSql(QStringLiteral("SELECT DISTINCT GRP FROM T_LOOKUPSTR ORDER BY GRP"));
    QStringList groups;
    for (int r = 0; r < m_dm.XQ.rowCount(); ++r)
        groups << m_dm.XQ.value(r, 0).asString();
    m_dm.XQ.close();
    return groups;
}

void LookupsTable::OpenStrList(fbsql::Query &q, const QString &group, const QString &order)
{
    // Only the exact text "GRP,DESCR" selects that order; anything else falls back to GRP,IDSTR.
    const QString columns = order == QLatin1String("GRP,DESCR") ? QStringLiteral("GRP,DESCR")
                                                                : QStringLiteral("GRP,IDSTR");
    q.clear();
    q.add(QStringLiteral("SELECT * FROM T_LOOKUPSTR"));
    if (group != QLatin1String("*ALL*")) {
        q.add(QStringLiteral("WHERE GRP = :GRP"));
        q.setText(QStringLiteral("GRP"), group);
    }
    q.add(QStringLiteral("ORDER BY ") + columns);
    q.prepare();
    q.open();
}

// This is a plain UPDATE, so it changes a setting only if its row is already there, as it is once
// Init has written the standard rows. A setting without a row is not created.
void LookupsTable::StoreSchemeSetting(const QString &idStr, const QString &value)
{
    auto q = m_dm.NewQuery();
    q->add(QStringLiteral("UPDATE T_LOOKUPSTR SET DESCR = :DESCR WHERE GRP = :GRP "
                          "AND IDSTR = :IDSTR"));
    q->setText(QStringLiteral("DESCR"), value);
    q->setText(QStringLiteral("GRP"), QStringLiteral("SCHEME"));
    q->setText(QStringLiteral("IDSTR"), idStr);
    q->execute();
}

int LookupsTable::Id(const QString &grp, const QString &descr)
{
    return m_dm
        .CallProc(QStringLiteral("GETT_LOOKUPID"),
                  {{QStringLiteral("GRPVAL"), Value::text(grp)},
                   {QStringLiteral("DESCRVAL"), Value::text(descr)}},
                  QStringLiteral("IDVAL"))
        .asInt();
}

// addAll is narrowed to 16 bits for the procedure's ADDALL input, so it must fit that range. The
// finished list comes back in the single output RESULT.
QString LookupsTable::Items(int addAll, const QString &grp, const QString &orderCol)
{
    return m_dm
        .CallProc(QStringLiteral("GETLOOKUPITEMS"),
                  {{QStringLiteral("GRPVAL"), Value::text(grp)},
                   {QStringLiteral("ADDALL"), Value::int16(qint16(addAll))},
                   {QStringLiteral("ORDERVAL"), Value::text(orderCol)}},
                  QStringLiteral("RESULT"))
        .asString();
}

QString LookupsTable::StrItems(int addAll, const QString &grp)
{
    return m_dm
        .CallProc(QStringLiteral("GETLOOKUPSTRITEMS"),
                  {{QStringLiteral("GRPVAL"), Value::text(grp)},
                   {QStringLiteral("ADDALL"), Value::int16(qint16(addAll))}},
                  QStringLiteral("RESULT"))
        .asString();
}

// The reverse of StrDescr: DESCRVAL is the input here and IDSTRVAL the output, while StrDescr has
// the two the other way round.
QString LookupsTable::StrId(const QString &grp, const QString &descr)
{
    return m_dm
        .CallProc(QStringLiteral("GETT_LOOKUPSTRID"),
                  {{QStringLiteral("GRPVAL"), Value::text(grp)},
                   {QStringLiteral("DESCRVAL"), Value::text(descr)}},
                  QStringLiteral("IDSTRVAL"))
        .asString();
}

QString LookupsTable::StrDescr(const QString &grp, const QString &idStr)
{
    return m_dm
        .CallProc(QStringLiteral("GETT_LOOKUPSTRDESCR"),
                  {{QStringLiteral("GRPVAL"), Value::text(grp)},
                   {QStringLiteral("IDSTRVAL"), Value::text(idStr)}},
                  QStringLiteral("DESCRVAL"))
        .asString();
}

} // namespace ovra
