#pragma once
// The hooks of the order windows (see ui/ui_hooks.h for the two kinds).

#include "ui/ui_hooks.h"

class Tt_ordersf;
class Tt_qhf;

struct OrdersWindowHooks {
    // Links to the exchange, printing and master data windows.

    // The upload window, day and night kind; called only with a week filter.
    std::function<void(Tt_ordersf &)> Upload;
    // The download window; the list is read again when it returns.
    std::function<void(Tt_ordersf &)> Download;
    // The print preview of the application forms; the paging is set up first.
    std::function<void(Tt_ordersf &)> Print;
    // The users window, modal.
    std::function<void(QWidget *parent)> UsersWindow;
    // The upload of the listed flow rate orders of the week in WEEKNOBox
    // (never "*ALL*" when called).
    std::function<void(Tt_qhf &)> FlowRateUpload;
    // The flow rate orders' list report over the window's open list, run
    // after the print and font dialogs.
    std::function<void(Tt_qhf &)> FlowRateListReport;

    // Dialogs that tests answer.

    // The week picker: true when it closed with OK (PickedWeek then holds the week).
    std::function<bool(QWidget *parent)> WeekPicker;
    // The save dialog of the week demand's PDF: it gets the proposed file and
    // returns the chosen one or empty.
    std::function<QString(QWidget *parent, const QString &proposal)> WeekDemandPdfFile;
};
OrdersWindowHooks &OrdersHooks();
