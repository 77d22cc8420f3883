#pragma once
// What the commands that work on a database share: the login of the
// installation, one data module for the run, and the scheme and water year.

#include "core/scheme_year.h"
#include "db/_dm.h"
#include "db/history.h"
#include "platform/fbsql/fbsql.h"

#include <QString>

#include <exception>
#include <optional>

// User, password and role of the installation settings.
fbsql::Database::Params DatabaseParams();

// A message of several lines on one line, for a command's one-line reason.
QString OneLine(const QString &text);

// When the database refused a command of the server's administrator (create,
// back up, restore, upgrade, check) to this login for lack of rights: the
// reason in plain words, naming who may run it. Empty for any other failure.
QString AdministratorsWork(const QString &command, const std::exception &e);

// Prints "ovractl: <reason>" on standard error and returns 1.
int Fail(const QString &reason);

// The data module of one run of a command on a database, handed to the
// logic it runs. A command that succeeded commits; any other end of the
// session rolls back before closing.
class Session {
public:
    // command: "ovractl upload", the place the history names.
    Session(const QString &database, const QString &command);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Opens the database and chooses a scheme and water year as the main
    // window does ("2013/2014"; an empty text takes the database's default,
    // files go below the program directory). Returns the failure as one
    // line, or nothing. Choosing reads the database, so it may throw as any
    // statement does.
    QString openFor(const QString &schemeText, const QString &yearText);
    // The run's one connection and transaction.
    Tdm &data() { return m_dm; }
    // What openFor chose.
    const ovra::SchemeYear &at() const { return m_at; }
    // The program directory, with its trailing separator.
    QString programDir() const;
    // What the command did stays; without it, the end of the session takes it back.
    void commit();

private:
    bool open();
    // "cannot open the database X: why", on one line.
    QString openFailure() const;

    const QString m_database;
    const QString m_command;
    Tdm m_dm;
    std::optional<ovra::HistoryPlace> m_place; // after m_dm: goes before it
    bool m_committed = false;
    ovra::SchemeYear m_at;
};
