#include "masterdata/_allocchartf.h"

#include "core/State.h"
#include "ui/ui_support.h"
#include "db/_dm.h"
#include "db/chart_queries.h"
#include "platform/plot/plot.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int BarRowHeight = 26;   // pixels per user: two bars and a readable label

const QColor AllocationColor(0x9D, 0xB8, 0xD6);
const QColor UsedColor(0x3A, 0x7D, 0x44);
const QColor OverColor(0xD0, 0x20, 0x20);

QString Label(const QString &userId, const QString &name)
{
    const QString shortName = name.size() > 22 ? name.left(21) + QChar(0x2026) : name;
    return shortName.isEmpty() ? userId : userId + QStringLiteral("  ") + shortName;
}

// Both charts: the legend at the top.
QWidget *NewChart(QWidget *parent, const char *name, plot::Plot **made)
{
    plot::Frame frame;
    frame.objectName = QLatin1String(name);
    return plot::NewChartWidget(parent, frame, made);
}

QString Reason(const QString &path, const QString &why)
{
    return QObject::tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

Tallocchartf::Tallocchartf(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("allocchartf"));
    setWindowTitle(tr("Allocation charts"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    WaterTypeBox = new QComboBox(this);
    WaterTypeBox->setObjectName(QStringLiteral("WaterTypeBox"));
    WaterTypeBox->addItems({tr("Quota"), tr("Extra"), tr("Flexy"), tr("All water types")});
    auto *waterLabel = new QLabel(tr("Water type"), this);
    waterLabel->setBuddy(WaterTypeBox);
    OverLabel = new QLabel(this);
    OverLabel->setObjectName(QStringLiteral("OverLabel"));
    SavePngBtn = new QPushButton(tr("Save PNG..."), this);
    SavePngBtn->setObjectName(QStringLiteral("SavePngBtn"));
    SavePdfBtn = new QPushButton(tr("Save PDF..."), this);
    SavePdfBtn->setObjectName(QStringLiteral("SavePdfBtn"));
    CloseBtn = new QPushButton(tr("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    for (QPushButton *b : {SavePngBtn, SavePdfBtn, CloseBtn})
        b->setAutoDefault(false);
    bar->addWidget(waterLabel);
    bar->addWidget(WaterTypeBox);
    bar->addSpacing(16);
    bar->addWidget(OverLabel, 1);
    bar->addWidget(SavePngBtn);
    bar->addWidget(SavePdfBtn);
    bar->addWidget(CloseBtn);
    layout->addLayout(bar);

    AllocChartView = NewChart(this, "AllocChartView", &m_allocChart);
    AllocScroll = new QScrollArea(this);
    AllocScroll->setObjectName(QStringLiteral("AllocScroll"));
    AllocScroll->setWidgetResizable(true);
    AllocScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AllocScroll->setWidget(AllocChartView);
    WeekChartView = NewChart(this, "WeekChartView", &m_weekChart);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(AllocScroll);
    split->addWidget(WeekChartView);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    SavePngBtn->setEnabled(hasCharts(nullptr));
    SavePdfBtn->setEnabled(hasCharts(nullptr));

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        resize(int(r.width() * 0.8), int(r.height() * 0.85));
    }

    connect(WaterTypeBox, &QComboBox::currentIndexChanged, this,
            Guarded([this] { fillAllocation(); }));
    connect(SavePngBtn, &QPushButton::clicked, this, Guarded([this] { SavePngBtnClick(); }));
    connect(SavePdfBtn, &QPushButton::clicked, this, Guarded([this] { SavePdfBtnClick(); }));
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
}

Tallocchartf::~Tallocchartf() = default;

void Tallocchartf::Refresh()
{
    HourglassCursor hourglass;
    fillAllocation();
    fillWeeks();
}

void Tallocchartf::fillAllocation()
{
    const auto water = ChartWater(WaterTypeBox->currentIndex());
    auto q = dm->NewQuery();
    OpenAllocationChart(*q, State.SchemeId, State.YearIndex, water);

    // A horizontal bar chart draws its first category at the bottom: the rows
    // go in from the last, so the highest share used stands at the top.
    plot::BarSet allocation;
    allocation.name = tr("Allocation (m3)");
    allocation.color = AllocationColor;
    plot::BarSet used;
    used.name = tr("Used (m3)");
    used.color = UsedColor;
    used.markedColor = OverColor;
    QStringList labels;
    double top = 0;
    for (int r = q->rowCount() - 1; r >= 0; --r) {
        const double alloc = q->value(r, 2).asDouble();
        const double use = q->value(r, 3).asDouble();
        allocation.values << alloc;
        used.values << use;
        labels << Label(q->value(r, 0).asString(), q->value(r, 1).asString());
        if (use > alloc)
            used.marked << int(labels.size()) - 1;
        top = qMax(top, qMax(alloc, use));
    }
    m_users.clear();
    m_overUsers.clear();
    for (int r = 0; r < q->rowCount(); ++r) {
        const QString id = q->value(r, 0).asString();
        m_users << id;
        if (q->value(r, 3).asDouble() > q->value(r, 2).asDouble())
            m_overUsers << id;
    }
    if (m_allocChart) {
        plot::Bars bars;
        bars.horizontal = true;
        bars.barWidth = 0.8;
        bars.sets << allocation << used;
        bars.categories = labels;
        bars.values.title = tr("m3");
        bars.values.labelFormat = QStringLiteral("%.0f");
        // Nothing used or allocated: whole steps all the same, not "0 0 1 1".
        bars.values.max = top > 0 ? top : 10;
        bars.values.niceNumbers = true;
        m_allocChart->showBars(bars);
        m_allocChart->setTitle(
            tr("%1, %2: allocation against use (%3), highest share used at the top")
                .arg(State.SchemeName, State.YearDescr, WaterTypeBox->currentText()));
    }
    // Every user keeps a readable row; the list scrolls when they do not fit.
    AllocChartView->setMinimumHeight(160 + BarRowHeight * int(labels.size()));
    OverLabel->setText(m_overUsers.isEmpty()
                           ? tr("No user has used more than the allocation.")
                       : m_overUsers.size() == 1
                           ? tr("In red: 1 user has used more than the allocation.")
                           : tr("In red: %1 users have used more than the allocation.")
                                 .arg(m_overUsers.size()));
}

void Tallocchartf::fillWeeks()
{
    if (!m_weekChart)
        return;
    auto q = dm->NewQuery();
    OpenWeeklyOrderVolume(*q, State.SchemeId, State.YearIndex);
    QList<QPointF> points;
    double top = 0;
    double bottom = 0;
    int lastWeek = 1;
    for (int r = 0; r < q->rowCount(); ++r) {
        const int week = q->value(r, 0).asInt();
        const double volume = q->value(r, 1).asDouble();
        points << QPointF(week, volume);
        top = qMax(top, volume);
        bottom = qMin(bottom, volume);
        lastWeek = qMax(lastWeek, week);
    }
    plot::Line line;
    line.name = tr("Ordered volume (m3), day and night orders");
    line.points = points;
    line.x.title = tr("Week");
    line.x.labelFormat = QStringLiteral("%d");
    line.x.min = 1;
    line.x.max = qMax(2, lastWeek);
    line.x.tickAnchor = 1;
    line.x.tickInterval = lastWeek > 26 ? 4 : 1;
    line.y.title = tr("m3");
    line.y.labelFormat = QStringLiteral("%.0f");
    line.y.min = bottom;
    line.y.max = top > bottom ? top : bottom + 10;
    line.y.niceNumbers = true;
    m_weekChart->showLine(line);
    m_weekChart->setTitle(
        tr("%1, %2: ordered volume per week").arg(State.SchemeName, State.YearDescr));
}

namespace {

// A chart lays out its title, legend and axes when the event loop comes
// round; a picture taken right after a change would show the old ones.
void SettleCharts()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

bool Tallocchartf::hasCharts(QString *error) const
{
    if (m_allocChart && m_weekChart)
        return true;
    if (error)
        *error = tr("There are no charts to save.");
    return false;
}

bool Tallocchartf::SavePng(const QString &path, QString *error)
{
    if (!hasCharts(error))
        return false;
    SettleCharts();
    const QSize top = AllocChartView->size();
    const QSize bottom = WeekChartView->size();
    QImage image(qMax(top.width(), bottom.width()), top.height() + bottom.height(),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        m_allocChart->render(&painter, QRectF(QPointF(0, 0), QSizeF(top)));
        m_weekChart->render(&painter, QRectF(QPointF(0, top.height()), QSizeF(bottom)));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = Reason(path, file.errorString());
        return false;
    }
    return true;
}

bool Tallocchartf::SavePdf(const QString &path, QString *error)
{
    if (!hasCharts(error))
        return false;
    SettleCharts();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = Reason(path, file.errorString());
        return false;
    }
    {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setResolution(150);
        pdf.setTitle(windowTitle());
        QPainter painter(&pdf);
        const QRect page = painter.viewport();
        const auto draw = [&](plot::Plot *chart) {
            // The chart keeps its proportions and fills the page's width or height.
            QSizeF size = chart->widget()->size();
            size.scale(page.size(), Qt::KeepAspectRatio);
            chart->render(&painter, QRectF(QPointF(0, 0), size));
        };
        draw(m_allocChart);
        pdf.newPage();
        draw(m_weekChart);
    }
    if (!file.commit()) {
        if (error)
            *error = Reason(path, file.errorString());
        return false;
    }
    return true;
}

QString Tallocchartf::chooseFile(const QString &caption, const QString &suffix,
                                 const QString &filter)
{
    QFileDialog dialog(this, caption);
    dialog.setObjectName(QStringLiteral("ChartSaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilters({filter, tr("All files (*)")});
    dialog.selectFile(QStringLiteral("allocation_charts.") + suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void Tallocchartf::SavePngBtnClick()
{
    const QString file = chooseFile(tr("Save charts as PNG"), QStringLiteral("png"),
                                    tr("PNG pictures (*.png)"));
    QString error;
    if (!file.isEmpty() && !SavePng(file, &error))
        Messages().error(error);
}

void Tallocchartf::SavePdfBtnClick()
{
    const QString file = chooseFile(tr("Save charts as PDF"), QStringLiteral("pdf"),
                                    tr("PDF files (*.pdf)"));
    QString error;
    if (!file.isEmpty() && !SavePdf(file, &error))
        Messages().error(error);
}

void OpenAllocationCharts(QWidget *parent)
{
    Tallocchartf window(parent);
    window.Refresh();
    window.exec();
}
