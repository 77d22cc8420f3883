// The baseline of the client's start: a bare Qt window that attaches to the
// database file through Firebird's OO API with the client's login (user, role
// and password, one a line on standard input), ending once it has been
// painted; run by bench_cold_start.
#include "first_paint.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QWidget>

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::string user, role, password;
    std::getline(std::cin, user);
    std::getline(std::cin, role);
    std::getline(std::cin, password);
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper status(master->getStatus());
    IProvider *provider = master->getDispatcher();
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr,
                                                                 0);
    dpb->insertString(&status, isc_dpb_user_name, user.c_str());
    if (!password.empty())
        dpb->insertString(&status, isc_dpb_password, password.c_str());
    if (!role.empty())
        dpb->insertString(&status, isc_dpb_sql_role_name, role.c_str());
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    IAttachment *attachment = provider->attachDatabase(&status, argv[1],
                                                       dpb->getBufferLength(&status),
                                                       dpb->getBuffer(&status));
    dpb->dispose();

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(500, 337);
    new startbench::FirstPaint(&window);
    window.show();
    const int rc = app.exec();
    attachment->detach(&status);
    provider->release();
    status.dispose();
    return rc;
}
