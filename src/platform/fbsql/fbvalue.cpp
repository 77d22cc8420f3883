// Values: what a column or parameter holds, its strict conversions, and the
// server's numbers for days and times.

#include "fbsql.h"
#include "fbsql_detail.h"

#include <cmath>

namespace fbsql {

namespace {

// Both values go into one arg() call, so a "%2" inside the user's text is not replaced in turn.
QString conversionText(const QString &text, const char *what)
{
    return QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(what));
}

} // namespace

// Surrounding blanks are allowed; empty text, trailing characters and numbers outside int all
// throw. " 42 " gives 42, "2147483648" throws. The message quotes the text untrimmed.
int toInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || text.trimmed().isEmpty())
        throw ConversionError(conversionText(text, "integer"));
    return v;
}

qint64 toInt64(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw ConversionError(conversionText(text, "integer"));
    return v;
}

double toDouble(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw ConversionError(conversionText(text, "floating point"));
    return v;
}

// Whole numbers are held widened; a date or time that is not valid is NULL.
template <typename Held>
Value Value::make(Type type, Held v)
{
    Value r;
    // Only the date and time types have isValid(); for numbers and text this check is compiled
    // away.
    if constexpr (requires { v.isValid(); })
        if (!v.isValid())
            return r;
    r.m_type = type;
    r.m_v = std::move(v);
    return r;
}

Value Value::int16(qint16 v)
{
    // The type tag keeps the column's width while the number is held as qint64, so the readers
    // below can use std::get<qint64> for all three integer types.
    return make(Type::Int16, qint64(v));
}
Value Value::int32(qint32 v)
{
    return make(Type::Int32, qint64(v));
}
Value Value::int64(qint64 v)
{
    return make(Type::Int64, v);
}
Value Value::real(double v)
{
    return make(Type::Double, v);
}
Value Value::text(const QString &v)
{
    return make(Type::Text, v);
}
Value Value::date(const QDate &v)
{
    return make(Type::Date, v);
}
Value Value::time(const QTime &v)
{
    return make(Type::Time, v);
}
Value Value::timestamp(const QDateTime &v)
{
    return make(Type::Timestamp, v);
}

// NULL reads as 0, so a caller that must tell the two apart has to ask isNull() first. Text is
// parsed strictly, and dates and times throw.
qint64 Value::asInt64() const
{
    switch (m_type) {
    case Type::Null:
        return 0;
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return std::get<qint64>(m_v);
    case Type::Double:
        // Rounds halves away from zero instead of cutting off: 2.5 gives 3 and -2.5 gives -3.
        return qint64(std::llround(std::get<double>(m_v)));
    case Type::Text:
        return toInt64(std::get<QString>(m_v));
    default:
        throw ConversionError(conversionText(asString(), "integer"));
    }
}

int Value::asInt() const
{
    return int(asInt64());
}

double Value::asDouble() const
{
    switch (m_type) {
    case Type::Null:
        return 0.0;
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return double(std::get<qint64>(m_v));
    case Type::Double:
        return std::get<double>(m_v);
    case Type::Text:
        return toDouble(std::get<QString>(m_v));
    default:
        throw ConversionError(conversionText(asString(), "floating point"));
    }
}

QString Value::asString() const
{
    switch (m_type) {
    case Type::Null:
        return QString();
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        return QString::number(std::get<qint64>(m_v));
    case Type::Double:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3". The
        // text may therefore not read back as exactly the same double.
        return QString::number(std::get<double>(m_v), 'g', 15);
    case Type::Text:
        return std::get<QString>(m_v);
    case Type::Date:
        return std::get<QDate>(m_v).toString(QStringLiteral("dd/MM/yyyy"));
    case Type::Time:
        return std::get<QTime>(m_v).toString(QStringLiteral("HH:mm:ss"));
    case Type::Timestamp:
        // Milliseconds are left out here and for Time, so two timestamps within the same second
        // give the same text.
        return std::get<QDateTime>(m_v).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return QString();
}

// A timestamp loses its time of day, and NULL gives an invalid QDate, which make() would turn back
// into NULL. Text is not parsed, even when it looks like a date: it throws.
QDate Value::asDate() const
{
    if (m_type == Type::Date)
        return std::get<QDate>(m_v);
    if (m_type == Type::Timestamp)
        return std::get<QDateTime>(m_v).date();
    if (m_type == Type::Null)
        return QDate();
    throw ConversionError(conversionText(asString(), "date"));
}

QDateTime Value::asDateTime() const
{
    if (m_type == Type::Timestamp)
        return std::get<QDateTime>(m_v);
    // A plain date counts as midnight at its start. asTime() has no such counterpart: a Date
    // throws there.
    if (m_type == Type::Date)
        return QDateTime(std::get<QDate>(m_v), QTime(0, 0));
    if (m_type == Type::Null)
        return QDateTime();
    throw ConversionError(conversionText(asString(), "date and time"));
}

QTime Value::asTime() const
{
    if (m_type == Type::Time)
        return std::get<QTime>(m_v);
    if (m_type == Type::Timestamp)
        return std::get<QDateTime>(m_v).time();
    if (m_type == Type::Null)
        return QTime();
    throw ConversionError(conversionText(asString(), "time"));
}

QVariant Value::toVariant() const
{
    switch (m_type) {
    case Type::Null:
        return QVariant();
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        // All integer widths leave as qint64, so a receiver of the variant sees one integer type.
        return QVariant::fromValue(std::get<qint64>(m_v));
    case Type::Double:
        return QVariant(std::get<double>(m_v));
    case Type::Text:
        return QVariant(std::get<QString>(m_v));
    case Type::Date:
        return QVariant(std::get<QDate>(m_v));
    case Type::Time:
        return QVariant(std::get<QTime>(m_v));
    case Type::Timestamp:
        return QVariant(std::get<QDateTime>(m_v));
    }
    return QVariant();
}

// The order of the tests matters: NULL first, then integers, mixed numbers, text, and the rest.
// Unlike in SQL, NULL equals NULL.
bool Value::operator==(const Value &o) const
{
    if (isNull() || o.isNull())
        return isNull() && o.isNull();
    const auto isInt = [](Type t) {
        return t == Type::Int16 || t == Type::Int32 || t == Type::Int64;
    };
    // Compared as integers, because doubles would make 9007199254740993 equal to 9007199254740992.
    if (isInt(m_type) && isInt(o.m_type))
        return std::get<qint64>(m_v) == std::get<qint64>(o.m_v);
    if ((isInt(m_type) || m_type == Type::Double) && (isInt(o.m_type) || o.m_type == Type::Double))
        return asDouble() == o.asDouble();
    // Compares the printed forms, so the integer 5 equals the text "5" but not "05".
    if (m_type == Type::Text || o.m_type == Type::Text)
        return asString() == o.asString();
    // Variants of different kinds are unequal, so a Date never equals a Timestamp, not even one at
    // midnight.
    return m_v == o.m_v;
}

namespace detail {

// Expects a valid date, which a Value of type Date always holds, as make() turns invalid ones into
// NULL.
ISC_DATE encodeDate(const QDate &d)
{
    return Master()->getUtilInterface()->encodeDate(unsigned(d.year()), unsigned(d.month()),
                                                    unsigned(d.day()));
}

QDate decodeDate(ISC_DATE d)
{
    unsigned y = 0, m = 0, day = 0;
    Master()->getUtilInterface()->decodeDate(d, &y, &m, &day);
    return QDate(int(y), int(m), int(day));
}

ISC_TIME encodeTime(const QTime &t)
{
    // The server counts fractions in ten-thousandths of a second: 250 ms is passed as 2500.
    return Master()->getUtilInterface()->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                    unsigned(t.second()), unsigned(t.msec()) * 10);
}

QTime decodeTime(ISC_TIME t)
{
    unsigned h = 0, m = 0, s = 0, frac = 0;
    Master()->getUtilInterface()->decodeTime(t, &h, &m, &s, &frac);
    // Back to milliseconds, dropping the last digit: 2507 becomes 250 ms.
    return QTime(int(h), int(m), int(s), int(frac / 10));
}

} // namespace detail

} // namespace fbsql
