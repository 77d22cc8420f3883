#pragma once
// The hooks of the main window (see ui/ui_hooks.h for the two kinds): all of
// them are what tests put in place of the desktop's.

#include "ui/ui_hooks.h"

#include <QDate>

struct MainWindowHooks {
    // The open dialog of Open: the chosen database file or empty.
    std::function<QString(QWidget *parent)> DatabaseFile;
    // A save dialog with its caption, proposed file and filter: the chosen
    // file or empty (the backup, a year's history).
    std::function<QString(QWidget *parent, const QString &caption, const QString &proposal,
                          const QString &filter)>
        SaveFile;
    // Where the program lives: the folder of the running executable.
    std::function<QString()> ProgramDir;
    // Today, for the year list and the dates the menu's items go by.
    std::function<QDate()> Today;
};
MainWindowHooks &MainHooks();
