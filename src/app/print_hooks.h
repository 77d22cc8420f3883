#pragma once
// Plugs the printed lists and the application forms into the Print buttons
// of the windows: the week time table, schemes, users and flow rate orders
// print their list report on the main printer in the main font, and the day
// and night orders window opens the print preview of its listed orders.

// A part of InstallWindowHooks().
void InstallPrintHooks();
