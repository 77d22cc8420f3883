#pragma once
// Running the built programs and Firebird's own tools as a user would.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testprog {

struct Run {
    int exitCode = -1;   // -1: did not finish
    QString out;
    QString err;
};

Run RunProgram(const QString &program, const QStringList &args, int timeoutMs = 300000);

// The built ovractl (OVRA_TEST_BINARY/bin/ovractl).
QString OvractlPath();
Run Ovractl(const QStringList &args);

// The rows of a CSV file as Python's csv module reads them (UTF-8, a
// byte-order mark skipped); empty when python3 fails, with the reason in *error.
QList<QStringList> ReadCsvWithPython(const QString &path, QString *error = nullptr);

// Every table's row count and rows, as isql-fb prints them ordered by all
// their columns; two databases with equal rows give equal texts.
QString TableDump(const QString &connection, const QString &password = QStringLiteral("masterkey"));

} // namespace testprog
