#include "exchange/exchange_text.h"

#include <QStringDecoder>

ExchangeFormatError::ExchangeFormatError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QByteArray ExchangeLineBytes(const QString &line)
{
    QByteArray bytes = line.toLatin1();
    bytes.append("\r\n");
    return bytes;
}

QString LineTooLongText()
{
    return QStringLiteral("the line is longer than %1 characters").arg(MaxExchangeLineLength);
}

namespace {

const QByteArray &Utf8Bom()
{
    static const QByteArray bom("\xEF\xBB\xBF");
    return bom;
}

// Cuts text at CR, LF and CR LF; a last line without an end counts too.
template <typename View, typename Line>
QStringList SplitLines(View text, Line line)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines << line(text.sliced(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << line(text.sliced(start));
    return lines;
}

} // namespace

QStringList ExchangeTextLines(const QByteArray &bytes)
{
    if (bytes.startsWith(Utf8Bom())) {
        // UTF-8 only when all of it is; otherwise the whole file is Latin-1.
        const QByteArrayView rest = QByteArrayView(bytes).sliced(Utf8Bom().size());
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(rest);
        if (utf8.hasError())
            text = QString::fromLatin1(rest);
        return SplitLines(QStringView(text), [](QStringView line) { return line.toString(); });
    }
    // Latin-1 line by line: a large order file is not held twice.
    return SplitLines(QByteArrayView(bytes),
                      [](QByteArrayView line) { return QString::fromLatin1(line); });
}

QStringView BlanksTrimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString TrimBlanks(const QString &text)
{
    const QStringView trimmed = BlanksTrimmed(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}
