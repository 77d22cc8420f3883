// The check of a name inside an archive: whatever the name, it is refused or
// becomes a path that stays inside the folder it is extracted into.
#include "fuzz_check.h"

#include "platform/zip/ziparchive.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Archive names reach the check as C strings: they end at the first NUL.
    const QString name = QString::fromUtf8(FuzzBytes(data, size).constData());
    const QString relative = archive::safeRelativePath(name);
    if (relative.isEmpty())
        return 0;
    FUZZ_CHECK(!relative.startsWith(u'/'));
    FUZZ_CHECK(!relative.contains(u':') && !relative.contains(u'\\'));
    const bool folder = relative.endsWith(u'/');
    FUZZ_CHECK(folder == QString(name).replace(u'\\', u'/').endsWith(u'/'));
    const QStringList parts = (folder ? relative.chopped(1) : relative).split(u'/');
    for (const QString &part : parts)
        FUZZ_CHECK(!part.isEmpty() && part != u'.' && part != QStringLiteral(".."));
    const QString root = QStringLiteral("/extract/here");
    FUZZ_CHECK(QDir::cleanPath(root + u'/' + relative).startsWith(root + u'/'));
    FUZZ_CHECK(archive::safeRelativePath(relative) == relative);
    return 0;
}
