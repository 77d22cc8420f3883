#pragma once
// What a water user's statement shows: the user's allocation, use and what
// remains as V_USERS works them out (the figures of the users window, the
// balance line and the allocation charts), and the user's ordered volume of
// every week of the water year per water type.
//
// All users of a scheme and water year are read in two statements, whatever
// their number: the users, and the week volumes of all of them.

#include "db/users_table.h"
#include "platform/fbsql/fbsql.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class Tdm;

namespace ovra {

// Quota, Extra, Flexy: the order of every per-water-type array here.
constexpr int StatementWaterTypes = 3;
using WaterVolumes = std::array<qint64, StatementWaterTypes>;

// One water type's line of the allocation table.
struct StatementAllocation {
    double Allocation = 0; // m3; the quota part is area x quota + industrial
    qint64 Used = 0;
    qint64 Remaining = 0; // whole m3, as the balance line gives it
    // Used beyond the allocation, as the allocation chart marks it.
    bool Over() const { return double(Used) > Allocation; }
    qint64 OverBy() const;
};

// A week of the water year: its number and first date (invalid for a week
// that has orders but is not in the time table).
struct StatementWeek {
    int Week = 0;
    QDate From;
};

struct StatementUser {
    int Scheme = 0;
    int Year = 0;
    QString SchemeName;
    QString UserId;
    QString Name;
    double Area = 0;       // ha
    int Quota = 0;         // m3/ha
    qint64 Industrial = 0; // m3
    std::array<StatementAllocation, StatementWaterTypes> Water;
    // Week number and that week's ordered volume per water type (cancel
    // orders count against it), only weeks with orders, in week order.
    QList<std::pair<int, WaterVolumes>> Orders;

    // Quota, Extra and Flexy together, as the "All water types" chart adds them.
    StatementAllocation Total() const;
    WaterVolumes OrderedInWeek(int week) const;
};

// The user of the current row of a list over V_USERS (the users window's
// list, or the statements' own); the week volumes are left empty.
StatementUser StatementUserOf(const fbsql::Query &users);

struct Statements {
    QString YearDescr;
    // The weeks every page lists: those of the time table and any other week
    // in which one of the users ordered, in week order.
    QList<StatementWeek> Weeks;
    QList<StatementUser> Users; // by user id
};

// The statements of a scheme and water year: every user, or the one user
// `userId` (none read when no such user is in that scheme and year).
Statements ReadStatements(Tdm &dm, int scheme, int year,
                          const std::optional<QString> &userId = std::nullopt);

// The statements' users of a scheme and water year over V_USERS, by user id.
void OpenStatementUsers(fbsql::Query &q, int scheme, int year,
                        const std::optional<QString> &userId);
// USERID, WEEKNO, QUOTA, EXTRA, FLEXY: each user's ordered volume of each
// week with orders, per water type as UPDATE_WATER_USED adds them up; by
// user id and week.
void OpenUserWeekVolumes(fbsql::Query &q, int scheme, int year,
                         const std::optional<QString> &userId);

} // namespace ovra
