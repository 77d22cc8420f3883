// Backup, restore, upgrade and check of the scheme's database through
// Firebird's services, for the office's administrator and for scheduled work.
#include "commands.h"
#include "session.h"

#include "db/create_database.h"
#include "db/upgrade.h"
#include "platform/fbsql/fbexplain.h"
#include "platform/fbsql/fblock.h"
#include "platform/fbsql/fbservice.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// The engine's verbose output, one line at a time, as the work goes on.
void printProgress(const QString &line)
{
    out() << line << Qt::endl;
}

// The embedded engine asks on standard input for a further volume when a
// backup file ends too soon; no one answers a scheduled command.
void noQuestions()
{
    if (!std::freopen(QProcess::nullDevice().toLocal8Bit().constData(), "r", stdin))
        std::fclose(stdin);
}

int failWith(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const fbsql::DatabaseError *>(&e))
        return Fail(OneLine(fbsql::PlainMessage(*db)));
    return Fail(OneLine(QString::fromUtf8(e.what())));
}

int backup(const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Fail(QStringLiteral("backup takes one FILE.fbk"));
    const QString &file = args.first();
    noQuestions();
    try {
        fbsql::BackupDatabase(Common().database, file, DatabaseParams(), printProgress);
    } catch (const std::exception &e) {
        return failWith(e);
    }
    out() << "Backed up " << Common().database << " to " << file << Qt::endl;
    return 0;
}

// Exit status of an upgrade or check that found something to be done first
// (other programs attached, rows a rule refuses, a file of another version),
// and of a replacing restore refused while other programs have the file open.
constexpr int Refused = 2;

// The programs that have the target open, one line each; empty when none
// has. A file of this computer is looked at without attaching to it (an
// attach writes to the file); through a server, the server names them.
QStringList holdersOf(const QString &target)
{
    const fbsql::ConnectionParts parts = fbsql::SplitConnection(target);
    if (!parts.remote()) {
        const fbsql::FileHolder holder = fbsql::HolderOf(parts.path);
        if (!holder.held())
            return {};
        return {QStringLiteral("%1 (process %2) on this computer has the file open")
                    .arg(holder.program.isEmpty() ? QStringLiteral("a program") : holder.program)
                    .arg(holder.pid)};
    }
    fbsql::Database db;
    db.setParams(DatabaseParams());
    try {
        db.open(target);
    } catch (const fbsql::DatabaseError &) {
        return {};   // no database yet, or none to look into: the restore says why
    }
    fbsql::Transaction tr(db);
    tr.start();
    const QStringList others = OtherAttachments(db, tr);
    tr.commit();
    db.close();
    return others;
}

int restore(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool replace = TakeFlag(args, QStringLiteral("--replace"));
    const bool force = TakeFlag(args, QStringLiteral("--force"));
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--"))
        || args[1].startsWith(QLatin1String("--")))
        return Fail(QStringLiteral("restore takes FILE.fbk and TARGET"));
    const QString file = args[0];
    const QString target = args[1];
    const fbsql::ConnectionParts parts = fbsql::SplitConnection(target);
    if (!replace && fbsql::OnThisMachine(parts) && QFileInfo::exists(parts.path))
        return Fail(QStringLiteral("%1 already exists; give --replace to replace it").arg(target));
    noQuestions();
    // A file that desktops have open is not replaced under them: the server
    // would go on serving them the old one, and their work after the restore
    // would vanish with it.
    bool shutDown = false;
    if (replace) {
        const QStringList holders = holdersOf(target);
        // A program with the engine inside cannot be shut down from here.
        const bool embeddedHolder = !holders.isEmpty() && !fbsql::SplitConnection(target).remote();
        if (!holders.isEmpty() && (!force || embeddedHolder)) {
            fprintf(stderr, "ovractl: %s is not replaced while other programs have it open%s:\n",
                    qPrintable(target),
                    embeddedHolder ? "" : "; close them, or give --force to end their work");
            for (const QString &line : holders)
                fprintf(stderr, "  %s\n", qPrintable(line));
            return Refused;
        }
        if (!holders.isEmpty()) {
            try {
                fbsql::ShutDownDatabase(target, DatabaseParams());
            } catch (const std::exception &e) {
                return failWith(e);
            }
            shutDown = true;
            out() << "Shut down " << target << " for " << holders.size() << " other program(s)"
                  << Qt::endl;
        }
    }
    try {
        fbsql::RestoreDatabase(file, target, DatabaseParams(), replace, printProgress);
    } catch (const std::exception &e) {
        if (shutDown) {
            try {
                fbsql::BringDatabaseOnline(target, DatabaseParams());
            } catch (const std::exception &) {
                // The restore's error is the one to report.
            }
        }
        return failWith(e);
    }
    out() << "Restored " << file << " to " << target << Qt::endl;
    return 0;
}

int upgradeDatabase(const QStringList &argsIn)
{
    QStringList args = argsIn;
    QString officeUser = OptionValue(args, QStringLiteral("--office-user"));
    if (officeUser.isEmpty())
        officeUser = QStringLiteral("OFFICE");
    if (!args.isEmpty())
        return Fail(QStringLiteral("upgrade-database takes no arguments but --database FILE "
                                   "and --office-user NAME"));
    noQuestions();
    UpgradeOutcome outcome;
    try {
        outcome = UpgradeDatabase(Common().database, DatabaseParams(), QDate::currentDate(),
                                  printProgress);
        // Through a server, the desktops' office user gets the role the
        // upgrade brought (granting it again changes nothing).
        if (outcome.ok() && fbsql::SplitConnection(Common().database).remote())
            GrantOfficeRole(Common().database, DatabaseParams(), officeUser);
    } catch (const std::exception &e) {
        return failWith(e);
    }
    if (outcome.ok()) {
        out() << outcome.summary << Qt::endl;
        if (fbsql::SplitConnection(Common().database).remote())
            out() << "Granted the role ADMIN to " << officeUser.toUpper() << Qt::endl;
        return 0;
    }
    fprintf(stderr, "ovractl: %s\n", qPrintable(outcome.summary));
    for (const QString &line : outcome.lines)
        fprintf(stderr, "  %s\n", qPrintable(line));
    return outcome.result == UpgradeOutcome::Failed ? 1 : Refused;
}

int checkDatabase(const QStringList &args)
{
    if (!args.isEmpty())
        return Fail(QStringLiteral("check-database takes no arguments but --database FILE"));
    CheckOutcome outcome;
    try {
        outcome = CheckDatabase(Common().database, DatabaseParams());
    } catch (const std::exception &e) {
        return failWith(e);
    }
    for (const QString &line : outcome.report)
        out() << line << "\n";
    if (outcome.problems.isEmpty()) {
        out() << "All is well with " << Common().database << Qt::endl;
        return 0;
    }
    out().flush();
    fprintf(stderr, "ovractl: %lld problem(s) in %s:\n", qlonglong(outcome.problems.size()),
            qPrintable(Common().database));
    for (const QString &line : outcome.problems)
        fprintf(stderr, "  %s\n", qPrintable(line));
    return Refused;
}

// Registered when the program starts; this file is part of the program
// itself, so its static objects are always constructed.
const bool registered = [] {
    ExtraCommands().push_back(
        {QStringLiteral("backup"), QStringLiteral("FILE.fbk [--database DB]"),
         QStringLiteral("back the database up through Firebird's services (through a server, "
                        "FILE is written on the server's machine)"),
         backup});
    ExtraCommands().push_back(
        {QStringLiteral("restore"), QStringLiteral("FILE.fbk TARGET [--replace [--force]]"),
         QStringLiteral("restore a backup into a new database file; --replace replaces an "
                        "existing one only once the restore has succeeded, and not while other "
                        "programs have it open (exit status 2) unless --force ends their work"),
         restore});
    ExtraCommands().push_back(
        {QStringLiteral("upgrade-database"), QStringLiteral("[--database DB] [--office-user NAME]"),
         QStringLiteral("bring the database to this program's schema version, writing a backup "
                        "beside it first; exit status 2 when other programs have it open or rows "
                        "break a new rule (nothing is changed then)"),
         upgradeDatabase});
    ExtraCommands().push_back(
        {QStringLiteral("check-database"), QStringLiteral("[--database DB]"),
         QStringLiteral("the engine's validation of every page, the schema version and the rows "
                        "that break a rule; exit status 0 only when all is well, 2 when "
                        "something was found"),
         checkDatabase});
    return true;
}();

} // namespace
