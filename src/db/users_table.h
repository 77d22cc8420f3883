#pragma once
// The one home of the users table: the users window's writes, the reads of a
// user's record and of a year's users, the quota of every user of a year,
// the copy of a year's users to another year and the recalculation of the
// water they used.

#include "db/write_mode.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class Tdm;
struct TUserRec;

namespace ovra {

// One field per column the write sends and the old key.
struct UserRow {
    int SCHEME = 0;
    int YR = 0;
    QString USERID;
    QString NAME;
    double AREA = 0;
    int QUOTA = 0;
    int INDQUOTAVOL = 0;
    int EXTRAVOL = 0;
    int FLEXYVOL = 0;
    QString CANAL; // empty: on no canal
    QString TURNOUT;
    std::optional<int> ROUTEPOS;
    int OLDSCHEME = 0;
    int OLDYR = 0;
    QString OLDUSERID;
};

// What a user of a water year still has of each allocation, in m3, as V_USERS
// works it out from the day and night orders.
struct UserAvailable {
    double QUOTAAVAIL = 0;
    qint64 EXTRAAVAIL = 0;
    qint64 FLEXYAVAIL = 0;

    // The available volume of a water type code ("K", "E", "F"), whole m3;
    // nothing for another code.
    std::optional<qint64> OfWaterType(const QString &code) const;
};

// The reads and writes of T_USERS, on the data module's one transaction,
// without committing.
class UsersTable {
public:
    explicit UsersTable(Tdm &dm);

    // Inserts the user (the used volumes NULL until they are recalculated),
    // replaces the one stored under the old key, or deletes the one under its key.
    void Write(const UserRow &row, WriteMode mode);
    // One quota (m3/ha) for every user of a scheme and water year.
    void SetQuotaOfAll(int scheme, int yr, int quota);
    // How many users of the year have a quota other than `quota` (none
    // counts as other), and how many users the year has.
    std::pair<int, int> OtherQuotaCount(int scheme, int yr, int quota);
    // The users of one water year of a scheme copied to another year that
    // does not hold them yet, their used volumes recalculated there.
    void CopyYear(int scheme, int fromYr, int toYr);

    // Fills `user` from V_USERS; false, and `user` as it was, when there is
    // no such user.
    bool Read(int scheme, int yr, const QString &userId, TUserRec &user);
    // The user ids of a scheme and water year as a comma list, "*ALL*" first
    // when addAll is 1 (GET_USERS).
    QString Items(int scheme, int yr, int addAll);
    // The user ids of a scheme and water year, in the order the table gives them.
    QStringList Ids(int scheme, int yr);
    // How many users a scheme has in a water year.
    int Count(int scheme, int yr);
    // The names of a scheme's users in a water year, by user id.
    QHash<QString, QString> Names(int scheme, int yr);
    // Nothing when the user is not a user of that scheme and water year.
    std::optional<UserAvailable> Available(int scheme, int yr, const QString &userId);

    // The used volumes of one user worked out again from the orders.
    void UpdateWaterUsed(int scheme, int yr, const QString &userId);
    // The same, user after user, for every user of the year.
    void UpdateWaterUsedAll(int scheme, int yr);
    // The same for every user of the year in one call to the database.
    void UpdateWaterUsedYear(int scheme, int yr);

private:
    Tdm &m_dm;
};

} // namespace ovra
