#include "app/client_start.h"

#include "app/_mainf.h"
#include "app/end_on_signal.h"
#include "app/window_hooks.h"
#include "core/State.h"
#include "core/install_settings.h"
#include "core/program_folders.h"
#include "core/settings.h"
#include "db/_dm.h"
#include "ui/data_module.h"

#include "ui/accelerators.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLocale>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace ovra;

int RunClient(int argc, char **argv, const std::function<void(Tmainf &)> &shown)
{
#ifdef Q_OS_WIN
    // Started from the Start menu the client is in its program folder, which
    // an office user cannot write: it works in the user's own folder instead.
    {
        wchar_t self[MAX_PATH * 2];
        const DWORD length = ::GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
        const QString programDir =
            QFileInfo(QString::fromWCharArray(self, int(length))).absolutePath();
        QDir::setCurrent(folders::WorkingFolder(programDir, QDir::currentPath()));
    }
#endif
    LoadProgramState();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ovraclient"));
    InstallAccelerators();
    // Dates and numbers with decimals are shown the program's way, whatever the desktop.
    QLocale::setDefault(QLocale::c());
    install::InitInstallSettings(QApplication::arguments());

    Tdm data;
    const install::DatabaseLogin login = install::ReadDatabaseLogin();
    fbsql::Database::Params params;
    params.user = login.user;
    params.password = login.password;
    params.role = login.role;
    data.SetConnectionParams(params);
    SetDataModule(&data);

    // The engine's threads are born with the end signals held (see
    // HoldEndSignals); the attach runs while the main window is built, and
    // the window's show takes it.
    HoldEndSignals();
    data.BeginOpenDatabase(State.DBFileName);
    // Built while the attach runs. Only the scheme box is drawn once off screen
    // there: the style draws its frame from an image, and the first image read
    // loads Qt's image format plugins, which then stay out of the first paint.
    // Drawing the whole window there slowed the attach more than it saved.
    Tmainf mainf;
    mainf.GroupBox1->grab();
    InstallWindowHooks();
    mainf.show();
    EndOnSignals(); // after the main window attached the database
    if (shown)
        shown(mainf);
    // A signal that came while the start showed a box ended that box's loop
    // only: the program ends without waiting for another.
    const int rc = EndRequestedBySignal() ? 0 : app.exec();
    // Ended by a signal: the main window closes as a click on Exit closes it.
    if (mainf.isVisible())
        mainf.close();
    SetDataModule(nullptr);
    return rc;
}
