// ovractl: creating databases, setting passwords and secrets, and the
// headless exchange and printing for offices that schedule them.
#include "commands.h"
#include "session.h"

#include "core/State.h"
#include "core/install_settings.h"
#include "core/settings.h"
#include "db/create_database.h"
#include "platform/fbsql/fblock.h"
#include "platform/fbsql/fbservice.h"
#include "platform/os/terminal.h"

#include <QGuiApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

CommonOptions g_common;

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Reads one line from standard input without echoing it on a terminal.
QString readSecretLine(const QString &prompt)
{
    const bool tty = platform::StdinIsTerminal();
    if (tty)
        fprintf(stderr, "%s", qPrintable(prompt));
    QString line;
    {
        const platform::StdinEchoOff quiet;
        // One stream for the run: it reads ahead, and a second one would find
        // the lines after the first gone.
        static QTextStream in(stdin);
        line = in.readLine();
    }
    if (tty)
        fprintf(stderr, "\n");
    return line;
}

int createDatabaseCommand(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool demo = TakeFlag(args, QStringLiteral("--demo"));
    QString officeUser = OptionValue(args, QStringLiteral("--office-user"));
    if (officeUser.isEmpty())
        officeUser = QStringLiteral("OFFICE");
    if (args.size() != 1)
        return Fail(QStringLiteral("create-database takes one FILE"));
    const bool served = fbsql::SplitConnection(args.first()).remote();
    try {
        CreateDatabaseFile(args.first(), DatabaseParams(), demo);
        // Through a server, desktops log in as the office user.
        if (served)
            GrantOfficeRole(args.first(), DatabaseParams(), officeUser);
    } catch (const std::exception &e) {
        return Fail(fbsql::ErrorLine(e));
    }
    out() << "Created " << args.first() << (demo ? " with demo data" : "") << Qt::endl;
    if (served)
        out() << "Granted the role ADMIN to " << officeUser.toUpper() << Qt::endl;
    return 0;
}

int setPassword(const QStringList &args)
{
    static const std::pair<const char *, install::PasswordKind> kinds[] = {
        {"empty-database", install::PasswordKind::EmptyDatabase},
        {"edit", install::PasswordKind::Edit},
        {"admin", install::PasswordKind::Admin},
    };
    if (args.size() != 1)
        return Fail(QStringLiteral("set-password takes one KIND: empty-database, edit or admin"));
    for (const auto &[name, kind] : kinds) {
        if (args.first() != QLatin1String(name))
            continue;
        // Only who knows the answer now may replace it.
        const QString current = readSecretLine(QStringLiteral("Current password: "));
        if (!install::CheckPassword(kind, current))
            return Fail(QStringLiteral("the current password for %1 is wrong; nothing was "
                                       "changed")
                            .arg(QLatin1String(name)));
        const QString answer = readSecretLine(QStringLiteral("New password: "));
        QString error;
        if (!install::SetPassword(kind, answer, &error))
            return Fail(error);
        out() << "Password for " << name << " changed" << Qt::endl;
        return 0;
    }
    return Fail(QStringLiteral("unknown password kind '%1'").arg(args.first()));
}

int setSecret(const QStringList &args)
{
    if (args.size() != 1 || (args.first() != QLatin1String("ftp") && args.first() != QLatin1String("database")))
        return Fail(QStringLiteral("set-secret takes ftp or database"));
    const QString value = readSecretLine(QStringLiteral("Secret: "));
    QString error;
    const auto which = args.first() == QLatin1String("ftp") ? install::Secret::FtpPassword
                                                            : install::Secret::DatabasePassword;
    if (!install::StoreSecret(which, value, &error))
        return Fail(error);
    out() << "Stored the " << args.first() << " password" << Qt::endl;
    return 0;
}

std::vector<OvractlCommand> commands()
{
    std::vector<OvractlCommand> all{
        {QStringLiteral("create-database"), QStringLiteral("FILE [--demo] [--office-user NAME]"),
         QStringLiteral("create a database file from the built-in schema with the standard "
                        "lookups; through a server, the office user (OFFICE) gets the role ADMIN"),
         createDatabaseCommand},
        {QStringLiteral("set-password"), QStringLiteral("empty-database|edit|admin"),
         QStringLiteral("change a password-prompt answer: the current one, then the new one, "
                        "each a line of standard input"),
         setPassword},
        {QStringLiteral("set-secret"), QStringLiteral("ftp|database"),
         QStringLiteral("store the FTP or database password (read from standard input)"), setSecret},
    };
    for (const OvractlCommand &c : ExtraCommands())
        all.push_back(c);
    return all;
}

void printHelp(const std::vector<OvractlCommand> &all)
{
    out() << "Usage: ovractl COMMAND [ARGS] [--database FILE] [--settings FILE]\n\nCommands:\n";
    for (const OvractlCommand &c : all)
        out() << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
    out() << "\nRun 'ovractl COMMAND --help' for one command." << Qt::endl;
}

} // namespace

std::vector<OvractlCommand> &ExtraCommands()
{
    static std::vector<OvractlCommand> extra;
    return extra;
}

const CommonOptions &Common()
{
    return g_common;
}

QString OptionValue(QStringList &args, const QString &option)
{
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == option && i + 1 < args.size()) {
            const QString v = args[i + 1];
            args.remove(i, 2);
            return v;
        }
        if (args[i].startsWith(option + QLatin1Char('='))) {
            const QString v = args[i].mid(option.size() + 1);
            args.removeAt(i);
            return v;
        }
    }
    return QString();
}

bool TakeFlag(QStringList &args, const QString &flag)
{
    return args.removeAll(flag) > 0;
}

int Fail(const QString &reason)
{
    fprintf(stderr, "ovractl: %s\n", qPrintable(reason));
    return 1;
}

int main(int argc, char **argv)
{
    fbsql::UseOwnLockFolder();
    // Printing needs fonts and a paint engine, never a screen: without a
    // platform of the caller's choice, ovractl runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Its start-up notes a missing desktop session (XDG_RUNTIME_DIR) on stderr,
    // which a scheduled command has no use for; errors still show.
    const QtMessageHandler standard = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                fprintf(stderr, "%s\n", qPrintable(message));
        });
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(standard);
    QStringList args = app.arguments().mid(1);
    const std::vector<OvractlCommand> all = commands();
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printHelp(all);
        return args.isEmpty() ? 1 : 0;
    }
    const QString name = args.takeFirst();
    g_common.command = QStringLiteral("ovractl ") + name;
    g_common.settings = OptionValue(args, QStringLiteral("--settings"));
    if (!g_common.settings.isEmpty())
        install::SetInstallSettingsPath(g_common.settings);
    g_common.database = OptionValue(args, QStringLiteral("--database"));
    if (g_common.database.isEmpty())
        g_common.database = ReadSetting(QStringLiteral("DBFileName"), QStringLiteral("zivuvedura.fdb"));
    for (const OvractlCommand &c : all) {
        if (c.name != name)
            continue;
        if (args.contains(QStringLiteral("--help"))) {
            out() << "Usage: ovractl " << c.name << " " << c.usage << "\n" << c.summary << Qt::endl;
            return 0;
        }
        return c.run(args);
    }
    return Fail(QStringLiteral("unknown command '%1' (see ovractl --help)").arg(name));
}
