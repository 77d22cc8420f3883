/*
 * The hooks are built on the first UiHooks() call, and later calls return the same changeable
 * struct, so a replacement made by one caller is seen by the others.
 */
#include "ui/ui_hooks.h"

#include "platform/shell/shell.h"
#include "ui/ui_support.h"

#include <QDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

UiWindowHooks &UiHooks()
{
    // Declared before hooks, which keeps its address; both last until the program ends.
    static shell::DesktopLauncher desktop;
    static UiWindowHooks hooks{
        .PrintDialog =
            [](QWidget *parent, QPrinter &printer) {
                QPrintDialog dialog(&printer, parent);
                return dialog.exec() == QDialog::Accepted;
            },
        .FontDialog =
            [](QWidget *parent, QFont &font) {
                bool ok = false;
                const QFont chosen = QFontDialog::getFont(&ok, font, parent);
                // A cancelled dialog leaves the caller's font untouched.
                if (ok)
                    font = chosen;
                return ok;
            },
        .HelpLauncher = &desktop,
        .Boxes = &DialogBoxes(),
    };
    return hooks;
}
