#pragma once
// Where an exchange with the central system reports what it does: one log
// line per step, the transfer line rewritten in place with the percentage
// done, and a progress bar. The windows show it in their log memo; ovractl
// prints it; tests read it back.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace ovra {

class TransferReport {
public:
    virtual ~TransferReport() = default;

    virtual void ClearLog() = 0;
    virtual void Log(const QString &line) = 0;
    // Replaces the last line of the log (the running transfer line).
    virtual void ReplaceLastLine(const QString &line) = 0;
    // Position 0 of maximum bytes.
    virtual void StartProgress(qint64 maximum) = 0;
    virtual void SetProgress(qint64 position) = 0;
    // An error that the office must see at once (a damaged archive): the
    // windows show it in the error box.
    virtual void ShowError(const QString &text) = 0;
    // True once the user asked to stop (Close during a transfer).
    virtual bool StopRequested() const { return false; }
};

// "Transferring file . . ." followed by the share moved, formatted "#.## %"
// (45.5 per cent reads Transferring file . . .45.5 %).
QString TransferLine(qint64 position, qint64 maximum);

// Keeps the log as lines. Copy the lines to a stream (ovractl's standard
// output) as each line is complete; the transfer line each time it passes
// another 5 % or 10 seconds after the last, and once it stops changing. The stream gets them in one
// write per step (a transfer starting, an error, the end) or at most every 100 ms, not one a line:
// a week's upload logs a line for each of thousands of orders.
class TextReport : public TransferReport {
public:
    TextReport() = default;
    explicit TextReport(FILE *out, FILE *errors = nullptr) : m_out(out), m_errors(errors) {}
    ~TextReport() override;
    TextReport(const TextReport &) = delete;
    TextReport &operator=(const TextReport &) = delete;

    void ClearLog() override;
    void Log(const QString &line) override;
    void ReplaceLastLine(const QString &line) override;
    void StartProgress(qint64 maximum) override;
    void SetProgress(qint64 position) override { m_position = position; }
    void ShowError(const QString &text) override;

    // Writes the last line, if it is still pending, and every line held.
    void Flush();

    // Everything logged since the last clear; the lines of every run.
    const QStringList &Lines() const { return m_lines; }
    const QStringList &AllLines() const { return m_all; }
    const QStringList &Errors() const { return m_errorTexts; }
    qint64 Position() const { return m_position; }
    qint64 Maximum() const { return m_maximum; }

private:
    void Hold(const QString &line);
    void WriteHeld();

    FILE *m_out = nullptr;
    FILE *m_errors = nullptr;
    bool m_pending = false;
    QByteArray m_held; // complete lines not yet written to m_out
    QElapsedTimer m_sinceWrite;
    QStringList m_lines;
    QStringList m_all;
    QStringList m_errorTexts;
    qint64 m_position = 0;
    qint64 m_maximum = 0;
    // A long transfer's line goes to the stream every 5 % or 10 seconds.
    int m_printedStep = 0;
    QElapsedTimer m_sincePrinted;
};

} // namespace ovra
