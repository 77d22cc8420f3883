#pragma once
// TPrn lays a ruled table out on printer pages: a centred title block, one to
// three rows of column headings, one text line per row, column lines, a footer
// with the page number, and page breaks that repeat the head. It shrinks the
// table font until the table fits the page width.
//
// Lengths are printer pixels; column widths are in characters (the width of
// "0" in the table font) and margins in lines (the table's line height).

#include "platform/print/Canvas.h"

#include <QFont>
#include <QString>

#include <array>
#include <bitset>
#include <stdexcept>
#include <vector>

// A table the page printer refuses: too many columns, column numbers out of
// range, or fewer widths than columns. Raised before anything is drawn.
class TableLayoutError : public std::invalid_argument {
public:
    explicit TableLayoutError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

class TPrn {
public:
    static constexpr int MaxCols = 150; // ColCount at most; 149 columns
    static constexpr int MaxBlockRows = 15;
    static constexpr int MaxBlockCols = 5;
    static constexpr int MaxLines = 10;
    static constexpr int MinFontSize = 4; // FitColumns shrinks no further

    int PageNo = 0;
    int ColCount = 0; // pieces of Headings: columns + 1
    int FontSize = 0; // base size in points; title lines use it
    int TitleHeight = 0;
    int PageHeight = 0;
    int LineHeight = 0;
    int CharWidth = 0;
    int TopMargin = 0;
    int BottomMargin = 0;
    int LeftMargin = 0;
    int Pad = 0; // half a character
    int GridTop = 0;
    int Y = 0;                    // top of the next text line
    std::bitset<256> LeftAligned; // every other column is right-aligned
    QString Title;
    QString SubTitle;
    QString SubTitle2;
    QString Headings; // "text;text;...;" (";" alone: no headings)
    QString Headings2;
    QString Headings3;
    QString Footer;
    std::array<QString, MaxLines + 1> Lines;  // 1..10
    std::vector<int> BlockWidths;             // elements 1..4 used
    std::vector<int> Widths;                  // element i: column i; 0 unused
    std::array<int, MaxCols + 1> Positions{}; // 1..150
    std::array<QString, MaxCols + 1> Head1;
    std::array<QString, MaxCols + 1> Head2;
    std::array<QString, MaxCols + 1> Cells; // 1..150, kept between lines
    std::array<QString, MaxCols + 1> Head3;
    std::array<int, MaxBlockCols + 1> BlockX{};                                // 1..5
    std::array<std::array<QString, MaxBlockCols + 1>, MaxBlockRows + 1> Block; // [1..15][1..5]
    bool NoHeadings = false;
    bool HasHeadings2 = false;
    bool HasHeadings3 = false;

    // Throws TableLayoutError when the fields describe a table that cannot be
    // laid out. Setup calls it first; a report may call it before it starts
    // the document, so that a refused table prints no page at all.
    void CheckLimits() const;

    // After the fields are filled and the document has begun.
    void Setup(print::PageCanvas &Canvas, int FontSize, int TopLines, int BottomLines,
               int LeftLines, const QFont &Font);
    void PageHeader(print::PageCanvas &Canvas);
    // Prints Cells[1 .. ColCount-1] on one line; Rule draws the line above it.
    void PrintLine(print::PageCanvas &Canvas, bool Bold, bool Rule);
    // Closes the last page and ends the document; the printer is left in portrait.
    void EndPrint(print::PageCanvas &Canvas);
    // Closes the page and starts the next set of pages, numbered from 1,
    // under the titles as they are then.
    void NewPageSet(print::PageCanvas &Canvas);

    static int CountColumns(const QString &Text);
    void SplitHeadings();
    void FitColumns(print::PageCanvas &Canvas);
    void ComputePositions();
    // The part of a left-aligned cell's text that fits its column.
    QString ClipToColumn(print::PageCanvas &Canvas, int Col, const QString &Text) const;
    void PrintCells(print::PageCanvas &Canvas, int FromCol, int ToCol, bool Bold);
    static void DrawLine(print::PageCanvas &Canvas, int X1, int Y1, int X2, int Y2);
    void DrawGrid(print::PageCanvas &Canvas);
    void PageFooter(print::PageCanvas &Canvas);
    void NewLine(print::PageCanvas &Canvas, int &Y, int Step);

    // Where texts go: centred over the table, and the cell placements.
    int CentredX(int TextWidth) const;
    bool IsLeftAligned(int Col) const;
    int HeadingX(int Col, int TextWidth) const;
    int CellX(int Col, int TextWidth) const;

private:
    void MeasureFont(print::PageCanvas &Canvas);
    // What HeadingX and CellX need of a text's width: none when left-aligned.
    int WidthFor(print::PageCanvas &Canvas, int Col, const QString &Text) const;
    void PrintCentred(print::PageCanvas &Canvas, const QString &Text);
    void PrintHeadingRow(print::PageCanvas &Canvas, const std::array<QString, MaxCols + 1> &Head);
    void Rule(print::PageCanvas &Canvas);
};
