#pragma once
// Reading from a terminal.

#include <memory>

namespace platform {

// True when standard input is a terminal.
bool StdinIsTerminal();

// While it lives, a terminal on standard input does not echo what is typed;
// the terminal's settings are put back as they were when it goes. Does
// nothing when standard input is not a terminal.
class StdinEchoOff {
public:
    StdinEchoOff();
    ~StdinEchoOff();
    StdinEchoOff(const StdinEchoOff &) = delete;
    StdinEchoOff &operator=(const StdinEchoOff &) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace platform
