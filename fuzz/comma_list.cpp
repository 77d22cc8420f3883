// The comma list reader of the selection boxes: whatever the text, it ends,
// its items are no longer than the text, and the items written back as a
// quoted list read back the same.
#include "fuzz_check.h"

#include "db/comma_text.h"

using namespace ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzBytes(data, size));
    const QStringList items = CommaTextToList(text);
    FUZZ_CHECK(items.size() <= text.size() + 1);
    qsizetype length = 0;
    QStringList quoted;
    for (const QString &item : items) {
        length += item.size();
        QString inner = item;
        quoted << u'"' + inner.replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    FUZZ_CHECK(length <= text.size());
    FUZZ_CHECK(CommaTextToList(quoted.join(u',')) == items);
    return 0;
}
