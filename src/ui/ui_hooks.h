#pragma once
// How windows reach what lies outside their own folder. Each window folder
// keeps one struct of hooks, read through one accessor:
//   - a link to a window of a sibling folder (a window folder never includes
//     a sibling's) starts empty, and its button does nothing, until
//     InstallWindowHooks() of the app fills it at start-up;
//   - a part of the desktop that tests stand in for (a dialog they answer
//     in the user's place, the message boxes, the help launcher) starts as
//     the desktop's own; a test puts its own in for a scope with ReplaceHook.
// This folder's hooks are the desktop's parts that every window shares.

#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

class MessageBoxes;
class QFont;
class QPrinter;
class QWidget;

namespace shell {
class Launcher;
}

struct UiWindowHooks {
    // The print dialog on the main printer; false when it is cancelled.
    std::function<bool(QWidget *parent, QPrinter &printer)> PrintDialog;
    // The font dialog on the main font; false when it is cancelled.
    std::function<bool(QWidget *parent, QFont &font)> FontDialog;
    // What starts the PDF reader of the help documents (not owned).
    shell::Launcher *HelpLauncher = nullptr;
    // The message, information, error and confirmation boxes (not owned).
    MessageBoxes *Boxes = nullptr;
};
UiWindowHooks &UiHooks();

// Puts a replacement in one hook for its lifetime and gives the hook back
// what it held before.
template <typename Hook>
class ReplaceHook {
public:
    ReplaceHook(Hook &hook, std::type_identity_t<Hook> replacement)
        : m_hook(hook), m_kept(std::exchange(hook, std::move(replacement)))
    {
    }
    ~ReplaceHook() { m_hook = std::move(m_kept); }
    ReplaceHook(const ReplaceHook &) = delete;
    ReplaceHook &operator=(const ReplaceHook &) = delete;

private:
    Hook &m_hook;
    Hook m_kept;
};
