#include "exchange/import_format.h"

#include <algorithm>

#include "exchange/exchange_text.h"
#include "exchange/upload_format.h"
#include "platform/fbsql/fbsql.h"

#include <limits>

namespace ovra {

namespace {

fbsql::ConversionError outOfRange(const QString &value, const QString &what)
{
    return fbsql::ConversionError(QStringLiteral("'%1' is out of range for %2").arg(value, what));
}

// Field n (from 1) of a line, as PickField cuts it from "," + line + ",".
QStringView LineField(QStringView line, int n)
{
    if (n < 1)
        return {};
    qsizetype from = 0;
    for (int k = 1; k < n; ++k) {
        const qsizetype comma = line.indexOf(u',', from);
        if (comma < 0)
            return {};
        from = comma + 1;
    }
    const qsizetype comma = line.indexOf(u',', from);
    return BlanksTrimmed(line.mid(from, comma < 0 ? line.size() - from : comma - from));
}

// The fields of an order line, cut once: entry n is field n (from 1), as
// PickField would cut it from "," + line + ",". The line must outlive it.
class OrderLineFields {
public:
    // Cut by hand into room for a whole order line: splitting grows the list
    // field by field, which showed in imports of many thousand lines.
    explicit OrderLineFields(const QString &line)
    {
        m_parts.reserve(48);
        const QStringView all(line);
        qsizetype from = 0;
        for (qsizetype comma; (comma = all.indexOf(u',', from)) >= 0; from = comma + 1)
            m_parts.append(all.sliced(from, comma - from));
        m_parts.append(all.sliced(from));
    }

    QStringView view(int n) const
    {
        return n >= 1 && n - 1 < m_parts.size() ? BlanksTrimmed(m_parts[n - 1]) : QStringView();
    }

    QString text(int n) const { return view(n).toString(); }

    int integer(int n) const
    {
        const QStringView value = view(n);
        if (const std::optional<int> number = ParseWholeNumber(value))
            return *number;
        throw fbsql::ConversionError(
            QStringLiteral("'%1' is not a valid integer value").arg(value));
    }

    // A whole number that its column holds as it stands, never wrapped.
    template <typename What>
    int smallInteger(int n, const What &what) const
    {
        const int number = integer(n);
        if (number < std::numeric_limits<qint16>::min()
            || number > std::numeric_limits<qint16>::max())
            throw outOfRange(text(n), QString(what));
        return number;
    }

private:
    QList<QStringView> m_parts;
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

// What a slot's hours are called when they do not fit, made only then.
class SlotHoursText {
public:
    explicit SlotHoursText(int k) : m_slot(k + 1) {}
    operator QString() const { return QStringLiteral("the hours of slot %1").arg(m_slot); }

private:
    int m_slot;
};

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
    return LineField(line, n).toString();
}

bool OrderLineBelongsTo(const QString &line, const QString &userId)
{
    return LineField(line, UserIdField) == userId;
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
        const QStringView letter = fields.view(FirstSlotField + 2 * k);
        const int hours = fields.smallInteger(FirstSlotField + 2 * k + 1, SlotHoursText(k));
        int rate = 0;
        if (letter.size() == 1 && letter[0] >= u'A' && letter[0] <= u'C')
            rate = rates[letter[0].unicode() - u'A'];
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

OrderFileIndex OrderFileIndex::fromBytes(const QByteArray &bytes)
{
    const ExchangeLineSpans lines = ExchangeLinesOf(bytes);
    OrderFileIndex index;
    index.m_bytes = bytes;
    index.m_utf8 = lines.utf8;
    index.m_lineCount = int(lines.spans.size());
    // A line too long to import still goes to its user, whose import it then
    // ends; its user id is read from the line's start alone. A file comes
    // sorted by user, so a line mostly goes where the one before it went.
    QString lastUser;
    QList<ExchangeLineSpans::Span> *lastLines = nullptr;
    for (const ExchangeLineSpans::Span &span : lines.spans) {
        const QString line = ExchangeLineText(bytes, span, lines.utf8);
        const QStringView user = LineField(QStringView(line).left(MaxExchangeLineLength),
                                           UserIdField);
        if (!lastLines || user != lastUser) {
            lastUser = user.toString();
            lastLines = &index.m_byUser[lastUser];
        }
        lastLines->append(span);
        if (!index.m_hasOrderLine)
            index.m_hasOrderLine = std::any_of(line.cbegin(), line.cend(),
                                               [](QChar c) { return !c.isSpace(); });
    }
    return index;
}

QStringList OrderFileIndex::linesOf(const QString &userId) const
{
    QStringList lines;
    for (const ExchangeLineSpans::Span &span : m_byUser.value(userId))
        lines << ExchangeLineText(m_bytes, span, m_utf8);
    return lines;
}

} // namespace ovra
