#include "exchange/import_format.h"

#include <algorithm>

#include "exchange/exchange_session.h"
#include "exchange/exchange_text.h"
#include "exchange/upload_format.h"
#include "platform/fbsql/fbsql.h"

#include <QBuffer>

#include <array>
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

// The fields of an order line that an order reads, cut once: entry n is
// field n (from 1), as PickField would cut it from "," + line + ",". The
// line must outlive it.
class OrderLineFields {
public:
    // The last field an order reads; fields after it are never cut.
    static constexpr int Read = 44;

    // Held in place: a list grown per line showed in imports of many
    // thousand lines. One pass over the line, each field trimmed as it is
    // cut: a search per field cost more than the line's few characters.
    explicit OrderLineFields(QStringView line)
    {
        const QChar *const begin = line.data();
        const QChar *const end = begin + line.size();
        const QChar *from = begin;
        for (const QChar *p = begin; m_count < Read; ++p) {
            if (p != end && p->unicode() != u',')
                continue;
            m_parts[size_t(m_count++)] = BlanksTrimmed(QStringView(from, p));
            if (p == end)
                break;
            from = p + 1;
        }
    }

    QStringView view(int n) const
    {
        return n >= 1 && n <= m_count ? m_parts[size_t(n - 1)] : QStringView();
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
    std::array<QStringView, Read> m_parts;
    int m_count = 0;
};

// An order or water type as text: the codes the file nearly always holds
// are shared, so a line does not make a string of its own for them.
QString CodeText(QStringView code)
{
    if (code.size() == 1) {
        switch (code[0].unicode()) {
        case u'O':
            return QStringLiteral("O");
        case u'A':
            return QStringLiteral("A");
        case u'K':
            return QStringLiteral("K");
        case u'E':
            return QStringLiteral("E");
        case u'F':
            return QStringLiteral("F");
        default:
            break;
        }
    }
    return code.toString();
}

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
static_assert(OpenTimeField == OrderLineFields::Read);

// What a slot's hours are called when they do not fit, made only then.
class SlotHoursText {
public:
    explicit SlotHoursText(int k) : m_slot(k + 1) {}
    operator QString() const { return QStringLiteral("the hours of slot %1").arg(m_slot); }

private:
    int m_slot;
};

// The text, as the same string as the line before's when it is the same.
const QString &Repeated(QStringView text, QString &before)
{
    if (text != before || text.isNull() != before.isNull())
        before = text.toString();
    return before;
}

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
    return OrderLineReader(schemeId, yearIndex).read(line);
}

DayNightOrder OrderLineReader::read(const QString &line)
{
    if (line.size() > MaxExchangeLineLength)
        throw fbsql::ConversionError(LineTooLongText());
    const OrderLineFields fields(line);
    DayNightOrder order;
    order.SCHEME = m_scheme;
    order.YR = m_year;
    order.USERID = Repeated(fields.view(UserIdField), m_user);
    order.WEEKNO = fields.smallInteger(WeekField, QStringLiteral("the week"));
    order.ORDERTYPE = CodeText(fields.view(OrderTypeField));
    order.WATERTYPE = CodeText(fields.view(WaterTypeField));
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
    order.OPENTIME = Repeated(fields.view(OpenTimeField), m_openTime);
    if (const QString error = OpenTimeError(order.OPENTIME); !error.isEmpty())
        throw fbsql::ConversionError(error);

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

namespace {

ExchangeFileError cannotRead(const QString &name, const QIODevice &device)
{
    return ExchangeFileError(
        QStringLiteral("Cannot read the file %1: %2").arg(name, device.errorString()));
}

// Every line of the device from byte `from` on, read a block at a time:
// visit(offset, line) with the line's place in the file and its bytes
// without the line end, cut as ForEachLine cuts them. Only the block and a
// line that runs on past it are held.
template <typename Visit>
void ForEachLineOf(QIODevice &device, const QString &name, qint64 from, Visit visit)
{
    constexpr qint64 Block = 1 << 20;
    if (!device.seek(from))
        throw cannotRead(name, device);
    QByteArray held;
    qint64 heldAt = from; // where held begins in the file
    for (;;) {
        const qsizetype before = held.size();
        held.resize(before + Block);
        const qint64 got = device.read(held.data() + before, Block);
        if (got < 0)
            throw cannotRead(name, device);
        held.resize(before + got);
        if (got == 0) {
            ForEachLine(held, [&](qsizetype offset, qsizetype length) {
                visit(heldAt + offset, QByteArrayView(held).sliced(offset, length));
            });
            return;
        }
        // Up to the last line end that cannot be the CR of a CR LF whose LF
        // is still to come.
        qsizetype end = held.size() - 1;
        if (held[end] == '\r')
            --end;
        while (end >= 0 && held[end] != '\r' && held[end] != '\n')
            --end;
        if (end < 0)
            continue;
        const QByteArrayView whole = QByteArrayView(held).first(end + 1);
        ForEachLine(whole, [&](qsizetype offset, qsizetype length) {
            visit(heldAt + offset, whole.sliced(offset, length));
        });
        held.remove(0, end + 1);
        heldAt += end + 1;
    }
}

bool IsAscii(QByteArrayView bytes)
{
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// LineField over a line's bytes, for text of one byte a character.
QByteArrayView LineFieldBytes(QByteArrayView line, int n)
{
    qsizetype from = 0;
    for (int k = 1; k < n; ++k) {
        const qsizetype comma = line.indexOf(',', from);
        if (comma < 0)
            return {};
        from = comma + 1;
    }
    const qsizetype comma = line.indexOf(',', from);
    QByteArrayView field = line.sliced(from, (comma < 0 ? line.size() : comma) - from);
    while (!field.isEmpty() && static_cast<unsigned char>(field.front()) <= ' ')
        field = field.sliced(1);
    while (!field.isEmpty() && static_cast<unsigned char>(field.back()) <= ' ')
        field.chop(1);
    return field;
}

} // namespace

OrderFileIndex OrderFileIndex::fromBytes(const QByteArray &bytes)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return fromDevice(std::move(buffer), QString());
}

OrderFileIndex OrderFileIndex::fromFile(std::shared_ptr<QFile> file)
{
    const QString name = file->fileName();
    return fromDevice(std::move(file), name);
}

OrderFileIndex OrderFileIndex::fromDevice(std::shared_ptr<QIODevice> device, const QString &name)
{
    OrderFileIndex index;
    index.m_name = name;
    // A leading byte-order mark says UTF-8, but only when every line is
    // (else the whole file is ISO 8859-1): that is known before any line's
    // user is read. A line end is never part of a UTF-8 sequence.
    const bool bom = device->peek(Utf8Bom().size()) == Utf8Bom();
    const qint64 from = bom ? Utf8Bom().size() : 0;
    if (bom) {
        index.m_utf8 = true;
        ForEachLineOf(*device, name, from, [&](qint64, QByteArrayView line) {
            if (index.m_utf8)
                index.m_utf8 = IsUtf8Line(line);
        });
    }
    // A line too long to import still goes to its user, whose import it then
    // ends; its user id is read from the line's start alone. A file comes
    // sorted by user, so a line mostly goes where the one before it went.
    QString lastUser;
    Run *lastRun = nullptr;
    const auto startRun = [&](QString user, qint64 offset) {
        lastUser = std::move(user);
        QList<Run> &runs = index.m_byUser[lastUser];
        runs.append({offset, 0});
        lastRun = &runs.last();
    };
    // No character takes more than four bytes: enough for the line's start.
    const qsizetype startBytes = index.m_utf8 ? 4 * MaxExchangeLineLength + 4
                                              : MaxExchangeLineLength;
    ForEachLineOf(*device, name, from, [&](qint64 offset, QByteArrayView line) {
        ++index.m_lineCount;
        // The run before ends where this line begins, its line end with it.
        if (lastRun)
            lastRun->length = offset - lastRun->offset;
        // A start that is one byte a character (ISO 8859-1, or UTF-8 of
        // ASCII alone) gives its user id without becoming text.
        const QByteArrayView startOfLine = line.first(std::min(line.size(), MaxExchangeLineLength));
        if (!index.m_utf8 || IsAscii(startOfLine)) {
            const QByteArrayView user = LineFieldBytes(startOfLine, UserIdField);
            if (!lastRun || QLatin1StringView(user) != lastUser)
                startRun(QString::fromLatin1(user), offset);
        } else {
            const QString start = ExchangeText(line.first(std::min(line.size(), startBytes)), true);
            const QStringView user = LineField(QStringView(start).left(MaxExchangeLineLength),
                                               UserIdField);
            if (!lastRun || user != lastUser)
                startRun(user.toString(), offset);
        }
        // Read only up to the file's first line that is not blank.
        if (!index.m_hasOrderLine) {
            const QString text = ExchangeText(line, index.m_utf8);
            index.m_hasOrderLine = !std::all_of(text.cbegin(), text.cend(),
                                                [](QChar c) { return c.isSpace(); });
        }
    });
    if (lastRun)
        lastRun->length = device->size() - lastRun->offset;
    index.m_device = std::move(device);
    return index;
}

QStringList OrderFileIndex::linesOf(const QString &userId) const
{
    QStringList lines;
    const auto found = m_byUser.constFind(userId);
    if (found == m_byUser.cend())
        return lines;
    for (const Run &run : *found) {
        if (!m_device->seek(run.offset))
            throw cannotRead(m_name, *m_device);
        const QByteArray bytes = m_device->read(run.length);
        if (bytes.size() != run.length)
            throw cannotRead(m_name, *m_device);
        ForEachLine(bytes, [&](qsizetype offset, qsizetype length) {
            lines << ExchangeText(QByteArrayView(bytes).sliced(offset, length), m_utf8);
        });
    }
    return lines;
}

} // namespace ovra
