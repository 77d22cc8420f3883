/*
 * Keeps one shared table of functions for the file dialogs, the program folder and today's date,
 * filled with Qt defaults. It is handed out by reference, so an entry replaced by one caller
 * changes for all later ones.
 */
#include "app/main_hooks.h"

#include "core/State.h"

#include <QCoreApplication>
#include <QFileDialog>

using namespace ovra;

MainWindowHooks &MainHooks()
{
    static MainWindowHooks hooks{
        .DatabaseFile =
            [](QWidget *parent) {
                QFileDialog dialog(parent, QObject::tr("Open OVRA client database"));
                // A name typed without an extension gets this one: "water" becomes "water.fdb".
                dialog.setDefaultSuffix(QStringLiteral("fdb"));
                dialog.setNameFilters({QObject::tr("Firebird files (*.fdb)"),
                                       QObject::tr("All files (*.*)")});
                dialog.selectFile(State.DBFileName);
                dialog.setFileMode(QFileDialog::ExistingFile);
                if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                    return dialog.selectedFiles().first();
                // Cancelling gives an empty string, which callers must take as no choice.
                return QString();
            },
        .SaveFile =
            [](QWidget *parent, const QString &caption, const QString &proposal,
               const QString &filter) {
                return QFileDialog::getSaveFileName(parent, caption, proposal, filter);
            },
        .ProgramDir = [] { return QCoreApplication::applicationDirPath(); },
        .Today = [] { return QDate::currentDate(); },
    };
    return hooks;
}
