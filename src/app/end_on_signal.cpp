#include "app/end_on_signal.h"

#include "platform/os/signals.h"
#include "ui/ui_support.h"

#include <QApplication>
#include <QDialog>

#include <atomic>

namespace {

std::atomic<bool> g_requested{false};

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
            break; // busy: it closes itself when its work returns
    }
    // Ends every event loop, nested ones too; main() then closes the main window.
    QCoreApplication::exit(0);
}

} // namespace

void HoldEndSignals()
{
    platform::HoldEndSignals();
}

void EndOnSignals()
{
    platform::EndSignalsToEventLoop(endNow);
    // A signal held back during the attach arrives now, at the new handler.
    platform::ReleaseEndSignals();
}

bool EndRequestedBySignal()
{
    return g_requested;
}
