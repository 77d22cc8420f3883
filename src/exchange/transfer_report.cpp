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

// How long a complete line may wait for the step's write.
constexpr qint64 HoldMs = 100;
// How long a transfer may go on without a line on the stream.
constexpr qint64 ProgressEveryMs = 10000;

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
    if (m_pending && !m_all.isEmpty())
        Hold(m_all.last());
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
    // Already written or not: the stream gets the new state as a line of its own.
    m_pending = true;
    if (!m_out || m_maximum <= 0)
        return;
    const int step = int(qBound<qint64>(0, m_position, m_maximum) * 20 / m_maximum);
    if (step > m_printedStep || m_sincePrinted.hasExpired(ProgressEveryMs)) {
        m_printedStep = step;
        m_sincePrinted.start();
        Hold(line);
        WriteHeld();
        m_pending = false;
    }
}

void TextReport::StartProgress(qint64 maximum)
{
    // The lines before a transfer go out before its wait; the transfer line
    // itself once it stops changing.
    WriteHeld();
    m_maximum = maximum;
    m_position = 0;
    m_printedStep = 0;
    m_sincePrinted.start();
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
        Hold(m_all.last());
    m_pending = false;
    WriteHeld();
}

void TextReport::Hold(const QString &line)
{
    if (!m_out)
        return;
    m_held += line.toLocal8Bit();
    m_held += '\n';
    if (!m_sinceWrite.isValid() || m_sinceWrite.hasExpired(HoldMs))
        WriteHeld();
}

void TextReport::WriteHeld()
{
    if (!m_out || m_held.isEmpty())
        return;
    std::fwrite(m_held.constData(), 1, size_t(m_held.size()), m_out);
    std::fflush(m_out);
    m_held.clear();
    m_sinceWrite.start();
}

} // namespace ovra
