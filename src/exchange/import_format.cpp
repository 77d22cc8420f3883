#include "exchange/import_format.h"

#include "exchange/exchange_text.h"
#include "exchange/upload_format.h"
#include "platform/fbsql/fbsql.h"

#include <limits>

namespace {

fbsql::ConversionError outOfRange(const QString &value, const QString &what)
{
    return fbsql::ConversionError(
        QStringLiteral("'%1' is out of range for %2").arg(value, what));
}

// The fields of an order line in one pass: entry n is field n (from 1), as
// PickField would cut it from "," + line + ",".
class OrderLineFields {
public:
    explicit OrderLineFields(const QString &line)
        : m_parts((u',' + line + u',').split(u','))
    {
    }

    QString text(int n) const
    {
        return n >= 0 && n < m_parts.size() - 1 ? TrimBlanks(m_parts[n]) : QString();
    }

    int integer(int n) const
    {
        const QString value = text(n);
        if (const std::optional<int> number = ParseWholeNumber(value))
            return *number;
        throw fbsql::ConversionError(
            QStringLiteral("'%1' is not a valid integer value").arg(value));
    }

    // A whole number that its column holds as it stands, never wrapped.
    int smallInteger(int n, const QString &what) const
    {
        const int number = integer(n);
        if (number < std::numeric_limits<qint16>::min()
            || number > std::numeric_limits<qint16>::max())
            throw outOfRange(text(n), what);
        return number;
    }

private:
    QStringList m_parts;
};

// A cancel order's rate with its sign turned; the one rate whose negation
// leaves 32 bits is refused rather than changed.
int negated(int v, int slot)
{
    if (v == std::numeric_limits<int>::min()) {
        throw outOfRange(QString::number(-qint64(v)),
                         QStringLiteral("the flow rate of slot %1").arg(slot));
    }
    return -v;
}

constexpr int UserIdField = 3;
constexpr int WeekField = 4;
constexpr int OrderTypeField = 5;
constexpr int WaterTypeField = 6;
constexpr int FirstRateField = 7;
constexpr int FirstSlotField = 10;
constexpr int OpenTimeField = 44;

} // namespace

QString OrderYearPart(const QString &yearDescr)
{
    QString part = yearDescr;
    return part.remove(u'/');
}

QString OrderArchiveName(int schemeId, const QString &yearDescr)
{
    return QStringLiteral("wo_%1_%2.zip")
        .arg(QString::number(schemeId), SafeFileName(OrderYearPart(yearDescr)));
}

QString OrderFileName(const QString &archiveName)
{
    const qsizetype dot = archiveName.lastIndexOf(u'.');
    return (dot < 0 ? archiveName : archiveName.left(dot)) + QStringLiteral(".txt");
}

QString RemoteArchivePath(const QString &ftpRemotePath, const QString &archiveName)
{
    return RemoteOrdersFolder(UploadKind::DayNightOrders, ftpRemotePath) + archiveName;
}

QString PickField(const QString &line, const QString &delimiter, int n)
{
    QString delim = delimiter;
    if (delimiter == QLatin1StringView("Tab"))
        delim = QStringLiteral("\t");
    else if (delimiter == QLatin1StringView("Space"))
        delim = QStringLiteral(" ");
    if (delim.isEmpty() || n < 0)
        return QString();
    const QStringList parts = line.split(delim);
    return n < parts.size() - 1 ? TrimBlanks(parts[n]) : QString();
}

QString OrderLineField(const QString &line, int n)
{
    return OrderLineFields(line).text(n);
}

bool OrderLineBelongsTo(const QString &line, const QString &userId)
{
    return OrderLineField(line, UserIdField) == userId;
}

DayNightOrder OrderFromLine(const QString &line, int schemeId, int yearIndex)
{
    if (line.size() > MaxExchangeLineLength)
        throw fbsql::ConversionError(LineTooLongText());
    const OrderLineFields fields(line);
    DayNightOrder order;
    order.SCHEME = schemeId;
    order.YR = yearIndex;
    order.USERID = fields.text(UserIdField);
    order.WEEKNO = fields.smallInteger(WeekField, QStringLiteral("the week"));
    order.ORDERTYPE = fields.text(OrderTypeField);
    order.WATERTYPE = fields.text(WaterTypeField);
    const bool cancel = order.ORDERTYPE == OrderType::Cancel;

    std::array<int, 3> rates{};
    for (int i = 0; i < 3; ++i)
        rates[i] = fields.integer(FirstRateField + i);

    for (int k = 0; k < SlotCount; ++k) {
        const QString letter = fields.text(FirstSlotField + 2 * k);
        const int hours = fields.smallInteger(FirstSlotField + 2 * k + 1,
                                              QStringLiteral("the hours of slot %1").arg(k + 1));
        int rate = 0;
        if (letter == u'A')
            rate = rates[0];
        else if (letter == u'B')
            rate = rates[1];
        else if (letter == u'C')
            rate = rates[2];
        if (cancel)
            rate = negated(rate, k + 1);
        // Without a rate the slot is empty, whatever its hours field says.
        if (rate != 0)
            order.Slots[k] = {rate, hours};
    }
    order.OPENTIME = fields.text(OpenTimeField);

    const OrderTotals totals = SlotTotals(order.Slots, cancel);
    if (totals.TOTALQ < std::numeric_limits<qint32>::min()
        || totals.TOTALQ > std::numeric_limits<qint32>::max())
        throw outOfRange(QString::number(totals.TOTALQ), QStringLiteral("the total volume"));
    if (totals.TOTALH < std::numeric_limits<qint16>::min()
        || totals.TOTALH > std::numeric_limits<qint16>::max())
        throw outOfRange(QString::number(totals.TOTALH), QStringLiteral("the total hours"));
    order.TOTALQ = totals.TOTALQ;
    order.TOTALH = totals.TOTALH;
    return order;
}

OrderFileIndex::OrderFileIndex(const QStringList &lines)
    : m_lineCount(int(lines.size()))
{
    // A line too long to import still goes to its user, whose import it then
    // ends; its user id is read from the line's start alone.
    for (const QString &line : lines)
        m_byUser[OrderLineField(line.left(MaxExchangeLineLength), UserIdField)].append(line);
}

OrderFileIndex OrderFileIndex::fromBytes(const QByteArray &bytes)
{
    return OrderFileIndex(ExchangeTextLines(bytes));
}

QStringList OrderFileIndex::linesOf(const QString &userId) const
{
    return m_byUser.value(userId);
}
