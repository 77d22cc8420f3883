// Windows: the console's control events (Ctrl+C, Ctrl+Break, the console
// closed, the session's log-off and shutdown) and, for a program with
// windows, the session's end request stand where POSIX has its end signals.
#include "platform/os/signals.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <csignal>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

namespace platform {

namespace {

std::atomic<bool> g_held{false};
std::atomic<int> g_pending{0};
std::atomic<void (*)(int)> g_handler{nullptr};
std::function<void()> g_onSignal;
bool g_toEventLoop = false;

// The POSIX number a console event stands for: its exit status is the same.
int signalOf(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGTERM;
    default:      // the console closed, a log-off, a shutdown
        return 1; // SIGHUP
    }
}

void deliver(int signo)
{
    if (void (*handler)(int) = g_handler.load())
        handler(signo);
    else if (g_toEventLoop && qApp)
        QMetaObject::invokeMethod(
            qApp,
            [] {
                if (g_onSignal)
                    g_onSignal();
            },
            Qt::QueuedConnection);
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    const int signo = signalOf(event);
    if (g_held) {
        g_pending = signo;
    } else {
        deliver(signo);
    }
    // After a close, log-off or shutdown Windows ends the process when this
    // returns: give the event loop its time to close the database first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::Sleep(4000);
    return TRUE;
}

// The session's end asked of a program with windows (WM_QUERYENDSESSION).
class SessionEndFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "windows_generic_MSG")
            return false;
        // Asked first: the end is queued, and the window closes and lets the
        // database go while the session waits for the other programs.
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_QUERYENDSESSION) {
            if (g_held)
                g_pending = 1;
            else
                deliver(1);
        }
        return false;
    }
};

void installConsoleHandler()
{
    static const bool installed = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    Q_UNUSED(installed);
}

} // namespace

void HoldEndSignals()
{
    g_held = true;
}

void ReleaseEndSignals()
{
    g_held = false;
    if (const int signo = g_pending.exchange(0))
        deliver(signo);
}

bool EndSignalsToEventLoop(std::function<void()> onSignal)
{
    g_onSignal = std::move(onSignal);
    g_handler = nullptr;
    g_toEventLoop = true;
    installConsoleHandler();
    static SessionEndFilter *filter = nullptr;
    if (!filter && qApp) {
        filter = new SessionEndFilter;
        qApp->installNativeEventFilter(filter);
    }
    return true;
}

void HandleEndSignals(void (*handler)(int signo))
{
    g_handler = handler;
    installConsoleHandler();
}

void ExitAtOnce(const char *text, std::size_t length, int status)
{
    [[maybe_unused]] const int n = ::_write(2, text, unsigned(length));
    // No destructor, no exit handler and no DLL's detach code runs.
    ::TerminateProcess(::GetCurrentProcess(), UINT(status));
    ::_exit(status);
}

} // namespace platform
