#pragma once
// The one shape of an ovractl command: a class that declares its arguments
// and options, refuses wrong ones before anything is opened, and does its
// work, on a scheme and water year in a session when it says so. The
// options every command shares, the session, the help texts and the
// refusals are done once, here, for all of them.

#include "session.h"

#include <QCommandLineOption>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

class Session;

// An option of a command: its name, the name of its value (none for a flag)
// and what it is for. A required one is shown without brackets in the usage.
struct Option {
    QCommandLineOption spec;
    bool required = false;
};

// A positional argument, as the usage line writes it and the help explains it.
struct Argument {
    QString syntax; // "FILE.fbk", "weeks|schemes|users"
    QString description;
};

// The command line of one run, with the declared options taken out. An
// option is taken as "--week 12" or "--week=12", its first one only; a flag
// wherever it stands. What no option took (the arguments, a repeated or an
// undeclared option, an option without its value) is left, in order.
class Arguments {
public:
    Arguments(const QList<Option> &options, const QStringList &tokens);

    // The value of an option; empty when it was not given.
    QString value(const QString &name) const { return m_values.value(name); }
    // True when a flag was given, or an option was named (with a value or not).
    bool given(const QString &name) const;
    // What the options left, in order. The options named in notTaken count
    // as undeclared: for a command whose first argument decides its options.
    QStringList rest(const QStringList &notTaken = {}) const;

    // The shared options, as the run resolved them.
    QString database() const
    {
        return m_database;
    } // --database, else the settings', else "zivuvedura.fdb"
    QString scheme() const { return value(QStringLiteral("scheme")); }
    QString year() const { return value(QStringLiteral("year")); }

private:
    friend int RunCommand(class Command &command, const QStringList &tokens);
    QStringList m_tokens;
    QStringList m_takenBy; // per token: the option that took it, or empty
    QHash<QString, QString> m_values;
    QSet<QString> m_flags;
    QString m_database;
};

// Ends a command: "ovractl: <reason>" and each line below it, indented, on
// standard error, and the exit code.
struct Refusal {
    explicit Refusal(QString reason, int exitCode = 1, QStringList lines = {})
        : reason(std::move(reason)), exitCode(exitCode), lines(std::move(lines))
    {
    }
    QString reason;
    int exitCode;
    QStringList lines;
};

class Command {
public:
    enum class Needs {
        Nothing,
        Database,      // works on --database itself; the usage shows it
        SchemeAndYear, // takes --scheme and --year and runs in a session on them
    };

    Command(QString name, QString summary, Needs needs = Needs::Nothing);
    virtual ~Command();
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;

    const QString name;
    const QString summary; // one line: what it does
    const Needs needs;
    // Draws a PDF with fonts: it runs in Qt's GUI application, which every
    // other command does without (its platform, fonts and their memory).
    bool paints = false;

    // Refuses wrong arguments (throws a Refusal) before a database is opened.
    virtual void check(const Arguments &) {}
    // The work; session is open on the scheme and water year for a command
    // that needs them, else null. Returns the exit code; an exception ends
    // the command with its one-line text and exit code 1.
    virtual int run(const Arguments &args, Session *session) = 0;

    // Its own options and arguments, with what it shares with others.
    QList<Option> allOptions() const;
    const QList<Argument> &arguments() const { return m_arguments; }
    // "FILE [--demo] [--office-user NAME]": after "ovractl <name> ".
    QString usage() const;
    QString help() const;

protected:
    void addArgument(const QString &syntax, const QString &description);
    void addOption(const QString &name, const QString &valueName, const QString &description,
                   bool required = false);
    void addFlag(const QString &name, const QString &description);

private:
    QList<Argument> m_arguments;
    QList<Option> m_options;
};

// Every command, in the order the help lists them.
std::vector<std::unique_ptr<Command>> AllCommands();
// "Usage: ovractl COMMAND ..." with every command and its summary.
QString ProgramHelp(const std::vector<std::unique_ptr<Command>> &all);

// Takes the options out of tokens (the arguments after the command word),
// sets up what they share and runs the command: its help, its refusals and
// errors as one line each.
int RunCommand(Command &command, const QStringList &tokens);

// Refuses the first of words beyond the first `expected` ones:
// "unexpected argument 'x'".
void RefuseBeyond(const QStringList &words, qsizetype expected = 0);

// A week of the water year, 1 to 53, given to --week or as the WEEK
// argument; anything else is refused in the words of the one it was given to.
enum class WeekGiven { ToOption, AsArgument };
int WeekOf(const QString &text, WeekGiven given = WeekGiven::ToOption);

// Standard output of the commands that print with a stream.
QTextStream &Out();

// The commands, one factory each, for the list of AllCommands.
std::unique_ptr<Command> CreateDatabaseCommand();
std::unique_ptr<Command> SetPasswordCommand();
std::unique_ptr<Command> SetSecretCommand();
std::unique_ptr<Command> PrintCommand();
std::unique_ptr<Command> ExportCommand();
std::unique_ptr<Command> DemandCommand();
std::unique_ptr<Command> CanalWeekCommand();
std::unique_ptr<Command> ScheduleCommand();
std::unique_ptr<Command> RestrictCanalCommand();
std::unique_ptr<Command> LiftRestrictionCanalCommand();
std::unique_ptr<Command> HistoryCommand();
std::unique_ptr<Command> UploadCommand();
std::unique_ptr<Command> DownloadOrdersCommand();
std::unique_ptr<Command> DownloadTimetableCommand();
std::unique_ptr<Command> BackupCommand();
std::unique_ptr<Command> RestoreCommand();
std::unique_ptr<Command> UpgradeDatabaseCommand();
std::unique_ptr<Command> CheckDatabaseCommand();
