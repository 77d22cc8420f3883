#pragma once
// The one home of the week time table: the weeks window's writes and the
// removal of a year's weeks before a downloaded time table replaces them.

#include "db/write_mode.h"

#include <QDate>
#include <QString>

class Tdm;

// One field per column the write sends and the old key.
struct WeekRow {
    int SKEMA = 0;
    int JAAR = 0;
    int PERIODE = 0;
    QDate FROMDTE;
    QDate TODTE;
    QDate POSTDTE;
    QString NOTE;
    int MNTH = 0;
    int YR = 0;
    int OLDSKEMA = 0;
    int OLDJAAR = 0;
    int OLDPERIODE = 0;
};

// Inserts the week, replaces the one stored under the old key, or deletes
// the one under its key; on the one transaction, without committing.
void WriteWeek(Tdm &dm, const WeekRow &row, WriteMode mode);

// Deletes every week of a scheme and water year index; no commit.
void DeleteWeeksOfYear(Tdm &dm, int scheme, int year);
