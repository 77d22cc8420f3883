#pragma once
// The week time table the central system publishes: a script with one insert
// of a T_WEEKS row per line. A line is never run as it stands; an accepted
// line gives its columns and literal values, which the caller binds as
// parameters of a statement of its own.

#include <QString>

#include <vector>

namespace ovra {

// "_weektimetable_" names, e.g. demo_weektimetable_20132014.sql for the
// folder "demo" and the water year 2013/2014.
QString TimetableScriptName(const QString &ftpRemotePath, const QString &yearDescr);
// The same name made safe to keep beside the program: the folder and year
// parts go through SafeFileName, so the file cannot land anywhere else.
QString LocalTimetableScriptName(const QString &ftpRemotePath, const QString &yearDescr);
// "/" + FTPREMOTEPATH + "/" + script name; an empty path gives "//" + name.
QString RemoteTimetablePath(const QString &ftpRemotePath, const QString &scriptName);

// A literal of the script, as the column it goes to takes it.
struct ScriptValue {
    enum class Kind { Null, Integer, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    QString text; // quoted text or date, '' read as '; the database reads dates

    bool operator==(const ScriptValue &) const = default;
};

struct TimetableField {
    QString column; // one of the T_WEEKS columns, upper case
    ScriptValue value;

    bool operator==(const TimetableField &) const = default;
};

struct TimetableLine {
    enum class Verdict { Blank, Accepted, Refused };
    Verdict verdict = Verdict::Blank;
    std::vector<TimetableField> fields; // accepted: in the line's column order
    QString reason;                     // refused: why, in a few words
};

// The acceptance rule for one line of the script. Accepted: exactly one
// INSERT INTO T_WEEKS (columns) VALUES (literals) with an optional final ";",
// known columns each named once, SKEMA and JAAR among them and equal to the
// current scheme and water year, as many values as columns. Literals are
// integers, quoted texts ('' for a quote), dates in quotes (DATE '...' too)
// and NULL. A line of blanks is Blank; a line longer than MaxExchangeLineLength
// is refused unread.
TimetableLine AcceptTimetableLine(const QString &line, int schemeId, int yearIndex);

// "INSERT INTO T_WEEKS (SKEMA,JAAR,...) VALUES (:SKEMA,:JAAR,...)" for the
// columns of an accepted line: every value a named parameter of its column.
QString TimetableInsertSql(const std::vector<TimetableField> &fields);

} // namespace ovra
