// A desktop that dies right after a clerk's OK, as a power cut ends it: the
// built orders window saves one order through its entry dialog on the file
// given, then the process kills itself with SIGKILL. Run by commit_test.
#include "modal.h"

#include "core/State.h"
#include "db/_dm.h"
#include "ui/data_module.h"
#include "orders/_capt_ordersf.h"
#include "orders/_t_ordersf.h"
#include "ui/ui_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <csignal>
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <cstdio>

using namespace ovra;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: saved_then_killed DATABASE\n");
        return 2;
    }
    Tdm data;
    fbsql::Database::Params login;
    login.user = QStringLiteral("SYSDBA");
    data.SetConnectionParams(login);
    if (!data.OpenDatabase(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(data.OpenError()));
        return 2;
    }
    SetDataModule(&data);
    State.SchemeId = 1;
    State.YearIndex = 33;
    State.YearDescr = Tdm::YearToDescr(33);
    data.LoadScheme(1);
    RecordingMessages messages;

    Tt_ordersf w;
    w.show();
    testui::WhenModal<Tcapt_ordersf>([](Tcapt_ordersf *d) {
        QTest::keyClicks(d->USERIDBox->lineEdit(), QStringLiteral("A001"));
        d->WEEKNOBox->setText(QStringLiteral("7"));
        d->QBox[0]->setText(QStringLiteral("120"));
        d->HBox[0]->setText(QStringLiteral("12"));
        d->NoteBox->setText(QStringLiteral("saved before the power cut"));
        d->OkBtn->click();
    });
    w.InsertBtn->click();
    if (!messages.texts().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(messages.texts().join(u'\n')));
        return 2;
    }
#ifdef Q_OS_WIN
    // The hard end of a desktop: no destructor, no detach.
    ::TerminateProcess(::GetCurrentProcess(), 9);
#else
    std::raise(SIGKILL);
#endif
    return 0;
}
