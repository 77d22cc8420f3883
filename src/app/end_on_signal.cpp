#include "app/end_on_signal.h"

#include "ui/ui_support.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A desktop logout, a shutdown, Ctrl+C.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};

extern "C" void onSignal(int signo)
{
    const char byte = char(signo);
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

void endNow()
{
    g_requested = true;
    // A box that would open on the way out (an error while closing) waits for no one.
    ShowNoMoreBoxes();
    // Close the dialogs from the top: an exchange window cancels its transfer.
    for (int guard = 0; guard < 32; ++guard) {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            break;
        dialog->reject();
        if (QApplication::activeModalWidget() == dialog)
            break;   // busy: it closes itself when its work returns
    }
    // Ends every event loop, nested ones too; main() then closes the main window.
    QCoreApplication::exit(0);
}

void watchPipe()
{
    if (g_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], &byte, 1);
        endNow();
    });
}

sigset_t endSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signo : kEndSignals)
        sigaddset(&set, signo);
    return set;
}

} // namespace

void HoldEndSignals()
{
    const sigset_t set = endSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void EndOnSignals()
{
    watchPipe();
    if (g_pipe[1] >= 0) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signo : kEndSignals)
            ::sigaction(signo, &action, nullptr);
    }
    // A signal held back during the attach arrives now, at the new handler.
    const sigset_t set = endSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool EndRequestedBySignal()
{
    return g_requested;
}
