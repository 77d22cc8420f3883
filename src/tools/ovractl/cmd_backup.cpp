// Backup, restore, upgrade and check of the scheme's database through
// Firebird's services, for the office's administrator and for scheduled work.
#include "command.h"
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

using namespace ovra;

namespace {

// The engine's verbose output, one line at a time, as the work goes on.
void printProgress(const QString &line)
{
    Out() << line << Qt::endl;
}

// The embedded engine asks on standard input for a further volume when a
// backup file ends too soon; no one answers a scheduled command.
void noQuestions()
{
    if (!std::freopen(QProcess::nullDevice().toLocal8Bit().constData(), "r", stdin))
        std::fclose(stdin);
}

// The engine's own words, on one line.
Refusal serviceFailure(const QString &command, const std::exception &e)
{
    if (const QString work = AdministratorsWork(command, e); !work.isEmpty())
        return Refusal(work);
    if (const auto *db = dynamic_cast<const fbsql::DatabaseError *>(&e))
        return Refusal(OneLine(fbsql::PlainMessage(*db)));
    return Refusal(OneLine(QString::fromUtf8(e.what())));
}

class Backup final : public Command {
public:
    Backup()
        : Command(QStringLiteral("backup"),
                  QStringLiteral("back the database up through Firebird's services (through a "
                                 "server, FILE is written on the server's machine)"),
                  Needs::Database)
    {
        addArgument(QStringLiteral("FILE.fbk"), QStringLiteral("the backup file to write"));
    }

    int run(const Arguments &args, Session *) override
    {
        const QStringList files = args.rest();
        if (files.size() != 1 || files.first().startsWith(QLatin1String("--")))
            throw Refusal{QStringLiteral("backup takes one FILE.fbk")};
        const QString &file = files.first();
        noQuestions();
        try {
            fbsql::BackupDatabase(args.database(), file, DatabaseParams(), printProgress);
        } catch (const std::exception &e) {
            throw serviceFailure(name, e);
        }
        Out() << "Backed up " << args.database() << " to " << file << Qt::endl;
        return 0;
    }
};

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
        return {}; // no database yet, or none to look into: the restore says why
    }
    fbsql::Transaction tr(db);
    tr.start();
    const QStringList others = OtherAttachments(db, tr);
    tr.commit();
    db.close();
    return others;
}

class Restore final : public Command {
public:
    Restore()
        : Command(QStringLiteral("restore"),
                  QStringLiteral("restore a backup into a new database file; --replace replaces "
                                 "an existing one only once the restore has succeeded, and not "
                                 "while other programs have it open (exit status 2) unless "
                                 "--force ends their work"))
    {
        addArgument(QStringLiteral("FILE.fbk"), QStringLiteral("the backup file"));
        addArgument(QStringLiteral("TARGET"),
                    QStringLiteral("the database file to make, or host/port:path on a server"));
        addFlag(QStringLiteral("replace"), QStringLiteral("replace TARGET if it exists"));
        addFlag(QStringLiteral("force"),
                QStringLiteral("with --replace: end the work of the programs that have it open"));
    }

    int run(const Arguments &args, Session *) override
    {
        const bool replace = args.given(QStringLiteral("replace"));
        const bool force = args.given(QStringLiteral("force"));
        const QStringList files = args.rest();
        if (files.size() != 2 || files[0].startsWith(QLatin1String("--"))
            || files[1].startsWith(QLatin1String("--")))
            throw Refusal{QStringLiteral("restore takes FILE.fbk and TARGET")};
        const QString &file = files[0];
        const QString &target = files[1];
        const fbsql::ConnectionParts parts = fbsql::SplitConnection(target);
        if (!replace && fbsql::OnThisMachine(parts) && QFileInfo::exists(parts.path))
            throw Refusal{
                QStringLiteral("%1 already exists; give --replace to replace it").arg(target)};
        noQuestions();
        // A file that desktops have open is not replaced under them: the server
        // would go on serving them the old one, and their work after the restore
        // would vanish with it.
        bool shutDown = false;
        if (replace) {
            const QStringList holders = holdersOf(target);
            // A program with the engine inside cannot be shut down from here.
            const bool embeddedHolder = !holders.isEmpty()
                                        && !fbsql::SplitConnection(target).remote();
            if (!holders.isEmpty() && (!force || embeddedHolder))
                throw Refusal{QStringLiteral("%1 is not replaced while other programs have it "
                                             "open%2:")
                                  .arg(target, embeddedHolder
                                                   ? QString()
                                                   : QStringLiteral("; close them, or give "
                                                                    "--force to end their work")),
                              Refused, holders};
            if (!holders.isEmpty()) {
                try {
                    fbsql::ShutDownDatabase(target, DatabaseParams());
                } catch (const std::exception &e) {
                    throw serviceFailure(name, e);
                }
                shutDown = true;
                Out() << "Shut down " << target << " for " << holders.size() << " other program(s)"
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
            throw serviceFailure(name, e);
        }
        Out() << "Restored " << file << " to " << target << Qt::endl;
        return 0;
    }
};

class Upgrade final : public Command {
public:
    Upgrade()
        : Command(QStringLiteral("upgrade-database"),
                  QStringLiteral("bring the database to this program's schema version, writing a "
                                 "backup beside it first; exit status 2 when other programs have "
                                 "it open or rows break a new rule (nothing is changed then)"),
                  Needs::Database)
    {
        addOption(QStringLiteral("office-user"), QStringLiteral("NAME"),
                  QStringLiteral("through a server, the user the desktops log in as (OFFICE), "
                                 "who gets the role the upgrade brings"));
    }

    int run(const Arguments &args, Session *) override
    {
        QString officeUser = args.value(QStringLiteral("office-user"));
        if (officeUser.isEmpty())
            officeUser = QStringLiteral("OFFICE");
        if (!args.rest().isEmpty())
            throw Refusal{QStringLiteral("upgrade-database takes no arguments but --database "
                                         "FILE and --office-user NAME")};
        noQuestions();
        const QString database = args.database();
        UpgradeOutcome outcome;
        try {
            outcome = UpgradeDatabase(database, DatabaseParams(), QDate::currentDate(),
                                      printProgress);
            // Through a server, the desktops' office user gets the role the
            // upgrade brought (granting it again changes nothing).
            if (outcome.ok() && fbsql::SplitConnection(database).remote())
                GrantOfficeRole(database, DatabaseParams(), officeUser);
        } catch (const std::exception &e) {
            throw serviceFailure(name, e);
        }
        if (!outcome.ok())
            throw Refusal{outcome.summary, outcome.result == UpgradeOutcome::Failed ? 1 : Refused,
                          outcome.lines};
        Out() << outcome.summary << Qt::endl;
        if (fbsql::SplitConnection(database).remote())
            Out() << "Granted the role ADMIN to " << officeUser.toUpper() << Qt::endl;
        return 0;
    }
};

class Check final : public Command {
public:
    Check()
        : Command(QStringLiteral("check-database"),
                  QStringLiteral("the engine's validation of every page, the schema version and "
                                 "the rows that break a rule; exit status 0 only when all is "
                                 "well, 2 when something was found"),
                  Needs::Database)
    {
    }

    int run(const Arguments &args, Session *) override
    {
        if (!args.rest().isEmpty())
            throw Refusal{QStringLiteral("check-database takes no arguments but --database FILE")};
        CheckOutcome outcome;
        try {
            outcome = CheckDatabase(args.database(), DatabaseParams());
        } catch (const std::exception &e) {
            throw serviceFailure(name, e);
        }
        for (const QString &line : outcome.report)
            Out() << line << "\n";
        if (!outcome.problems.isEmpty())
            throw Refusal{QStringLiteral("%1 problem(s) in %2:")
                              .arg(outcome.problems.size())
                              .arg(args.database()),
                          Refused, outcome.problems};
        Out() << "All is well with " << args.database() << Qt::endl;
        return 0;
    }
};

} // namespace

std::unique_ptr<Command> BackupCommand()
{
    return std::make_unique<Backup>();
}

std::unique_ptr<Command> RestoreCommand()
{
    return std::make_unique<Restore>();
}

std::unique_ptr<Command> UpgradeDatabaseCommand()
{
    return std::make_unique<Upgrade>();
}

std::unique_ptr<Command> CheckDatabaseCommand()
{
    return std::make_unique<Check>();
}
