#pragma once
// The commands of ovractl: each takes its own arguments (after the command
// word) and returns the process exit code; a failure prints one line to stderr.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct OvractlCommand {
    QString name;
    QString usage;     // one line: arguments
    QString summary;   // one line: what it does
    std::function<int(const QStringList &args)> run;
};

// Commands beyond the built-in ones register themselves through this list.
std::vector<OvractlCommand> &ExtraCommands();

// Options every command takes, already removed from the arguments.
struct CommonOptions {
    QString database;   // --database, else the settings file's, else "zivuvedura.fdb"
    QString settings;   // --settings
    QString command;    // the command word, which the history names
};
const CommonOptions &Common();

// Reads the value after an option ("--week 12" or "--week=12"); empty when absent.
QString OptionValue(QStringList &args, const QString &option);
bool TakeFlag(QStringList &args, const QString &flag);

// Prints "ovractl: <reason>" and returns 1.
int Fail(const QString &reason);
