// The order file as the import reads it: the lines, the user each belongs to,
// and the order each stands for. Whatever the file holds, a line is either an
// order whose every value fits its column or a conversion error.
#include "fuzz_check.h"

#include "exchange/exchange_text.h"
#include "exchange/import_format.h"
#include "platform/fbsql/fbsql.h"

#include <limits>

using namespace ovra;

namespace {

bool fitsSmallInt(qint64 v)
{
    return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
}

bool fitsInteger(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

void checkOrder(const QString &line, const DayNightOrder &order)
{
    FUZZ_CHECK(line.size() <= MaxExchangeLineLength);
    FUZZ_CHECK(order.SCHEME == 1 && order.YR == 33);
    FUZZ_CHECK(order.USERID == OrderLineField(line, 3));
    FUZZ_CHECK(fitsSmallInt(order.WEEKNO));
    const bool cancel = order.ORDERTYPE == OrderType::Cancel;
    for (const OrderSlot &slot : order.Slots) {
        // A slot is empty or holds a non-zero rate and hours that fit.
        FUZZ_CHECK(slot.Q.has_value() == slot.H.has_value());
        if (!slot.Q)
            continue;
        FUZZ_CHECK(*slot.Q != 0);
        FUZZ_CHECK(fitsSmallInt(*slot.H));
    }
    const OrderTotals totals = SlotTotals(order.Slots, cancel);
    FUZZ_CHECK(order.TOTALQ == totals.TOTALQ && order.TOTALH == totals.TOTALH);
    FUZZ_CHECK(fitsInteger(order.TOTALQ) && fitsSmallInt(order.TOTALH));
    FUZZ_CHECK(cancel ? order.TOTALQ <= 0 : order.TOTALQ >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const QStringList lines = ExchangeTextLines(bytes);
    for (const QString &line : lines) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        try {
            checkOrder(line, OrderFromLine(line, 1, 33));
        } catch (const fbsql::ConversionError &e) {
            FUZZ_CHECK(!e.message().isEmpty());
        }
    }

    // Every line is handed to exactly the user its third field names.
    const OrderFileIndex index = OrderFileIndex::fromBytes(bytes);
    FUZZ_CHECK(index.lineCount() == lines.size());
    for (qsizetype i = 0; i < lines.size() && i < 32; ++i) {
        const QString &line = lines[i];
        const QString user = OrderLineField(line.left(MaxExchangeLineLength), 3);
        FUZZ_CHECK(index.linesOf(user).contains(line));
        if (line.size() <= MaxExchangeLineLength)
            FUZZ_CHECK(OrderLineBelongsTo(line, user));
    }
    return 0;
}
