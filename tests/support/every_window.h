#pragma once
// Every window and dialog of the client, each made as its menu or button
// makes it: for the tests that open them all (on a small screen, through
// the office server as the office user).

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace testui {

struct WindowCase {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> open;
};

class EveryWindow {
public:
    EveryWindow();
    ~EveryWindow();
    EveryWindow(const EveryWindow &) = delete;
    EveryWindow &operator=(const EveryWindow &) = delete;

    // The main window comes last: closing it closes the database.
    std::vector<WindowCase> cases();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace testui
