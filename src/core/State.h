#pragma once
// The program state every window reads and writes: current scheme, water
// year, filter defaults, paths and values handed from one window to another.

#include "core/scheme_year.h"

#include <QDate>
#include <QString>

struct ProgramState {
    QString AppDir; // directory of the executable, with a trailing separator
    QString DBFileName = QStringLiteral("zivuvedura.fdb");
    QString PDFReader = QStringLiteral("SumatraPDF.exe");
    QString DefWeek = QStringLiteral("*ALL*");
    QString DefUserId = QStringLiteral("*ALL*");
    QString DefOrderType = QStringLiteral("*ALL*");
    int SchemeId = 0; // passed to the database as a 16-bit number
    QString SchemeName;
    int YearIndex = 0; // water year index: n stands for n+1993/n+1994
    QString YearDescr;
    int PickedWeek = 1;
    QDate WeekFromDate; // invalid stands for the zero date
    QDate WeekToDate;
    int FlowRates[3] = {0, 0, 0}; // positions 1 to 3 of an order's flow rates
    QString FlowRateList;
};

// The one process-wide record.
extern ProgramState State;

// The scheme and water year the windows are on.
ovra::SchemeYear CurrentSchemeYear();

// Puts every field back to its start value (used at start-up and by tests).
void ResetProgramState();

// Rewrites the settings file from the program state: five lines ended by CR LF,
// values as held. False (with the reason in `errorText`) when the file could
// not be written; the old file is then left as it was.
[[nodiscard]] bool WriteSettings(QString *errorText = nullptr);

// The first step of start-up: the five settings into the program state, and
// the picked week back to 1.
void LoadProgramState();
