#pragma once
// Running the built programs and Firebird's own tools as a user would.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace testprog {

struct Run {
    int exitCode = -1; // -1: did not finish
    QString out;
    QString err;
};

Run RunProgram(const QString &program, const QStringList &args, int timeoutMs = 300000);

// The built ovractl (OVRA_TEST_BINARY/bin/ovractl) and desktop client.
QString OvractlPath();
QString ClientPath();
Run Ovractl(const QStringList &args);

// The rows of a CSV file as Python's csv module reads them (UTF-8, a
// byte-order mark skipped); empty when python3 fails, with the reason in *error.
QList<QStringList> ReadCsvWithPython(const QString &path, QString *error = nullptr);

// Every table's row count and rows, as isql-fb prints them ordered by all
// their columns; two databases with equal rows give equal texts.
QString TableDump(const QString &connection, const QString &password = QStringLiteral("masterkey"));

// A program left running, as a desktop session or a scheduler starts it; it is
// killed when the test lets go of it.
class Background {
public:
    Background(const QString &program, const QStringList &args, const QProcessEnvironment &env,
               const QString &workingDir);
    ~Background();

    bool started() const;
    // Whether the program holds `file` open within `timeoutMs` (the client has
    // attached its database).
    bool waitHolding(const QString &file, int timeoutMs);
    // Whether the program catches `signo` and waits for its next event (a
    // window or a box shown, nothing left to do) within `timeoutMs`.
    bool waitCatching(int signo, int timeoutMs);
    // Sends `signo` and waits up to `withinMs`: the exit code, or -1 when the
    // program is still running then (it is killed) or crashed.
    int signalAndWait(int signo, int withinMs);
    QString output(); // standard output and error so far
    // The shared libraries the running program has loaded (/proc/PID/maps).
    QStringList loadedLibraries() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};

} // namespace testprog
