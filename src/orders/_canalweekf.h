#pragma once
// "Week by canal": what the orders of a chosen week ask of each canal of the
// current scheme, half-day by half-day beside the canal's capacity, with the
// bailiffs' gate-change schedule and the restrictions that cut a canal's
// orders to what it carries.

#include "db/canals.h"

#include <QDialog>

namespace print {
class PageCanvas;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class Tcanalweekf : public QDialog {
    Q_OBJECT
public:
    explicit Tcanalweekf(int week, QWidget *parent = nullptr);

    QComboBox *WEEKNOBox = nullptr;
    QLabel *DatesLbl = nullptr;
    QTableWidget *CanalGrid = nullptr;
    QLabel *OverLbl = nullptr; // the half-days over capacity
    QPushButton *RestrictBtn = nullptr;
    QPushButton *LiftBtn = nullptr;
    QPushButton *ScheduleBtn = nullptr;
    QPushButton *SchedulePdfBtn = nullptr;
    QPushButton *PrintBtn = nullptr;
    QPushButton *PdfBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

    void WEEKNOBoxChange();
    void RestrictBtnClick(); // the restriction dialog, then the cut, committed
    void LiftBtnClick();     // the current canal's restrictions of the week lifted
    void ScheduleBtnClick(); // the print dialog, then the gate changes
    void SchedulePdfBtnClick();
    void PrintBtnClick();
    void PdfBtnClick();

    const ovra::WeekByCanal &Week() const { return m_week; }
    // The canal of the grid's current row; empty on the users of no canal.
    QString CurrentCanal() const;

private:
    ovra::WeekByCanal m_week;
    bool m_weekStartsMonday = false;
    void showGrid();
    void drawWeek(print::PageCanvas &canvas) const;
    void drawSchedule(print::PageCanvas &canvas) const;
};

// The restriction dialog: canal, half-days, method and capacity.
class Trestrictf : public QDialog {
    Q_OBJECT
public:
    Trestrictf(const ovra::WeekByCanal &week, const QString &canal, bool weekStartsMonday,
               QWidget *parent = nullptr);

    QComboBox *CanalBox = nullptr;
    QComboBox *FromBox = nullptr;
    QComboBox *ToBox = nullptr;
    QComboBox *MethodBox = nullptr;
    QLineEdit *CapacityBox = nullptr;

    // The request as the boxes give it; a refused box raises an InputError.
    ovra::RestrictRequest Request(int scheme, int yr) const;

    void accept() override;

private:
    const ovra::WeekByCanal &m_week;
};

void OpenCanalWeekWindow(QWidget *parent, int week);
