#pragma once
// The display formats of grids, boxes and reports, read the way the office has
// always read them.
//
// Numbers ("### ### ### ##0.000", "0", "0.00", "#.## %"):
//   '0' a digit that is always shown, '#' a digit shown only when significant,
//   '.' the decimal point ("."), a blank or ',' between digit places groups the
//   whole part in threes with that character; other characters (and text in
//   quotes) are copied as they stand. Rounding is half away from zero on the
//   value's 15 significant digits. ';' separates positive;negative;zero sections.
// Dates ("dd/mm/yyyy", "dd.mm.yyyy hh:mm", "ddd dd mmm yyyy", "dd/mm"):
//   d dd ddd dddd, m mm mmm mmmm (minutes right after h or hh), yy yyyy,
//   h hh, n nn (minutes), s ss; English day and month names; '/' is the date
//   separator "/" and ':' the time separator ":". An invalid date shows empty.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ovra {

// The formats the program fixes for itself at start-up.
inline constexpr char kShortDateFormat[] = "dd/mm/yyyy";
inline constexpr char kLongTimeFormat[] = "hh:nn:ss";

QString FormatFloat(const QString &format, double value);
// A whole number's decimal digits added to text, without a string of their
// own: an export or an upload writes millions.
void AppendNumber(QString &text, qint64 value);
// The decimal places a number format shows at most (its first section's
// digits after the point); -1 for no format.
int FormatDecimals(const QString &format);
QString FormatFloat(const QString &format, qint64 value);
// The one style of whole numbers in the windows' texts and totals: grouped
// in threes with a blank ("38 240", "-960").
inline constexpr char kWholeFormat[] = "### ### ### ##0";
QString FormatWhole(qint64 value);

QString FormatDateTime(const QString &format, const QDateTime &value);
QString FormatDateTime(const QString &format, const QDate &value);

// A date in the short date format ("dd/mm/yyyy"); empty when invalid.
QString FormatShortDate(const QDate &value);

// One value of a grid or box: numbers and dates through the display format
// when there is one; without one, whole numbers in decimal, other numbers in
// their shortest form with ".", dates in the short date format, date and time
// with the long time format (the time left out at midnight). NULL shows empty.
QString FormatDisplay(const QVariant &value, const QString &format = {});

} // namespace ovra
