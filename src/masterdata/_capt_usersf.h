#pragma once
// Capture dialog of a water user of the year: id, name, scheduled area and
// the quota, industrial, extra and flexy allocations, and where the user
// takes water: the canal, the turnout and its place on the bailiff's route.

#include "ui/browse.h"

class QComboBox;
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
    QComboBox *CANALBox; // the scheme's canals, and none
    QLineEdit *TURNOUTBox;
    QLineEdit *ROUTEPOSBox;

    // Turns whatever is typed into the box into capitals, as user ids are kept.
    static void UpperCase(QLineEdit *box);
};
