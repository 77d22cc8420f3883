#pragma once
// The scheme and water year a piece of work is for, handed down by whoever
// chose them (the main window, or an ovractl command).

#include <QString>

namespace ovra {

struct SchemeYear {
    int SchemeId = 0; // passed to the database as a 16-bit number
    QString SchemeName;
    int YearIndex = 0; // water year index: n stands for n+1993/n+1994
    QString YearDescr; // as the main window shows it, e.g. "2013/2014"
};

} // namespace ovra
