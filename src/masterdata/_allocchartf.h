#pragma once
// "Allocation charts": for the current scheme and water year, each user's
// allocation against what the orders used (bars, the highest share used at
// the top, users beyond their allocation in red) and the scheme's ordered
// volume per week (a line). Both can be saved as PNG or PDF.

#include <QDialog>

namespace plot {
class Plot;
}

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

class Tallocchartf : public QDialog {
    Q_OBJECT
public:
    explicit Tallocchartf(QWidget *parent = nullptr);
    ~Tallocchartf() override;

    QComboBox *WaterTypeBox = nullptr;   // Quota, Extra, Flexy, All water types
    QPushButton *SavePngBtn = nullptr;
    QPushButton *SavePdfBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QScrollArea *AllocScroll = nullptr;
    QWidget *AllocChartView = nullptr;   // each the chart, or why it cannot be drawn
    QWidget *WeekChartView = nullptr;
    QLabel *OverLabel = nullptr;         // how many users used more than their allocation

    // Reads both charts afresh for the current scheme and water year.
    void Refresh();
    // User ids of the bars, top to bottom, and those drawn red.
    QStringList ChartUsers() const { return m_users; }
    QStringList OverUsers() const { return m_overUsers; }

    // Both charts in one picture, the bars above the line; false with the reason.
    bool SavePng(const QString &path, QString *error);
    // One landscape page per chart.
    bool SavePdf(const QString &path, QString *error);

    void SavePngBtnClick();
    void SavePdfBtnClick();

private:
    QStringList m_users;
    QStringList m_overUsers;
    plot::Plot *m_allocChart = nullptr;   // null without the chart library
    plot::Plot *m_weekChart = nullptr;
    bool hasCharts(QString *error) const;
    void fillAllocation();
    void fillWeeks();
    QString chooseFile(const QString &caption, const QString &suffix, const QString &filter);
};

// Opens the charts modally.
void OpenAllocationCharts(QWidget *parent);
