#pragma once
// Comma-separated files as spreadsheet programs read them: UTF-8 with a
// byte-order mark (so accents come through), CRLF line ends, and a field in
// double quotes when it holds a comma, a quote, CR or LF (quotes doubled).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QTime>
#include <QVariant>

namespace ovra {

namespace csv {

// One field, quoted when it must be.
QString Field(const QString &text);
// One line: the fields joined by commas, ending in CRLF.
QString Row(const QStringList &fields);

// Writes a whole file: the header line, then one line per row. The file
// appears only when every byte was written; an earlier file stays as it was
// on failure, and *error names the file and why.
bool WriteFile(const QString &path, const QStringList &header, const QList<QStringList> &rows,
               QString *error);

// The text a value takes in a file: numbers unformatted (whole numbers in
// decimal, others in their shortest exact form with "."), dates as
// YYYY-MM-DD, times as hh:mm:ss, a date and time as "YYYY-MM-DD hh:mm:ss";
// NULL is empty.
QString Text(qint64 value);
QString Text(double value);
QString Text(const QDate &value);
QString Text(const QTime &value);
QString Text(const QDateTime &value);
QString Text(const QVariant &value);

// Writes a file line by line, for lists too long to hold twice in memory.
// Nothing replaces the target until commit() succeeds.
class Writer {
public:
    explicit Writer(const QString &path);
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool open(QString *error);
    void addRow(const QStringList &fields);
    // One field of the current line; endRow() closes the line.
    void addField(const QString &text);
    // The same for a whole number, written as Text(value) writes it.
    void addNumber(qint64 value);
    void endRow();
    bool commit(QString *error);

private:
    // The comma before every field of a line but its first.
    void separate();
    QSaveFile m_file;
    QStringEncoder m_utf8{QStringEncoder::Utf8};
    QByteArray m_buffer;
    QString m_line;
    bool m_firstField = true;
    bool m_failed = false;
    qint64 m_written = 0; // bytes handed to the file
    void flush();
};

} // namespace csv

} // namespace ovra
