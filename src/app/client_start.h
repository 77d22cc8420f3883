#pragma once
// The desktop client's run: program state from the settings file, the main
// window, the data module, and the event loop until the window closes.

#include <functional>

class Tmainf;

// Runs the client. shown, when given, runs once the main window has been
// shown (a benchmark of the start watches its first paint from there).
int RunClient(int argc, char **argv, const std::function<void(Tmainf &)> &shown = {});
