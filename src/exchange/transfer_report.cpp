#include "exchange/transfer_report.h"

#include "core/formats.h"

namespace ovra {

namespace {

void writeLine(FILE *stream, const QString &line)
{
    if (!stream)
        return;
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

QString TransferLine(qint64 position, qint64 maximum)
{
    const QString running = QStringLiteral("Transferring file . . .");
    if (maximum <= 0)
        return running;
    const double percent = double(position) / double(maximum) * 100.0;
    return running + FormatFloat(QStringLiteral("#.## %"), percent);
}

TextReport::~TextReport()
{
    Flush();
}

void TextReport::ClearLog()
{
    Flush();
    m_lines.clear();
}

void TextReport::Log(const QString &line)
{
    Flush();
    m_lines << line;
    m_all << line;
    m_pending = true;
}

void TextReport::ReplaceLastLine(const QString &line)
{
    if (m_lines.isEmpty()) {
        Log(line);
        return;
    }
    m_lines.last() = line;
    m_all.last() = line;
    if (!m_pending) {
        // Already written: the stream gets the new state as a line of its own.
        m_pending = true;
    }
}

void TextReport::StartProgress(qint64 maximum)
{
    m_maximum = maximum;
    m_position = 0;
}

void TextReport::ShowError(const QString &text)
{
    Flush();
    m_errorTexts << text;
    writeLine(m_errors ? m_errors : m_out, text);
}

void TextReport::Flush()
{
    if (m_pending && !m_all.isEmpty())
        writeLine(m_out, m_all.last());
    m_pending = false;
}

} // namespace ovra
