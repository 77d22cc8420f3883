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

QString decodeText(const QByteArray &bytes)
{
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    if (!bytes.startsWith(utf8Bom))
        return QString::fromLatin1(bytes);
    const QByteArrayView rest = QByteArrayView(bytes).sliced(utf8Bom.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(rest);
    return utf8.hasError() ? QString::fromLatin1(rest) : text;
}

} // namespace

QStringList ExchangeTextLines(const QByteArray &bytes)
{
    const QString text = decodeText(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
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
