#pragma once
// A desktop logout, a shutdown or Ctrl+C ends the client as a click on Exit
// does: open dialogs are closed (a transfer is cancelled), the event loops
// end, and main() closes the main window, which writes the settings and ends
// the transaction and the attachment as closing always does.

// Installs the handlers of SIGTERM, SIGINT and SIGHUP. The embedded engine
// puts handlers of its own in place when it attaches, so this is called again
// after every attach; it is cheap and idempotent.
void EndOnSignals();

// True once one of those signals arrived.
bool EndRequestedBySignal();
