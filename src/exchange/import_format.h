#pragma once
// Reading the central system's order file: its names on the server and on
// disk, the fields of a line, and the order that a line stands for.

#include "exchange/exchange_text.h"
#include "order_rules/DayNightOrder.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace ovra {

// The water year description without its "/" (20132014 for "2013/2014").
QString OrderYearPart(const QString &yearDescr);

// "wo_" + scheme + "_" + year part + ".zip", e.g. wo_3_20132014.zip; the year
// part goes through SafeFileName.
QString OrderArchiveName(int schemeId, const QString &yearDescr);

// The order file the archive holds: the archive's name with ".txt" for ".zip".
QString OrderFileName(const QString &archiveName);

// "/" + FTPREMOTEPATH + "/orders/" + archive name.
QString RemoteArchivePath(const QString &ftpRemotePath, const QString &archiveName);

// The text strictly between the n-th and the (n+1)-th delimiter (the 0th is
// the start of the line), blanks removed from both ends; empty when the line
// has fewer delimiters. "Tab" and "Space" name the tab and the blank.
QString PickField(const QString &line, const QString &delimiter, int n);

// Field n (from 1) of an order line, as PickField reads it from "," + line + ",".
QString OrderLineField(const QString &line, int n);

// True when the line's user id (field 3, without blanks around it) equals
// userId exactly; letter case counts.
bool OrderLineBelongsTo(const QString &line, const QString &userId);

// The order a line stands for, stored under the given scheme and year (the
// line's own fields 1 and 2 are not used). Slot k runs at rate A, B or C as
// its letter says; any other letter leaves the slot empty (NULL rate and
// hours). A cancel order ("K") stores its rates and its volume negated. Throws
// fbsql::ConversionError ("'12a' is not a valid integer value") for a week,
// rate or hours field that is not a decimal integer, ("'65548' is out of range
// for the hours of slot 1") for a value or total that its column cannot hold,
// and for a line longer than MaxExchangeLineLength.
DayNightOrder OrderFromLine(const QString &line, int schemeId, int yearIndex);

// OrderFromLine for the lines of one user, one after another: the user id
// and the open time, which mostly repeat from line to line, are shared with
// the order before instead of being made anew for each.
class OrderLineReader {
public:
    OrderLineReader(int schemeId, int yearIndex) : m_scheme(schemeId), m_year(yearIndex) {}
    DayNightOrder read(const QString &line);

private:
    int m_scheme;
    int m_year;
    QString m_user;
    QString m_openTime;
};

// The lines of an order file grouped by user id, so that an import reads the
// file once and still visits each user's lines in file order. The index keeps
// only where each user's lines lie; a user's lines are read from the file,
// and become text, only when asked for, so an import holds one user's lines
// at a time however large the file is.
class OrderFileIndex {
public:
    OrderFileIndex() = default;
    static OrderFileIndex fromBytes(const QByteArray &bytes);
    // Reads the open file through once; throws ExchangeFileError when it
    // cannot be read. The index keeps the file open to read users' lines.
    static OrderFileIndex fromFile(std::shared_ptr<QFile> file);

    // The user's lines in file order; empty when there are none. Throws
    // ExchangeFileError when the file can no longer be read.
    QStringList linesOf(const QString &userId) const;
    int lineCount() const { return m_lineCount; }
    // Whether a line holds more than blanks: a file without one has no orders.
    bool hasOrderLine() const { return m_hasOrderLine; }

    // A stretch of the file holding lines of one user, one after the other,
    // each with its line end.
    struct Run {
        qint64 offset;
        qint64 length;
    };

private:
    static OrderFileIndex fromDevice(std::shared_ptr<QIODevice> device, const QString &name);

    std::shared_ptr<QIODevice> m_device;
    QString m_name; // the file's name in messages
    bool m_utf8 = false;
    QHash<QString, QList<Run>> m_byUser;
    int m_lineCount = 0;
    bool m_hasOrderLine = false;
};

} // namespace ovra
