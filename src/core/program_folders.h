#pragma once
// Where an installation keeps its files. Beside a program whose folder can be
// written (a copy unpacked in an office folder, the build tree), everything
// stays beside it as it always has. An installed program (/usr/bin) cannot
// write there: its exchange folders go to the user's data folder, its settings
// to the user's configuration folder, and its help documents are read from the
// package's share folder.

#include <QString>

namespace ovra {

namespace folders {

// Whether files can be written into `programDir`.
bool ProgramFolderWritable(const QString &programDir);

// The folder below which "orders" and the downloaded time tables are kept,
// ending in a separator: `programDir` when it can be written, else
// "<user data>/ovraclient/" (the same for the client and ovractl; on Windows
// %LOCALAPPDATA%\ovraclient\).
QString ExchangeBase(const QString &programDir);

// The folder of the help documents, ending in a separator: "docs" beside the
// program, unless it is missing there and the installed package's share folder
// holds them.
QString HelpFolder(const QString &programDir);

// The installation settings file used when none is named: "ovraclient.ini"
// beside a program whose folder can be written, else the user's own copy in
// "<user config>/ovraclient/ovraclient.ini" (on Windows
// %APPDATA%\ovraclient\ovraclient.ini), made from the installed template
// (`templatePath`, empty for the package's) the first time it is asked for.
QString DefaultInstallSettingsFile(const QString &programDir,
                                   const QString &templatePath = QString());

// The folder the client works in: `current` unless it cannot be written (the
// program folder of an installed client started from the Start menu), then
// ExchangeBase(programDir), where its settings file and embedded database are
// kept for the user.
QString WorkingFolder(const QString &programDir, const QString &current);

// The template the package installs ("/etc/ovraclient.ini"; on Windows
// "ovraclient.ini.template" beside the programs).
QString InstalledSettingsTemplate();

} // namespace folders

} // namespace ovra
