#pragma once
// "Allocation charts": for the current scheme and water year, each user's
// allocation against what the orders used (bars, the highest share used at
// the top, users beyond their allocation in red) and the scheme's ordered
// volume per week (a line). Both can be saved as PNG or PDF.

#include "platform/plot/plot.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

class Tallocchartf : public QDialog {
    Q_OBJECT
public:
    explicit Tallocchartf(QWidget *parent = nullptr);
    ~Tallocchartf() override;

    QComboBox *WaterTypeBox = nullptr; // Quota, Extra, Flexy, All water types
    QPushButton *SavePngBtn = nullptr;
    QPushButton *SavePdfBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QScrollArea *AllocScroll = nullptr;
    QWidget *AllocChartView = nullptr; // each the chart, or why it cannot be drawn
    QWidget *WeekChartView = nullptr;
    QLabel *OverLabel = nullptr; // how many users used more than their allocation

    // Reads both charts afresh for the current scheme and water year.
    void Refresh();
    // User ids of the bars, top to bottom, and those drawn red.
    QStringList ChartUsers() const { return m_users; }
    QStringList OverUsers() const { return m_overUsers; }

    // Users the bars of one page or picture hold: a large scheme's bars are
    // split over several, each as readable as the window's.
    static constexpr int UsersPerPage = 36;

    // Both charts in one picture, the bars above the line; false with the
    // reason. Users beyond one page go on further pictures beside it
    // ("charts-2.png", ...), the line under the last; SavedFiles names them.
    bool SavePng(const QString &path, QString *error);
    // The bars on portrait A4 pages, then the line on a landscape page.
    bool SavePdf(const QString &path, QString *error);
    QStringList SavedFiles() const { return m_saved; }

    void SavePngBtnClick();
    void SavePdfBtnClick();

private:
    QStringList m_users;
    QStringList m_overUsers;
    QStringList m_saved;
    plot::Bars m_bars; // the allocation chart as shown
    QString m_barsTitle;
    plot::Line m_line; // the week chart as shown
    QString m_lineTitle;
    // One page's chart: fills a fresh chart laid out at a page's size.
    using FillChart = std::function<void(plot::Plot &)>;
    QList<FillChart> barPages() const;
    int barPageUsers(int page) const;
    FillChart linePage() const;
    plot::Plot *m_allocChart = nullptr; // null without the chart library
    plot::Plot *m_weekChart = nullptr;
    bool hasCharts(QString *error) const;
    void fillAllocation();
    void fillWeeks();
    QString chooseFile(const QString &caption, const QString &suffix, const QString &filter);
};

// Opens the charts modally.
void OpenAllocationCharts(QWidget *parent);
