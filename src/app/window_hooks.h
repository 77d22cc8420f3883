#pragma once
// The one place where a window learns how to open a window of another
// folder: the exchange windows, the Print buttons, the users window from the
// order windows and the time calculator from the users window. It fills the
// links of every folder's hooks (UiHooks, OrdersHooks, MasterdataHooks,
// MainHooks); the dialogs there keep the desktop's own.

// Called once at start-up, before any window opens.
void InstallWindowHooks();
