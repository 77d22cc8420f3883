#pragma once
// The signals by which a desktop logout, a shutdown or Ctrl+C asks a program
// to end: SIGTERM, SIGINT and SIGHUP.

#include <cstddef>
#include <functional>

namespace platform {

// Holds the end signals back in the calling thread; threads it starts
// afterwards inherit the hold.
void HoldEndSignals();
// Lets held end signals through in the calling thread; one that arrived
// meanwhile is delivered now.
void ReleaseEndSignals();

// Each end signal calls onSignal from the event loop of the application
// (which must exist), never from the handler itself. The first call makes
// the channel from the handler to the loop; every call installs the handlers
// again, since a library may have put its own in place. False when no
// channel could be made: the handlers are then left as they are.
bool EndSignalsToEventLoop(std::function<void()> onSignal);

// Installs handler for the end signals; it runs in the signal's context and
// may call async-signal-safe functions only, such as ExitAtOnce.
void HandleEndSignals(void (*handler)(int signo));

// Writes text to standard error and ends the process with status at once:
// no destructor and no exit handler runs. Async-signal-safe.
[[noreturn]] void ExitAtOnce(const char *text, std::size_t length, int status);

} // namespace platform
