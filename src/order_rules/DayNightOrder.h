#pragma once
// A day and night order: what one water user orders for one week, order type
// and water type, as sixteen half-day slots of flow rate (m3/hour) and hours.
// Also the two rules that work on it: the totals and the flow-rate check.

#include <QDate>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace ovra {

// Order type codes and the descriptions the lookup table gives them.
namespace OrderType {
inline constexpr QLatin1StringView Original{"O"};
inline constexpr QLatin1StringView Additional{"A"};
inline constexpr QLatin1StringView Cancel{"K"};
inline constexpr QLatin1StringView OriginalDescr{"Original"};
inline constexpr QLatin1StringView AdditionalDescr{"Additional"};
inline constexpr QLatin1StringView CancelDescr{"Cancel"};
}

// Water type codes and their descriptions.
namespace WaterType {
inline constexpr QLatin1StringView Quota{"K"};
inline constexpr QLatin1StringView Extra{"E"};
inline constexpr QLatin1StringView Flexy{"F"};
inline constexpr QLatin1StringView QuotaDescr{"Quota"};
inline constexpr QLatin1StringView ExtraDescr{"Extra"};
inline constexpr QLatin1StringView FlexyDescr{"Flexy"};
}

inline constexpr int SlotCount = 16;

// Column names of one slot in T_ORDERS / V_ORDERS.
struct SlotColumns {
    QLatin1StringView Q;
    QLatin1StringView H;
};

// The slots in their fixed order: day and night of the first day of the order
// week, then of the following days, up to the first day of the next week. The
// names follow a week that starts on Sunday; slot 1 is always the scheme's
// start day, whichever weekday that is.
inline constexpr std::array<SlotColumns, SlotCount> SlotColumnNames{{
    {QLatin1StringView("SOD1Q"), QLatin1StringView("SOD1H")},
    {QLatin1StringView("SON1Q"), QLatin1StringView("SON1H")},
    {QLatin1StringView("MADQ"), QLatin1StringView("MADH")},
    {QLatin1StringView("MANQ"), QLatin1StringView("MANH")},
    {QLatin1StringView("DIDQ"), QLatin1StringView("DIDH")},
    {QLatin1StringView("DINQ"), QLatin1StringView("DINH")},
    {QLatin1StringView("WODQ"), QLatin1StringView("WODH")},
    {QLatin1StringView("WONQ"), QLatin1StringView("WONH")},
    {QLatin1StringView("DODQ"), QLatin1StringView("DODH")},
    {QLatin1StringView("DONQ"), QLatin1StringView("DONH")},
    {QLatin1StringView("VRDQ"), QLatin1StringView("VRDH")},
    {QLatin1StringView("VRNQ"), QLatin1StringView("VRNH")},
    {QLatin1StringView("SADQ"), QLatin1StringView("SADH")},
    {QLatin1StringView("SANQ"), QLatin1StringView("SANH")},
    {QLatin1StringView("SOD2Q"), QLatin1StringView("SOD2H")},
    {QLatin1StringView("SON2Q"), QLatin1StringView("SON2H")},
}};

// Titles of the sixteen slots: "Sun D", "Sun N", "Mon D", ... "Sun N" for a
// week that starts on Sunday, "Mon D" ... "Mon N" for one that starts on Monday.
QStringList HalfDayTitles(bool weekStartsMonday);

// One half-day. A slot is empty when Q is NULL; an empty slot is stored with
// NULL hours as well. Q 0 is not empty (it counts its hours in TOTALH).
struct OrderSlot {
    std::optional<int> Q; // m3/hour
    std::optional<int> H; // hours

    bool isEmpty() const { return !Q.has_value(); }
    bool operator==(const OrderSlot &) const = default;
};

// One row of T_ORDERS as V_ORDERS shows it. The ...DESCR fields are the
// view's; writers ignore them.
struct DayNightOrder {
    int SCHEME = 0;
    int YR = 0;
    QString YRDESCR;
    QString USERID;
    int WEEKNO = 0;
    QString ORDERTYPE;
    QString ORDERTYPEDESCR;
    QString WATERTYPE;
    QString WATERTYPEDESCR;
    QString OPENTIME;
    std::array<OrderSlot, SlotCount> Slots;
    // The totals are wider than their columns so that a sum never wraps; bound
    // as 64-bit values, the database refuses what does not fit.
    qint64 TOTALQ = 0;
    qint64 TOTALH = 0;
    QString NOTE;

    // The sixteen flow rates in slot order, NULL read as 0.
    std::array<int, SlotCount> flowRates() const;

    bool operator==(const DayNightOrder &) const = default;
};

// A whole number as the order rules read one: optional blanks around an
// optional sign and decimal digits, within 32 bits. Anything else is nullopt.
std::optional<int> ParseWholeNumber(QStringView text);

struct OrderTotals {
    qint64 TOTALQ = 0;
    qint64 TOTALH = 0;
};

// Totals from the texts of the entry boxes. TOTALQ sums |Q x H| and is negated
// for a "Cancel" order; TOTALH sums H over the slots whose Q text is not empty.
// Blank or non-numeric texts count as 0.
OrderTotals ComputeOrderTotals(const std::array<QString, SlotCount> &qTexts,
                               const std::array<QString, SlotCount> &hTexts,
                               const QString &orderTypeDescr);

// Totals of stored slots: |Q x H| and H summed over the non-empty slots, the
// volume negated for a cancel order.
OrderTotals SlotTotals(const std::array<OrderSlot, SlotCount> &orderSlots, bool cancel);

// The limits of an order's fields that no path may store past.
inline constexpr int FirstWeek = 1;
inline constexpr int LastWeek = 53;
inline constexpr int HalfDayHours = 12;
inline constexpr int WeekHours = 168;

// "'60' is not a valid week (1 to 53)"; empty for a week of the water year.
QString WeekRangeError(int week);
// An opening time as schemes and orders keep it: empty, or hh:mm from 00:00
// to 23:59.
bool ValidOpenTime(const QString &text);
// "'25:00' is not a valid open time (empty or hh:mm, from 00:00 to 23:59)";
// empty for a valid one.
QString OpenTimeError(const QString &text);
// What is wrong with a captured order's week, slot hours and opening time,
// naming the value; empty when nothing is.
QString OrderRangeError(const DayNightOrder &order);
// The same for the week and hours of a flow rate order.
QString FlowRateOrderRangeError(int week, int hours);

// A week of the time table by its first date.
struct WeekFrom {
    int Week = 0;
    QDate From;
};

// The line that says which weeks do not begin on the scheme's start day
// (the slots keep the scheme's day labels; nothing moves between them):
// "Week 14 starts on Sunday 04/10/2026, not on Monday, the scheme's start
// day", or for several "Weeks 1 to 53 start on Sunday, not on ...". Empty
// when every week fits; weeks without a date are left out.
QString StartDayNote(const QList<WeekFrom> &weeks, bool weekStartsMonday);

// Result of the flow-rate rule for one order.
struct FlowRateCheck {
    bool Passed = true; // ChangeCount <= 3
    int ChangeCount = 0;
    std::array<int, 3> FlowRates{0, 0, 0}; // first three rates, absolute, 0 if absent
    QString FlowRateList;                  // every counted value, joined by ", "
};

// The rule alone, touching nothing else: an order may use at most three
// different flow rates. Takes the sixteen Q values in slot order, NULL as 0.
FlowRateCheck CountFlowRateChanges(const std::array<int, SlotCount> &q);

// "Too many flow rate changes (...). A maximum of 3 is allowed."
QString FlowRateMessage(const FlowRateCheck &check);

} // namespace ovra
