#include "core/settings.h"

#include "platform/os/whole_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace ovra {

namespace {

QString &settingsPath()
{
    static QString path = QStringLiteral("zivuvedura.cfg");
    return path;
}

// Files written by earlier versions may be in the Windows code page rather
// than UTF-8; a file that is not valid UTF-8 is read as Latin-1.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

// Blanks and control characters at both ends go, nothing else.
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

void SetSettingsFilePath(const QString &path)
{
    settingsPath() = path.isEmpty() ? QStringLiteral("zivuvedura.cfg") : path;
}

QString SettingsFilePath()
{
    return settingsPath();
}

QString ReadSetting(const QString &key, const QString &defaultValue)
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    return SettingFromText(file.readAll(), key, defaultValue);
}

QString SettingFromText(const QByteArray &content, const QString &key, const QString &defaultValue)
{
    const QString text = decode(content);

    // A line ends at CR LF, LF or a lone CR, as the old text reader took them.
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text.at(end) != QLatin1Char('\n')
               && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        pos = end + 1;
        if (!line.startsWith(key, Qt::CaseSensitive))
            continue;
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        const QString value = trimControls((comma < 0 ? line : line.mid(comma + 1)).toString());
        if (!value.isEmpty())
            return value;
    }
    return defaultValue;
}

bool WriteSettingsFile(const QByteArray &content, QString *errorText)
{
    // The old file stays unless the new one reached the disk whole.
    QSaveFile file(settingsPath());
    QString why;
    bool ok = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    if (!ok)
        why = file.errorString();
    else
        ok = platform::CommitWhole(file, content.size(), &why);
    if (!ok && errorText)
        *errorText =
            QStringLiteral("Could not write the settings file %1: %2").arg(settingsPath(), why);
    return ok;
}

} // namespace ovra
