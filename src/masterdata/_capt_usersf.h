#pragma once
// Capture dialog of a water user of the year: id, name, scheduled area and
// the quota, industrial, extra and flexy allocations.

#include "ui/browse.h"

class QLineEdit;

class Tcapt_usersf : public CaptureDialog {
    Q_OBJECT
public:
    explicit Tcapt_usersf(QWidget *parent = nullptr);

    QLineEdit *USERIDBox;
    QLineEdit *NameBox;
    QLineEdit *AREABox;
    QLineEdit *QuotaBox;
    QLineEdit *INDQUOTAVOLBox;
    QLineEdit *EXTRAVOLBox;
    QLineEdit *FLEXYVOLBox;

    // Turns whatever is typed into the box into capitals, as user ids are kept.
    static void UpperCase(QLineEdit *box);
};
