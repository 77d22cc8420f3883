#pragma once
// Canvases that draw with QPainter: a printer page (a real printer or PDF
// output) and a bitmap for previews.

#include "platform/print/Canvas.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QPrinter;

namespace print {

// Drawing over an active QPainter, shared by the printer and the bitmap.
template <class Base>
class PainterCanvas : public CanvasState<Base> {
public:
    void textOut(int x, int y, const QString &text) override;
    int textWidth(const QString &text) const override;
    void moveTo(int x, int y) override { m_pos = QPoint(x, y); }
    void lineTo(int x, int y) override;
    void fillRect(const QRect &rect) override;

protected:
    // Metrics as the device lays the text out, also before painting starts.
    virtual QPaintDevice *device() const = 0;
    // A painter that has just begun holds its default font again.
    void forgetFont() const;

    mutable QPainter m_painter; // textWidth asks it for metrics
    QPoint m_pos;

private:
    // The pens of texts and lines, kept so that a painter given the one it
    // holds already has nothing to do.
    QPen m_textPen{QColor(Qt::black)};
    QPen m_linePen{QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin};

private:
    // What makes the font on the painter; a report sets the same one for
    // thousands of cells, and a new QFont each time costs more than the text.
    // The resolution is left out: a device keeps it while it is painted on.
    struct FontKey {
        QString name;
        int points = 0;
        bool bold = false;
        bool italic = false;
    };
    bool fontApplied() const;
    // Puts the canvas font on the active painter unless it is there already.
    void applyFont() const;

    // Widths of the texts a report sets in one font since the painter began.
    // Numbers are the bulk of them and rarely repeat: when the font sets the
    // characters of numbers side by side without kerning, a number's width is
    // the sum of its characters' advances, as the shaper would sum them. Other
    // texts are measured once and kept.
    struct FontWidths {
        QHash<QString, int> texts;
        bool numbersChecked = false;
        bool numbersAdditive = false;
        std::array<qint64, 18> numberAdvances{}; // 1/64 pixel, by NumberChar
    };
    // Fills the number advances of the applied font and checks every pair of
    // them sets to the sum of its two advances.
    void checkNumbers(FontWidths &widths) const;
    // Width of a number from the advances, or -1 for a text that is not one.
    int numberWidth(const FontWidths &widths, const QString &text) const;

    mutable std::optional<FontKey> m_applied;
    mutable std::optional<QFontMetrics> m_metrics; // of the applied font
    mutable int m_ascent = 0;
    mutable std::vector<std::pair<FontKey, FontWidths>> m_widths;
    mutable FontWidths *m_appliedWidths = nullptr;
};

// A bitmap page, for the print preview. The painter is active while the
// canvas lives; the image must outlive it.
class ImageCanvas : public PainterCanvas<Canvas> {
public:
    explicit ImageCanvas(QImage &image, int dpi = 96);
    ~ImageCanvas() override;
    QSize size() const override { return m_image.size(); }
    int resolution() const override { return m_dpi; }

protected:
    QPaintDevice *device() const override { return &m_image; }

private:
    QImage &m_image;
    int m_dpi;
};

// The pages of a QPrinter: a real printer or its PDF output. The printer is
// the caller's (the one chosen in the print dialog) and must outlive this.
class PrinterCanvas : public PainterCanvas<PageCanvas> {
public:
    explicit PrinterCanvas(QPrinter &printer);
    ~PrinterCanvas() override;

    // Printable area of the page in device pixels.
    QSize size() const override;
    int resolution() const override;

    void setOrientation(Orientation orientation) override;
    Orientation orientation() const override;
    void beginDoc() override;
    void newPage() override;
    void endDoc() override;
    bool printing() const override { return m_painter.isActive(); }

    QPrinter &printer() const { return m_printer; }

protected:
    QPaintDevice *device() const override;

private:
    QPrinter &m_printer;
};

} // namespace print
