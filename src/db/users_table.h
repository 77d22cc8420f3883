#pragma once
// The one home of the users table: the users window's writes, the quota of
// every user of a year, and the copy of a year's users to another year.

#include "db/write_mode.h"

#include <QHash>
#include <QString>

#include <optional>

class Tdm;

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
    int OLDSCHEME = 0;
    int OLDYR = 0;
    QString OLDUSERID;
};

// Inserts the user (the used volumes NULL until they are recalculated),
// replaces the one stored under the old key, or deletes the one under its
// key; on the one transaction, without committing.
void WriteUser(Tdm &dm, const UserRow &row, WriteMode mode);

// One quota (m3/ha) for every user of a scheme and water year; no commit.
void SetQuotaOfAllUsers(Tdm &dm, int scheme, int yr, int quota);

// The users of one water year of a scheme copied to another year that does
// not hold them yet, their used volumes recalculated there (COPY_USERS).
void CopyUsers(Tdm &dm, int scheme, int fromYr, int toYr);
// How many users a scheme has in a water year.
int CountUsers(Tdm &dm, int scheme, int yr);
// The names of a scheme's users in a water year, by user id.
QHash<QString, QString> UserNames(Tdm &dm, int scheme, int yr);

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

// Nothing when the user is not a user of that scheme and water year.
std::optional<UserAvailable> ReadUserAvailable(Tdm &dm, int scheme, int yr,
                                               const QString &userId);
