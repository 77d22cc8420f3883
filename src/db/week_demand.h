#pragma once
// What a week's day and night orders ask of the scheme, half-day by half-day:
// the flow rates to release (m3/hour) and the volumes (m3), per water type and
// in total, with cancel orders taken off. Summed by the database in one pass
// over the week's orders, so that no order is read into the client.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class Tdm;

namespace ovra {

// The water types of the demand columns, in this order: Quota, Extra, Flexy.
inline constexpr int DemandWaterTypes = 3;

struct HalfDayDemand {
    int Slot = 0; // 1 to 16 in slot order: day, night of the first day, ...
    QDate Date;   // invalid when the week is not in the time table
    // Flow rates of the slots that run (hours above 0); a cancel order's count negative.
    std::array<qint64, DemandWaterTypes> Flow{};
    qint64 FlowTotal = 0;
    // |Q x H| of every slot, negative for a cancel order.
    std::array<qint64, DemandWaterTypes> Volume{};
    qint64 VolumeTotal = 0;
};

struct WeekDemand {
    int Week = 0;
    std::array<HalfDayDemand, 16> HalfDays;

    QDate FirstDate() const { return HalfDays.front().Date; }
    QDate LastDate() const { return HalfDays.back().Date; }
    // The week's volume per water type (index DemandWaterTypes: all types).
    qint64 WeekVolume(int waterType) const;
};

// The demand of one week of a scheme and water year index. The totals take in
// orders of any water type code; the three columns only Quota, Extra, Flexy.
WeekDemand ReadWeekDemand(Tdm &dm, int scheme, int yr, int week);

// Titles of the demand table's columns: half-day, date, flow rates of the
// three water types and their total, then the volumes likewise.
QStringList WeekDemandColumnTitles();

// How the table's cells are written.
enum class DemandText {
    Display, // the window: grouped digits ("2 200"), dates as dd/mm/yyyy
    Report,  // printed, as every other report: plain digits, dates as dd/mm/yyyy
    Plain    // files and ovractl: plain digits, ISO dates
};

// One row of ten cells per half-day, in week order, under WeekDemandColumnTitles.
QList<QStringList> WeekDemandRows(const WeekDemand &demand, bool weekStartsMonday,
                                  DemandText style);
// The week's volumes under the volume columns ("Week" first; flow rates,
// which do not add up over half-days, left empty).
QStringList WeekDemandTotalRow(const WeekDemand &demand, DemandText style);

} // namespace ovra
