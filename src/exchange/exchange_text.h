#pragma once
// Exchange files are single-byte text (ISO 8859-1), as the central system
// reads and writes them: lines ended by CR LF (LF alone or CR alone is read too).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <stdexcept>

namespace ovra {

// A value that an exchange file cannot carry (a comma inside a field, a line
// break, a character outside ISO 8859-1); the text names the value.
class ExchangeFormatError : public std::runtime_error {
public:
    explicit ExchangeFormatError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// One line as bytes: ISO 8859-1 followed by CR LF.
QByteArray ExchangeLineBytes(const QString &line);

// Sizes far above any real scheme (10,000 users ordering every one of 53 weeks
// give an order file of about 85 MB, lines of under 200 characters, and a time
// table script of a few kilobytes); anything larger is refused unread.
inline constexpr qint64 MaxOrderArchiveBytes = 256 * 1024 * 1024;
inline constexpr qint64 MaxExtractedBytes = 256 * 1024 * 1024;
inline constexpr qint64 MaxOrderFileBytes = 256 * 1024 * 1024;
inline constexpr qint64 MaxTimetableScriptBytes = 1024 * 1024;
inline constexpr qsizetype MaxExchangeLineLength = 4096;

// "the line is longer than 4096 characters"
QString LineTooLongText();

// The lines of an exchange file, without their line ends: CR LF, LF and CR
// each end a line. A last line without a line end counts; a final line end
// opens no empty line. A leading UTF-8 byte-order mark is skipped and says
// that the rest is UTF-8 (read as ISO 8859-1 when it is not).
QStringList ExchangeTextLines(const QByteArray &bytes);

// Cuts text at CR, LF and CR LF; a last line without an end counts too.
// visit(offset, length) for each line.
template <typename Visit>
void ForEachLine(QByteArrayView text, Visit visit)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        visit(start, i - start);
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        visit(start, n - start);
}

// The same lines as places in the file's bytes, each read as text only when
// asked for, so that a large file is not held a second time as text.
struct ExchangeLineSpans {
    struct Span {
        qsizetype offset;
        qsizetype length;
    };
    QList<Span> spans;
    bool utf8 = false; // the file is UTF-8 (else ISO 8859-1)
};
ExchangeLineSpans ExchangeLinesOf(const QByteArray &bytes);
// Whether one line's bytes are valid UTF-8 (a file is UTF-8 only when every
// line is).
bool IsUtf8Line(QByteArrayView line);
// One line's bytes as text: UTF-8, or else ISO 8859-1.
QString ExchangeText(QByteArrayView line, bool utf8);
// The text of one line of them.
QString ExchangeLineText(const QByteArray &bytes, const ExchangeLineSpans::Span &span, bool utf8);

// Blanks (spaces and control characters) removed from both ends; the view
// form copies nothing.
QString TrimBlanks(const QString &text);

// The byte-order mark that says a file is UTF-8.
const QByteArray &Utf8Bom();
// Inline: an import trims every field of every line.
inline QStringView BlanksTrimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace ovra
