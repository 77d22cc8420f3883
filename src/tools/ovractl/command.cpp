/*
 * Turns a command line into one run of a command. The options a command declares, together with
 * the shared ones, are matched against the tokens by Arguments, and what they leave is handed on
 * as plain words for the command to accept or refuse. RunCommand drives the rest in a fixed order:
 * shared settings, help, check, then a session where the command needs one, then run. Refusals and
 * other exceptions thrown from check onwards are turned into messages on standard error and an
 * exit code there. The usage and help texts are built from the same declarations, so they follow
 * whatever a command adds in its constructor.
 */
#include "command.h"

#include "session.h"

#include "core/install_settings.h"
#include "core/settings.h"
#include "platform/fbsql/fbsql.h"

#include <cstdio>
#include <optional>

using namespace ovra;

namespace {

// The value's name does more than fill the help: an option with an empty one is parsed as a flag,
// so valueName must not be empty here.
Option valueOption(const QString &name, const QString &valueName, const QString &description,
                   bool required = false)
{
    return {QCommandLineOption(name, description, valueName), required};
}

const Option &databaseOption()
{
    static const Option option = valueOption(
        QStringLiteral("database"), QStringLiteral("FILE"),
        QStringLiteral("the database file, or host/port:path on a server (else DBFileName of "
                       "./zivuvedura.cfg, else zivuvedura.fdb)"));
    return option;
}

// Taken first, by every command.
const QList<Option> &sharedOptions()
{
    // Built on first use and kept, so the references handed out stay good for the whole run.
    static const QList<Option> options{
        databaseOption(),
        valueOption(QStringLiteral("settings"), QStringLiteral("FILE"),
                    QStringLiteral("the installation settings (ovraclient.ini) to use instead of "
                                   "the installation's")),
        {QCommandLineOption(QStringLiteral("help"), QStringLiteral("this text")), false},
    };
    return options;
}

// Taken last, by the commands on a scheme and water year.
const QList<Option> &schemeYearOptions()
{
    static const QList<Option> options{
        valueOption(QStringLiteral("scheme"), QStringLiteral("ID"),
                    QStringLiteral("the scheme (else the database's default scheme)")),
        valueOption(QStringLiteral("year"), QStringLiteral("2013/2014"),
                    QStringLiteral("the water year (else the database's default year)")),
    };
    return options;
}

QString word(const Option &option)
{
    // Only the first name of an option counts, here and in the parser.
    return QStringLiteral("--") + option.spec.names().first();
}

// "--week N", or "--demo" for a flag.
QString named(const Option &option)
{
    const QString value = option.spec.valueName();
    return value.isEmpty() ? word(option) : word(option) + u' ' + value;
}

// In brackets when it may be left out.
QString usageOf(const Option &option)
{
    return option.required ? named(option) : u'[' + named(option) + u']';
}

// Two columns: the names padded to the widest, then the description.
void addColumns(QString &text, const QString &title, const QList<QPair<QString, QString>> &rows,
                qsizetype width)
{
    // No heading is written for a command without arguments.
    if (rows.isEmpty())
        return;
    text += QStringLiteral("\n") + title + QStringLiteral(":\n");
    for (const auto &[name, description] : rows)
        text += QStringLiteral("  ") + name.leftJustified(width) + QStringLiteral("  ")
                + description + u'\n';
}

} // namespace

// Options take their tokens in the order of the list, and each sees only what earlier ones left.
// With "FILE --week 3 --week 4" the first --week takes "3" and stops, so rest gives FILE, --week
// and 4.
Arguments::Arguments(const QList<Option> &options, const QStringList &tokens)
    : m_tokens(tokens), m_takenBy(tokens.size(), QString())
{
    for (const Option &option : options) {
        const QString name = option.spec.names().first();
        const QString exact = word(option);
        // Holds indexes into m_tokens, which need not be neighbours once an earlier option has
        // taken tokens from between them. That is why the value below is found at left[k + 1] and
        // not at i + 1.
        QList<qsizetype> left; // the tokens no option has taken yet
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            if (m_takenBy[i].isEmpty())
                left << i;
        }
        // A flag takes every token equal to it, so repeating one does no harm; an option with a
        // value stops at its first match.
        if (option.spec.valueName().isEmpty()) {
            for (qsizetype i : left) {
                if (m_tokens[i] == exact) {
                    m_takenBy[i] = name;
                    m_flags.insert(name);
                }
            }
            continue;
        }
        for (qsizetype k = 0; k < left.size(); ++k) {
            const qsizetype i = left[k];
            // As the last token left, the option has no value to take. It stays untaken and shows
            // up in rest, where RefuseBeyond can name it.
            if (m_tokens[i] == exact && k + 1 < left.size()) {
                m_takenBy[i] = m_takenBy[left[k + 1]] = name;
                m_values.insert(name, m_tokens[left[k + 1]]);
                break;
            }
            // For "--week=12" the cut is at 6 + 1, which leaves "12". "--week=" stores an empty
            // value: value then answers as if it were absent, but given says true.
            if (m_tokens[i].startsWith(exact + u'=')) {
                m_takenBy[i] = name;
                m_values.insert(name, m_tokens[i].mid(exact.size() + 1));
                break;
            }
        }
    }
}

bool Arguments::given(const QString &name) const
{
    // The last test finds an option that was named without a value and so was left among the
    // untaken tokens.
    return m_flags.contains(name) || m_values.contains(name)
           || rest().contains(QStringLiteral("--") + name);
}

QStringList Arguments::rest(const QStringList &notTaken) const
{
    QStringList left;
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        // The taker's name is stored for the option and for its value alike, so naming it in
        // notTaken brings both back, in their old places.
        if (m_takenBy[i].isEmpty() || notTaken.contains(m_takenBy[i]))
            left << m_tokens[i];
    }
    return left;
}

Command::Command(QString name, QString summary, Needs needs)
    : name(std::move(name)), summary(std::move(summary)), needs(needs)
{
}

Command::~Command() = default;

void Command::addArgument(const QString &syntax, const QString &description)
{
    m_arguments.append({syntax, description});
}

void Command::addOption(const QString &name, const QString &valueName, const QString &description,
                        bool required)
{
    m_options.append(valueOption(name, valueName, description, required));
}

void Command::addFlag(const QString &name, const QString &description)
{
    m_options.append({QCommandLineOption(name, description), false});
}

QList<Option> Command::allOptions() const
{
    // This order is the order of taking: the shared options choose their tokens before the
    // command's own, and --scheme and --year come last.
    QList<Option> all = sharedOptions() + m_options;
    if (needs == Needs::SchemeAndYear)
        all += schemeYearOptions();
    return all;
}

QString Command::usage() const
{
    QStringList parts;
    for (const Argument &argument : m_arguments)
        parts << argument.syntax;
    // The other commands accept --database as well, but only those that work on the file itself
    // show it in their usage line.
    if (needs == Needs::Database)
        parts << usageOf(databaseOption());
    for (const Option &option : m_options)
        parts << usageOf(option);
    if (needs == Needs::SchemeAndYear) {
        for (const Option &option : schemeYearOptions())
            parts << usageOf(option);
    }
    return parts.join(u' ');
}

QString Command::help() const
{
    QList<QPair<QString, QString>> arguments;
    for (const Argument &argument : m_arguments)
        arguments.append({argument.syntax, argument.description});
    QList<QPair<QString, QString>> options;
    // Its own first, then the shared ones.
    QList<Option> listed = m_options;
    if (needs == Needs::SchemeAndYear)
        listed += schemeYearOptions();
    // A command on no database takes --database as every command does, and
    // has no use for it.
    for (const Option &option : sharedOptions()) {
        if (needs != Needs::Nothing || option.spec.names() != databaseOption().spec.names())
            listed += option;
    }
    for (const Option &option : listed)
        options.append({named(option), option.spec.description()});
    // One width over both tables, so that the descriptions line up from the arguments down through
    // the options.
    qsizetype width = 0;
    for (const auto &row : arguments + options)
        width = qMax(width, row.first.size());
    QString text = QStringLiteral("Usage: ovractl ") + name + u' ' + usage() + u'\n' + summary
                   + u'\n';
    addColumns(text, QStringLiteral("Arguments"), arguments, width);
    addColumns(text, QStringLiteral("Options"), options, width);
    return text;
}

std::vector<std::unique_ptr<Command>> AllCommands()
{
    std::vector<std::unique_ptr<Command>> all;
    // Each call builds a fresh set of commands. One that isn't in this list can be neither run nor
    // found in the help.
    for (auto make : {CreateDatabaseCommand, SetPasswordCommand, SetSecretCommand, PrintCommand,
                      ExportCommand, DemandCommand, CanalWeekCommand, ScheduleCommand,
                      RestrictCanalCommand, LiftRestrictionCanalCommand, HistoryCommand,
                      UploadCommand, DownloadOrdersCommand, DownloadTimetableCommand, BackupCommand,
                      RestoreCommand, UpgradeDatabaseCommand, CheckDatabaseCommand})
        all.push_back(make());
    return all;
}

QString ProgramHelp(const std::vector<std::unique_ptr<Command>> &all)
{
    QString text = QStringLiteral("Usage: ovractl COMMAND [ARGS]");
    for (const Option &option : sharedOptions()) {
        // --help has no value name and is left out of this line; the last line of the text
        // mentions it.
        if (!option.spec.valueName().isEmpty())
            text += u' ' + usageOf(option);
    }
    text += QStringLiteral("\n\nCommands:\n");
    for (const auto &c : all)
        text += QStringLiteral("  ") + c->name + u' ' + c->usage() + QStringLiteral("\n      ")
                + c->summary + u'\n';
    return text + QStringLiteral("\nRun 'ovractl COMMAND --help' for one command.");
}

int RunCommand(Command &command, const QStringList &tokens)
{
    Arguments args(command.allOptions(), tokens);
    // Set before check, the session and run, so that all three work with the chosen settings.
    if (const QString settings = args.value(QStringLiteral("settings")); !settings.isEmpty())
        install::SetInstallSettingsPath(settings);
    args.m_database = args.value(QStringLiteral("database"));
    // An empty "--database=" counts as absent too and falls back to the setting.
    if (args.m_database.isEmpty())
        args.m_database = ReadSetting(QStringLiteral("DBFileName"),
                                      QStringLiteral("zivuvedura.fdb"));
    // Answered before check, so the help appears even when required options are missing, and no
    // session is opened for it.
    if (args.given(QStringLiteral("help"))) {
        Out() << command.help() << Qt::flush;
        return 0;
    }
    // The session ends after its command's last line: a failure to close it
    // is said below the command's own.
    std::optional<Session> session;
    try {
        command.check(args);
        if (command.needs == Command::Needs::SchemeAndYear) {
            session.emplace(args.database(), QStringLiteral("ovractl ") + command.name);
            // openFor reports failure as text and success as an empty string; the text is turned
            // into a refusal so that it ends the same way as the others.
            if (const QString why = session->openFor(args.scheme(), args.year()); !why.isEmpty())
                throw Refusal{why};
        }
        return command.run(args, session ? &*session : nullptr);
    } catch (const Refusal &refusal) {
        // Standard output is buffered in the stream, so it is flushed first to keep the lines
        // already written ahead of the error.
        Out().flush();
        Fail(refusal.reason);
        for (const QString &line : refusal.lines)
            std::fprintf(stderr, "  %s\n", qPrintable(line));
        return refusal.exitCode;
    } catch (const std::exception &e) {
        return Fail(fbsql::ErrorLine(e));
    }
}

void RefuseBeyond(const QStringList &words, qsizetype expected)
{
    // words[expected] is the first word too many: with three words and one expected, the second is
    // named.
    if (words.size() > expected)
        throw Refusal(QStringLiteral("unexpected argument '%1'").arg(words[expected]));
}

int WeekOf(const QString &text, WeekGiven given)
{
    bool ok = false;
    const int week = text.toInt(&ok);
    // Empty text and words make toInt clear ok; 0 and 54 are numbers but fall outside the range.
    // All of them are refused below.
    if (ok && week >= 1 && week <= 53)
        return week;
    throw Refusal{given == WeekGiven::ToOption
                      ? QStringLiteral("--week takes a week from 1 to 53")
                      : QStringLiteral("'%1' is not a week from 1 to 53").arg(text)};
}

QTextStream &Out()
{
    // One shared stream, so that text from different places comes out in the order it was written.
    static QTextStream stream(stdout);
    return stream;
}
