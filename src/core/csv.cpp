/*
 * Turns values into text and rows into comma-separated lines, either as strings or streamed to a
 * file through Writer. Writer collects a line in m_line, encodes it into m_buffer at the end of
 * the row and passes the buffer to the file once it is large enough. The calls must run open, then
 * rows, then commit. A failed write is only remembered in m_failed along the way, and commit
 * reports it.
 */
#include "core/csv.h"

#include "platform/os/whole_file.h"

#include "core/formats.h"

#include <QFileInfo>

#include <charconv>

namespace ovra {

namespace csv {

namespace {

// 1,048,576 bytes. The size is checked after a whole line, so the buffer can exceed this by part
// of a line.
constexpr qsizetype FlushSize = 1 << 20;

bool NeedsQuotes(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

void AppendField(QString &line, const QString &text)
{
    if (!NeedsQuotes(text)) {
        line += text;
        return;
    }
    // For example, a"b becomes "a""b".
    line += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            line += QLatin1Char('"');
        line += c;
    }
    line += QLatin1Char('"');
}

QString Reason(const QString &path, const QString &why)
{
    return QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).absoluteFilePath(), why);
}

} // namespace

QString Field(const QString &text)
{
    QString out;
    AppendField(out, text);
    return out;
}

QString Row(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        AppendField(line, fields[i]);
    }
    line += QLatin1String("\r\n");
    return line;
}

bool WriteFile(const QString &path, const QStringList &header, const QList<QStringList> &rows,
               QString *error)
{
    Writer writer(path);
    if (!writer.open(error))
        return false;
    writer.addRow(header);
    for (const QStringList &row : rows)
        writer.addRow(row);
    // Write errors of the rows above surface here, as addRow returns nothing.
    return writer.commit(error);
}

QString Text(qint64 value)
{
    return QString::number(value);
}

QString Text(double value)
{
    // The 'f' form avoids exponents, and the shortest precision still reads back as the same
    // double: 0.1 stays 0.1.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString Text(const QDate &value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString Text(const QTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("hh:mm:ss")) : QString();
}

QString Text(const QDateTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

QString Text(const QVariant &value)
{
    // Tested before the type, because a null variant of a number type would otherwise convert to 0
    // and look like a real value.
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return Text(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return Text(value.toDouble());
    case QMetaType::QDate:
        return Text(value.toDate());
    case QMetaType::QTime:
        return Text(value.toTime());
    case QMetaType::QDateTime:
        return Text(value.toDateTime());
    default:
        return value.toString();
    }
}

Writer::Writer(const QString &path) : m_file(path) {}

bool Writer::open(QString *error)
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = Reason(m_file.fileName(), m_file.errorString());
        return false;
    }
    // The byte-order mark waits in the buffer, so it leaves with the first flush and is counted in
    // m_written.
    m_buffer = QByteArrayLiteral("\xEF\xBB\xBF");
    return true;
}

void Writer::addRow(const QStringList &fields)
{
    for (const QString &f : fields)
        addField(f);
    endRow();
}

void Writer::separate()
{
    // A flag is needed because an empty m_line does not prove that no field was added: an empty
    // field followed by x must give ,x.
    if (!m_firstField)
        m_line += QLatin1Char(',');
    m_firstField = false;
}

void Writer::addField(const QString &text)
{
    separate();
    AppendField(m_line, text);
}

void Writer::addNumber(qint64 value)
{
    separate();
    // Digits need no quotes.
    AppendNumber(m_line, value);
}

void Writer::endRow()
{
    m_line += QLatin1String("\r\n");
    // Encoded straight into the buffer, without a byte array per line.
    const qsizetype used = m_buffer.size();
    // requiredSpace is an upper bound, so the buffer grows to that first and is cut back to the
    // bytes really encoded.
    m_buffer.resize(used + m_utf8.requiredSpace(m_line.size()));
    char *end = m_utf8.appendToBuffer(m_buffer.data() + used, m_line);
    m_buffer.resize(end - m_buffer.constData());
    m_line.clear();
    m_firstField = true;
    if (m_buffer.size() >= FlushSize)
        flush();
}

void Writer::flush()
{
    // After one failure nothing more is written, but the buffer is still emptied, so a long list
    // does not pile up in memory.
    if (!m_failed && m_file.write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_written += m_buffer.size();
    m_buffer.clear();
}

bool Writer::commit(QString *error)
{
    // Sends the remainder below FlushSize. It comes first because it can itself set m_failed.
    flush();
    // A failed write keeps its own reason; the half file is thrown away.
    QString why = m_failed ? m_file.errorString() : QString();
    // The reason was copied above, before cancelling. CommitWhole is then skipped by the || below.
    if (m_failed)
        m_file.cancelWriting();
    if (m_failed || !platform::CommitWhole(m_file, m_written, &why)) {
        if (error)
            *error = Reason(m_file.fileName(), why);
        return false;
    }
    return true;
}

} // namespace csv

} // namespace ovra
