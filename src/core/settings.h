#pragma once
// The settings file zivuvedura.cfg: one "key,value" line per setting, read at
// start-up and rewritten when the main window closes.

#include <QByteArray>
#include <QString>

namespace ovra {

// Where the settings file is; "zivuvedura.cfg" in the current directory unless
// set otherwise (tests). An empty path restores the default.
void SetSettingsFilePath(const QString &path);
QString SettingsFilePath();

// The value of the first line that begins with `key` (case counts) and holds a
// non-empty value after its first comma, blanks and control characters trimmed;
// `defaultValue` when there is none or the file cannot be read. The file is
// opened anew for every key.
QString ReadSetting(const QString &key, const QString &defaultValue);

// The same rule applied to the bytes of a settings file.
QString SettingFromText(const QByteArray &content, const QString &key, const QString &defaultValue);

// Replaces the settings file by `content` once it is written completely.
// False (with the reason in `errorText`) when the file could not be written;
// the old file is then left as it was.
[[nodiscard]] bool WriteSettingsFile(const QByteArray &content, QString *errorText = nullptr);

} // namespace ovra
