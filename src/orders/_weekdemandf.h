#pragma once
// "Week demand": what the day and night orders of a chosen week of the
// current scheme and water year ask for, half-day by half-day, as flow rates
// and volumes per water type and in total (cancel orders taken off), with a
// bar chart of the total flow rate, for the water bailiff's release plan.

#include "db/week_demand.h"

#include <QDialog>

namespace plot {
class Plot;
}
namespace print {
class PageCanvas;
}

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class Tweekdemandf : public QDialog {
    Q_OBJECT
public:
    // week: the week shown first (1 when it is none of 1 to 53).
    explicit Tweekdemandf(int week, QWidget *parent = nullptr);

    QComboBox *WEEKNOBox = nullptr;
    QLabel *StaticText1 = nullptr; // scheme and water year
    QLabel *DatesLbl = nullptr;    // the week's first and last day
    QTableWidget *DemandGrid = nullptr;
    QWidget *DemandChart = nullptr; // the chart, or why it cannot be drawn
    QPushButton *PrintBtn = nullptr;
    QPushButton *PdfBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

    void WEEKNOBoxChange(); // reads and shows the week's demand
    void PrintBtnClick();   // the print dialog, then the page printer
    void PdfBtnClick();     // a PDF file of the same pages

    const ovra::WeekDemand &Demand() const { return m_demand; }

private:
    ovra::WeekDemand m_demand;
    bool m_weekStartsMonday = false;
    plot::Plot *m_chart = nullptr; // null without the chart library
    void drawReport(print::PageCanvas &canvas) const;
    void showTable();
    void showChart();
};

// Creates the window on a week, shows it modally and frees it.
void OpenWeekDemandWindow(QWidget *parent, int week);
