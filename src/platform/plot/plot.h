#pragma once
// Charts drawn by Qt Charts. The library is loaded when the first chart is
// made rather than at program start: few sessions open a chart, and Qt
// Charts with the OpenGL libraries it pulls in would add to every start.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;
class QWidget;

namespace plot {

struct ValueAxis {
    QString title;
    QString labelFormat; // printf style: "%.0f", "%d"
    double min = 0;
    double max = 1;
    bool niceNumbers = false; // widened to round tick values
    double tickInterval = 0;  // above 0: a tick every interval from tickAnchor
    double tickAnchor = 0;
};

struct BarSet {
    QString name;
    QColor color;
    QList<double> values;
    QList<int> marked; // indexes of the bars drawn in markedColor
    QColor markedColor;
};

// Bars by category; horizontal bars draw the first category at the bottom.
struct Bars {
    bool horizontal = false;
    double barWidth = 0.5; // share of a category's room
    QList<BarSet> sets;
    QStringList categories;
    int categoryLabelAngle = 0;
    ValueAxis values;
};

struct Line {
    QString name;
    QList<QPointF> points; // drawn with their points marked
    ValueAxis x;
    ValueAxis y;
};

struct Frame {
    QString objectName;
    QString title;
    bool legend = true; // at the top
    int margin = -1;    // pixels around the chart; below 0 the library's own
};

// A chart widget showing bars or a line. Shown again, it refills the series
// and axes it made the first time: a chart that drops an axis keeps drawing
// its labels until the event loop deletes it.
class Plot {
public:
    virtual ~Plot() = default;
    virtual QWidget *widget() = 0; // the chart itself, owned by its parent
    virtual void setTitle(const QString &title) = 0;
    virtual void showBars(const Bars &bars) = 0;
    virtual void showLine(const Line &line) = 0;
    // The chart drawn into target, scaled to it (a picture or a printed page).
    virtual void render(QPainter *painter, const QRectF &target) = 0;
};

// A chart as a child of parent, or null with the reason in *error when the
// chart library cannot be loaded.
Plot *NewPlot(QWidget *parent, const Frame &frame, QString *error);

// What stands where a chart goes: the chart (also put in *made), or, when
// the chart library cannot be loaded, a line saying why (*made null). Either
// way the widget takes the frame's object name.
QWidget *NewChartWidget(QWidget *parent, const Frame &frame, Plot **made);

// The chart library's file: "../lib/ovraclient" from the program's folder,
// where the build and the package both put it, unless tests name a folder.
QString LibraryFile();
void SetLibraryFolder(const QString &folder);

// What the chart library exports.
using MakePlot = Plot *(*)(QWidget *parent, const Frame &frame);
inline constexpr char MakePlotSymbol[] = "ovra_make_plot";

} // namespace plot
