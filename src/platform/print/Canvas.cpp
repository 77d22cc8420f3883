#include "platform/print/Canvas.h"

namespace print {

namespace {
constexpr double ScreenDpi = 96.0;
}

PrinterError::PrinterError(const QString &message) : std::runtime_error(message.toStdString()) {}

int Canvas::fontHeight() const
{
    // Points to pixels, rounded half away from zero.
    const qint64 scaled = qint64(qAbs(fontSize())) * resolution();
    return int((scaled + 36) / 72);
}

void Canvas::setFont(const QFont &font)
{
    setFontName(font.family());
    int points = qRound(font.pointSizeF());
    // A font given in pixels is a screen font (96 per inch, as the font
    // dialog and the windows measure); its size on paper is the same in points.
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        points = qMax(1, qRound(font.pixelSize() * 72.0 / ScreenDpi));
    setFontSize(qMax(1, points));
    setBold(font.bold());
    setItalic(font.italic());
}

DocumentScope::DocumentScope(PageCanvas &canvas, Orientation orientation) : m_canvas(canvas)
{
    if (m_canvas.printing())
        throw PrinterError(QStringLiteral("Printing in progress"));
    m_canvas.setOrientation(orientation);
    try {
        m_canvas.beginDoc();
    } catch (...) {
        m_canvas.setOrientation(Orientation::Portrait);
        throw;
    }
}

DocumentScope::~DocumentScope()
{
    try {
        if (m_canvas.printing())
            m_canvas.endDoc();
    } catch (...) {
        // Already leaving with an error of its own, or the pages are out.
    }
    m_canvas.setOrientation(Orientation::Portrait);
}

} // namespace print
