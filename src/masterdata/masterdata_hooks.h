#pragma once
// The hooks of the master data windows (see ui/ui_hooks.h for the two kinds).
// Each is a link to a window of another folder or to a printed report; an
// empty one leaves its button without effect.

#include "ui/ui_hooks.h"

#include <QtGlobal>

#include <optional>

namespace fbsql {
class Query;
}

struct MasterdataWindowHooks {
    // The list reports over the window's open list, run after the print and
    // font dialogs.
    std::function<void(fbsql::Query &list)> SchemeListReport;
    std::function<void(fbsql::Query &list)> UsersListReport;
    std::function<void(fbsql::Query &list)> WeeksListReport;
    std::function<void(fbsql::Query &list)> CanalListReport;
    // The print preview of water users' statements for a scheme and water
    // year: one user's, or every user's without a user id.
    std::function<void(QWidget *parent, int scheme, int year, const std::optional<QString> &userId)>
        UsersStatement;
    // The time-available calculator, modal, its volume box preset to
    // `volume` (whole m3).
    std::function<void(QWidget *parent, qint64 volume)> TimeAvailable;
    // The time table download window, modal; the list is read again after it.
    std::function<void(QWidget *parent)> TimeTableDownload;
};
MasterdataWindowHooks &MasterdataHooks();
