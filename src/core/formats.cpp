/*
 * Formats numbers, dates and variants by format strings. A number is turned into a row of decimal
 * digits by toDecimal, its format is taken apart by parsedFormat, and formatNumber rounds the
 * digits and lays them out, so no locale plays a part. Dates go through FormatDateTime, which
 * reads the format as runs of equal letters. FormatDisplay picks one of these routes by the type
 * of the variant, and uses default forms when no format is given.
 */
#include "core/formats.h"

#include <QTime>
#include <QtNumeric>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace ovra {

void AppendNumber(QString &text, qint64 value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text += QLatin1StringView(digits, end - digits);
}


namespace {

// A non-negative decimal number as its digits and how many of them stand
// before the decimal point.
struct Decimal {
    // 12.5 is held as digits 125 (and trailing zeros) with intDigits 2. Digits past the end count
    // as zeros.
    QByteArray digits;
    qsizetype intDigits = 0;
};

Decimal toDecimal(double magnitude)
{
    // 15 significant digits, as the office's program showed doubles.
    // Written as printf's "%.14e" writes it, without printf's locale and
    // format parsing: a report formats thousands of these.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                       std::chars_format::scientific, 14);
    const char *const e = std::find(buffer, written.ptr, 'e');
    Decimal d;
    d.digits.reserve(32);
    // In the scientific form buffer[1] is the point, so the digits are buffer[0] and everything
    // from buffer + 2 up to the e.
    d.digits.append(buffer[0]);
    d.digits.append(buffer + 2, e - (buffer + 2)); // the digits after the point
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a plus has to be stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), written.ptr, exponent);
    // One digit stands before the point, hence the 1: 1234.5 is written with exponent 3 and has 4
    // whole digits.
    d.intDigits = exponent + 1;
    if (d.intDigits <= 0) {
        // 0.05 has exponent -2, so intDigits is -1 and one zero goes in front: the fraction digits
        // then read 05.
        d.digits.prepend(QByteArray(-d.intDigits, '0'));
        d.intDigits = 0;
    } else if (d.intDigits > d.digits.size()) {
        // 1e20 needs 21 whole digits but has 15, so six zeros are added.
        d.digits.append(QByteArray(d.intDigits - d.digits.size(), '0'));
    }
    return d;
}

Decimal toDecimal(quint64 magnitude)
{
    Decimal d;
    // Whole numbers keep all their digits here, without the limit of 15 that applies to doubles.
    d.digits = QByteArray::number(magnitude);
    d.intDigits = d.digits.size();
    return d;
}

// Half away from zero at `decimals` places after the point.
void roundTo(Decimal &d, qsizetype decimals)
{
    // Works on the decimal digits, not the binary value: 1.005 arrives as 100500000000000 and
    // gives 1.01 at two places, although the double lies slightly below 1.005.
    const qsizetype keep = d.intDigits + decimals;
    if (d.digits.size() <= keep)
        return;
    const bool up = d.digits.at(keep) >= '5';
    d.digits.truncate(keep);
    if (!up)
        return;
    // Carries the one leftwards through nines. 9.995 at two places is cut to 999, turns into 000
    // and leaves the loop with i at -1.
    qsizetype i = keep - 1;
    for (; i >= 0; --i) {
        if (d.digits[i] == '9') {
            d.digits[i] = '0';
        } else {
            ++d.digits[i];
            break;
        }
    }
    // The carry ran off the front, so a new leading digit is needed: 000 becomes 1000 with two
    // whole digits, that is 10.00. This also covers 0.5 at no places, where no digits were kept.
    if (i < 0) {
        d.digits.prepend('1');
        ++d.intDigits;
    }
}

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0');
}

// One section of a number format, taken apart.
struct NumberPattern {
    // For #,##0.0# the fields are minInt 1, minFrac 1, maxFrac 2 and a comma as groupChar.
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minFrac = 0;
    int maxFrac = 0;
    QChar groupChar; // null when the whole part is not grouped
    bool hasDigits = false;
};

NumberPattern parsePattern(const QString &section)
{
    NumberPattern p;
    // The first pass finds the outermost digit places. Quoted text is skipped, so a 0 inside
    // quotes is not taken for one.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = section.indexOf(c, i + 1);
            // A quote that is never closed runs to the end of the section.
            i = close < 0 ? section.size() : close;
            continue;
        }
        if (isPlaceholder(c)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Copies text without its quote marks: the tail of 0 "kg" becomes a space and kg.
    auto literal = [](QStringView text) {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const qsizetype close = text.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? text.size() : close;
                out += text.mid(i + 1, end - i - 1);
                i = end;
            } else {
                out += c;
            }
        }
        return out;
    };
    if (first < 0) {
        p.prefix = literal(section);
        return p;
    }
    p.hasDigits = true;
    p.prefix = literal(QStringView(section).left(first));
    p.suffix = literal(QStringView(section).mid(last + 1));

    bool inFraction = false;
    bool seenZero = false;
    int fracPlaces = 0;
    QString middle; // stray characters among the digit places go after the number
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('.') && !inFraction) {
            inFraction = true;
        } else if (isPlaceholder(c)) {
            if (inFraction) {
                ++fracPlaces;
                // The last 0 decides, so .#0 requires two places.
                if (c == QLatin1Char('0'))
                    p.minFrac = fracPlaces;
            } else {
                // Once a 0 has been seen, each later whole place counts as required, even a #:
                // both 00 and 0# ask for two digits.
                seenZero = seenZero || c == QLatin1Char('0');
                if (seenZero)
                    ++p.minInt;
            }
        } else if (!inFraction && (c == QLatin1Char(' ') || c == QLatin1Char(','))) {
            // Where the separator stands does not matter, since formatNumber groups by threes from
            // the right. The first one found is used and later ones are dropped.
            if (p.groupChar.isNull())
                p.groupChar = c;
        } else {
            middle += c;
        }
    }
    p.suffix.prepend(middle);
    p.maxFrac = fracPlaces;
    return p;
}

// A number format taken apart: the section for positive numbers, and the
// ones for negative numbers and zero when the format has them.
struct NumberFormat {
    NumberPattern positive;
    std::optional<NumberPattern> negative; // carries its own sign
    std::optional<NumberPattern> zero;
};

// Reports format thousands of numbers with a few formats; each is taken
// apart once per thread.
const NumberFormat &parsedFormat(const QString &format)
{
    // The returned reference points into this vector, so it holds only until the next call on the
    // same thread, which may clear or move the entries.
    thread_local std::vector<std::pair<QString, NumberFormat>> known;
    for (const auto &[text, parsed] : known)
        if (text == format)
            return parsed;
    if (known.size() >= 32)
        known.clear();
    const QStringList sections = format.split(QLatin1Char(';'));
    NumberFormat f;
    f.positive = parsePattern(sections.at(0));
    // An empty section counts as absent: with 0.00;;- a negative number uses the first section and
    // a zero prints the dash.
    if (sections.size() > 1 && !sections.at(1).isEmpty())
        f.negative = parsePattern(sections.at(1));
    if (sections.size() > 2 && !sections.at(2).isEmpty())
        f.zero = parsePattern(sections.at(2));
    known.emplace_back(format, std::move(f));
    return known.back().second;
}

QString formatNumber(const QString &format, bool negative, bool zero, Decimal magnitude)
{
    const NumberFormat &f = parsedFormat(format);
    const NumberPattern *pattern = &f.positive;
    bool signInFormat = false;
    // Goes by the value before rounding, so 0.001 does not take the zero section even if it will
    // print as 0.00.
    if (zero && f.zero) {
        pattern = &*f.zero;
    } else if (negative && f.negative) {
        pattern = &*f.negative;
        // No minus is added to a section meant for negatives: -5 in 0;(0) gives (5).
        signInFormat = true;
    }
    const NumberPattern &p = *pattern;
    if (!p.hasDigits)
        return p.prefix;

    // Must come before the whole digits are counted, because a carry can add one.
    roundTo(magnitude, p.maxFrac);
    const QByteArray &digits = magnitude.digits;
    // The whole part without its leading zeros, then zeros up to the minimum.
    qsizetype first = 0;
    while (first < magnitude.intDigits && digits.at(first) == '0')
        ++first;
    const qsizetype significant = magnitude.intDigits - first;
    // 7 in the format 000 has one significant digit and gets two zeros of padding.
    const qsizetype padding = qMax<qsizetype>(0, p.minInt - significant);
    const qsizetype wholeSize = padding + significant;
    // The fraction to its maximum places, trailing zeros dropped down to the minimum.
    const qsizetype fractionKnown = qBound<qsizetype>(0, digits.size() - magnitude.intDigits,
                                                      qsizetype(p.maxFrac));
    const auto fractionDigit = [&](qsizetype i) {
        return i < fractionKnown ? digits.at(magnitude.intDigits + i) : '0';
    };
    // 12.5 in 0.0## starts with the places 500 and drops two zeros, leaving 12.5.
    qsizetype fractionSize = p.maxFrac;
    while (fractionSize > p.minFrac && fractionDigit(fractionSize - 1) == '0')
        --fractionSize;

    // Checked after rounding, so that -0.001 in 0.00 prints 0.00 without a minus. It also holds
    // when rounding left no digits.
    const bool allZero = digits.count('0') == digits.size();
    QString out;
    out.reserve(1 + p.prefix.size() + wholeSize * 4 / 3 + 1 + fractionSize + p.suffix.size());
    if (negative && !signInFormat && !allZero)
        out += QLatin1Char('-');
    out += p.prefix;
    const qsizetype numberStart = out.size();
    const bool grouped = !p.groupChar.isNull() && wholeSize > 3;
    // The size of the incomplete group at the front: 1234567 has lead 1, so separators go before
    // positions 1 and 4, giving 1,234,567.
    const qsizetype lead = wholeSize % 3;
    for (qsizetype i = 0; i < wholeSize; ++i) {
        if (grouped && i > 0 && (i - lead) % 3 == 0)
            out += p.groupChar;
        out += QLatin1Char(i < padding ? '0' : digits.at(first + i - padding));
    }
    if (fractionSize > 0) {
        out += QLatin1Char('.');
        for (qsizetype i = 0; i < fractionSize; ++i)
            out += QLatin1Char(fractionDigit(i));
    }
    // A format without required places, such as #.##, yields nothing for zero, so one 0 is written
    // in its place.
    if (out.size() == numberStart)
        out += QLatin1Char('0');
    out += p.suffix;
    return out;
}

// Indexed by Qt's day number less one, where Monday is 1. The names are English whatever the
// system's language.
const char *const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kLongDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// Counts the decimal places a format can show. -1 says that it is empty or not a number format,
// which differs from 0 for a number format without decimals.
int FormatDecimals(const QString &format)
{
    if (format.isEmpty())
        return -1;
    // A date format ("dd.mm.yyyy") shows no decimals of a number.
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c.isLetter())
            return -1;
    }
    // Only the section for positive numbers counts: 0.00;-0.0 gives 2.
    const QString first = format.section(u';', 0, 0);
    const qsizetype point = first.indexOf(u'.');
    if (point < 0)
        return 0;
    int decimals = 0;
    for (qsizetype i = point + 1; i < first.size(); ++i) {
        if (first[i] == u'0' || first[i] == u'#')
            ++decimals;
    }
    return decimals;
}

QString FormatFloat(const QString &format, double value)
{
    // Infinity and NaN must not reach toDecimal, which relies on finding an exponent in the
    // written number.
    if (format.isEmpty() || !qIsFinite(value))
        return FormatDisplay(QVariant(value));
    const bool negative = value < 0;
    const double magnitude = std::fabs(value); // also a zero that carries a sign
    return formatNumber(format, negative, value == 0, toDecimal(magnitude));
}

QString FormatFloat(const QString &format, qint64 value)
{
    if (format.isEmpty())
        return QString::number(value);
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart in its own
    // type. This way it gives 9223372036854775808.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    return formatNumber(format, negative, value == 0, toDecimal(magnitude));
}

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    if (!value.isValid() || !value.date().isValid())
        return {};
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    QChar lastSpecifier; // 'm' right after an hour means minutes
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Upper and lower case count as the same letter, and the length of the run selects the
        // form: d, dd, ddd and dddd give 5, 05, Fri and Friday.
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == lower)
            ++run;
        if (lower == QLatin1Char('d')) {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += twoDigits(date.day());
            else if (run == 3)
                out += QLatin1String(kShortDays[date.dayOfWeek() - 1]);
            else if (run == 4)
                out += QLatin1String(kLongDays[date.dayOfWeek() - 1]);
            else
                out += FormatDateTime(QLatin1String(kShortDateFormat), date);
        } else if (lower == QLatin1Char('m')) {
            // In hh:mm the run means minutes, in dd.mm the month. Three or more letters give a
            // month name even after an hour.
            if (lastSpecifier == QLatin1Char('h') && run <= 2)
                out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += twoDigits(date.month());
            else if (run == 3)
                out += QLatin1String(kShortMonths[date.month() - 1]);
            else
                out += QLatin1String(kLongMonths[date.month() - 1]);
        } else if (lower == QLatin1Char('y')) {
            // For 2007 one or two letters give 07, more give 2007.
            out += run <= 2 ? twoDigits(date.year() % 100)
                            : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('h')) {
            out += run == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
        } else if (lower == QLatin1Char('n')) {
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
        } else if (lower == QLatin1Char('s')) {
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
        } else if (lower == QLatin1Char('z')) {
            out += run < 3 ? QString::number(time.msec())
                           : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
        } else if (c == QLatin1Char('/')) {
            out += QString(run, QLatin1Char('/'));
        } else if (c == QLatin1Char(':')) {
            out += QString(run, QLatin1Char(':'));
        } else {
            // Other characters are copied as they stand. The continue skips the update below, so
            // they do not come between an hour and its minutes.
            out += format.mid(i, run);
            i += run;
            continue;
        }
        // The colon is no letter and leaves lastSpecifier alone, which is how the m in hh:mm still
        // sees the h.
        if (c.isLetter())
            lastSpecifier = lower;
        i += run;
    }
    return out;
}

QString FormatDateTime(const QString &format, const QDate &value)
{
    if (!value.isValid())
        return {};
    // Time letters in the format print midnight.
    return FormatDateTime(format, QDateTime(value, QTime(0, 0)));
}

QString FormatShortDate(const QDate &value)
{
    return FormatDateTime(QLatin1String(kShortDateFormat), value);
}

QString FormatDisplay(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return FormatFloat(format, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (format.isEmpty())
            return QString::number(value.toULongLong());
        return FormatFloat(format, value.toDouble());
    case QMetaType::Float:
    case QMetaType::Double:
        // 15 significant digits hide the binary remainder: 0.1 + 0.2 shows as 0.3.
        if (format.isEmpty())
            return QString::number(value.toDouble(), 'g', 15);
        return FormatFloat(format, value.toDouble());
    case QMetaType::QDate:
        return FormatDateTime(format.isEmpty() ? QLatin1String(kShortDateFormat) : format,
                              value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!format.isEmpty())
            return FormatDateTime(format, dt);
        if (!dt.isValid())
            return {};
        QString text = FormatShortDate(dt.date());
        // A time of midnight is taken as no time, so just the date is shown.
        if (dt.time() != QTime(0, 0))
            text += QLatin1Char(' ') + FormatDateTime(QLatin1String(kLongTimeFormat), dt);
        return text;
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        if (!time.isValid())
            return {};
        // FormatDateTime returns nothing without a valid date, so a fixed one is supplied. Date
        // letters in the format would print it.
        return FormatDateTime(format.isEmpty() ? QLatin1String(kLongTimeFormat) : format,
                              QDateTime(QDate(1899, 12, 30), time));
    }
    default:
        return value.toString();
    }
}

QString FormatWhole(qint64 value)
{
    // Takes the whole-number overload, so large values keep every digit.
    return FormatFloat(QString::fromLatin1(kWholeFormat), value);
}

} // namespace ovra
