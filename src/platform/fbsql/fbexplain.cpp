#include "fbexplain.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace fbsql {

namespace {

bool anyOf(const DatabaseError &error, std::initializer_list<intptr_t> codes)
{
    for (intptr_t code : codes)
        if (error.hasCode(code))
            return true;
    return false;
}

QString withDetail(const QString &plain, const DatabaseError &error)
{
    return plain + QStringLiteral("\n\n") + error.message();
}

} // namespace

bool ConnectionLost(const DatabaseError &error)
{
    return anyOf(error, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost,
                         isc_lost_db_connection, isc_att_shutdown, isc_shutdown});
}

QString PlainMessage(const DatabaseError &error)
{
    if (anyOf(error, {isc_lock_conflict, isc_update_conflict, isc_deadlock}))
        return withDetail(QStringLiteral("Another user is changing the same record at this "
                                         "moment, so this change was not saved. Try again "
                                         "once the other user has saved or cancelled."),
                          error);
    if (error.hasCode(isc_net_connect_err))
        return withDetail(QStringLiteral("The database server cannot be reached."), error);
    if (ConnectionLost(error))
        return withDetail(QStringLiteral("The connection to the database server was lost. "
                                         "Changes not saved before are gone; start the program "
                                         "again once the server is running."),
                          error);
    return error.message();
}

bool HeldByAnotherProgram(const DatabaseError &error)
{
    return error.hasCode(isc_already_opened);
}

namespace {

// Who has the file open, as far as /proc shows this user: a program of its
// own ("ovraclient, process 4242"), a Firebird server, or nobody to be seen
// (another user's program, or a server this user may not look into).
struct Holder {
    enum Kind { Program, Server, Unseen } kind = Unseen;
    QString program;
};

Holder holderOf(const QString &file)
{
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        if (pid.toLongLong(&number) == QCoreApplication::applicationPid() || !number)
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        const QStringList links = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        const bool holds = std::any_of(links.cbegin(), links.cend(), [&](const QString &fd) {
            return QFileInfo(fds.filePath(fd)).symLinkTarget() == canonical;
        });
        if (!holds)
            continue;
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        const QString name = comm.open(QIODevice::ReadOnly)
            ? QString::fromLocal8Bit(comm.readAll()).trimmed()
            : QString();
        static const QStringList servers{QStringLiteral("firebird"), QStringLiteral("fbserver"),
                                         QStringLiteral("fb_smp_server"),
                                         QStringLiteral("fb_inet_server")};
        if (servers.contains(name))
            return {Holder::Server, QString()};
        return {Holder::Program,
                QStringLiteral("%1, process %2")
                    .arg(name.isEmpty() ? QStringLiteral("a program") : name, pid)};
    }
    return {};
}

} // namespace

QString OpenFailureMessage(const DatabaseError &error, const QString &connection)
{
    if (HeldByAnotherProgram(error)) {
        const QString file = Database::normalizeConnection(connection);
        // Another program opened it as a plain file too (a second client,
        // ovractl): that program is named, and no server is proposed.
        const Holder holder = holderOf(file);
        if (holder.kind == Holder::Program)
            return withDetail(QStringLiteral("The database file %1 is open in another program on "
                                             "this computer (%2). Close that program, or wait "
                                             "until it has finished, and try again.")
                                  .arg(file, holder.program),
                              error);
        if (holder.kind == Holder::Unseen)
            return withDetail(QStringLiteral("The database file %1 is open in another program on "
                                             "this computer: another user's client or ovractl, "
                                             "or a Firebird server. Try again once the other "
                                             "user has closed it; a file that a server serves is "
                                             "opened through the server (localhost:%1).")
                                  .arg(file),
                              error);
        return withDetail(QStringLiteral("The database file %1 is served by a Firebird server "
                                         "on this computer, so it cannot be opened as a plain "
                                         "file. Open it through the server instead: "
                                         "localhost:%1 (or localhost/PORT:%1 when the server "
                                         "listens on a port other than 3050).")
                              .arg(file),
                          error);
    }
    if (anyOf(error, {isc_network_error, isc_net_connect_err}))
        return withDetail(QStringLiteral("The database server of %1 cannot be reached.")
                              .arg(connection),
                          error);
    return PlainMessage(error);
}

} // namespace fbsql
