#pragma once
// A page canvas that draws nothing and keeps every call, for tests: texts with
// their font, lines with their pen, fills, and the document's pages.

#include "platform/print/Canvas.h"

#include <QHash>
#include <QList>

namespace print {

class RecordingCanvas : public CanvasState<PageCanvas> {
public:
    enum class Kind { Text, MoveTo, LineTo, Fill, BeginDoc, NewPage, EndDoc, Orientation };

    struct Op {
        Kind kind = Kind::Text;
        int page = 0;       // 1 for the first page of the document, 0 outside one
        int x = 0, y = 0;   // text top-left, pen target, or fill rectangle corner
        int x1 = 0, y1 = 0; // LineTo: where the line starts
        int w = 0, h = 0;   // Fill: size
        QString text;
        QString fontName;
        int fontSize = 0;
        int fontHeight = 0;
        bool bold = false;
        int penWidth = 0;
        QColor color; // text colour or fill colour
        Orientation orientation = Orientation::Portrait;
    };

    struct Line {
        int page, x1, y1, x2, y2, penWidth;
        bool operator==(const Line &) const = default;
    };

    // portraitSize: printable page in pixels at dpi; landscape swaps it.
    // The default is an A4 sheet at 600 dpi less a sixth of an inch on each side.
    explicit RecordingCanvas(QSize portraitSize = QSize(4761, 6816), int dpi = 600);

    void textOut(int x, int y, const QString &text) override;
    int textWidth(const QString &text) const override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void fillRect(const QRect &rect) override;
    QSize size() const override;
    int resolution() const override { return m_dpi; }

    void setOrientation(Orientation orientation) override;
    Orientation orientation() const override { return m_orientation; }
    void beginDoc() override;
    void newPage() override;
    void endDoc() override;
    bool printing() const override { return m_printing; }

    const QList<Op> &ops() const { return m_ops; }
    QList<Op> texts() const; // every text, in drawing order
    QList<Op> textsOn(int page) const;
    QList<Line> lines() const; // every line drawn, in order
    // The first text equal to s (page 0: any page); nullptr when there is none.
    const Op *findText(const QString &s, int page = 0) const;
    int pageCount() const { return m_pageCount; }
    int documentCount() const { return m_documents; }
    void clear();

private:
    static Op make(Kind kind);
    void record(Op op);

    QSize m_portrait;
    int m_dpi;
    Orientation m_orientation = Orientation::Portrait;
    bool m_printing = false;
    int m_page = 0;
    int m_pageCount = 0;
    int m_documents = 0;
    int m_x = 0, m_y = 0;
    QList<Op> m_ops;
    mutable QHash<QString, int> m_widthCache;
};

} // namespace print
