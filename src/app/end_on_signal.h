#pragma once
// A desktop logout, a shutdown or Ctrl+C ends the client as a click on Exit
// does: open dialogs are closed (a transfer is cancelled), the event loops
// end, and main() closes the main window, which writes the settings and ends
// the transaction and the attachment as closing always does.

// Holds SIGTERM, SIGINT and SIGHUP back in the calling thread: called before
// an attach, so that the engine's threads started by it never take them and
// one that arrives meanwhile waits for EndOnSignals instead of being lost to
// the engine's own handlers.
void HoldEndSignals();

// Installs the handlers of SIGTERM, SIGINT and SIGHUP and lets held signals
// through. The embedded engine puts handlers of its own in place when it
// attaches, so this is called again after every attach; it is cheap and
// idempotent.
void EndOnSignals();

// True once one of those signals arrived.
bool EndRequestedBySignal();
