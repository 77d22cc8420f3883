// The settings file reader: whatever the file holds, a setting is its default
// or a non-empty value of one line, without line ends or blanks around it.
#include "fuzz_check.h"

#include "core/settings.h"

using namespace ovra;

namespace {

void checkSetting(const QByteArray &bytes, const QString &key)
{
    // A value can never begin with a control character, so this is no value.
    const QString fallback = QChar(1) + QStringLiteral("default");
    const QString value = SettingFromText(bytes, key, fallback);
    if (value == fallback)
        return;
    FUZZ_CHECK(!value.isEmpty());
    FUZZ_CHECK(!value.contains(u'\r') && !value.contains(u'\n'));
    FUZZ_CHECK(value.front().unicode() > 0x20 && value.back().unicode() > 0x20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    for (const char *key : {"DBFileName", "PDFReader", "DefWeek", "DefUserId", "DefOrderType", ""})
        checkSetting(bytes, QString::fromLatin1(key));
    return 0;
}
