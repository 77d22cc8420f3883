#pragma once
// The one home of the week time table: the weeks window's writes, the dates
// of a week, a year's weeks generated, and the removal of a year's weeks
// before a downloaded time table replaces them.

#include "db/write_mode.h"

#include <QDate>
#include <QString>

class Tdm;

namespace ovra {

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

// What GET_WEEK_DATES tells of a week; zero dates and zeros for a week the
// table does not hold.
struct WeekDates {
    QDate fromDate;
    QDate toDate;
    int month = 0;
    int year = 0;
};

// The reads and writes of T_WEEKS, on the data module's one transaction,
// without committing.
class WeeksTable {
public:
    explicit WeeksTable(Tdm &dm);

    // Inserts the week, replaces the one stored under the old key, or
    // deletes the one under its key.
    void Write(const WeekRow &row, WriteMode mode);
    // Deletes every week of a scheme and water year index.
    void DeleteYear(int scheme, int year);
    WeekDates Dates(int scheme, int yr, int week);
    // The weeks of a water year from its first day on (GENDATA_T_WEEKS), the
    // post date the given days before each week.
    void Generate(int scheme, int yr, const QDate &startDate, int postDateOffset);

private:
    Tdm &m_dm;
};

} // namespace ovra
