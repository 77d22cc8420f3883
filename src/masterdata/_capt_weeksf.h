#pragma once
// Capture dialog of one week of the time table, its boxes side by side.

#include "ui/browse.h"

class QDateEdit;
class QLineEdit;

class Tcapt_weeksf : public CaptureDialog {
    Q_OBJECT
public:
    explicit Tcapt_weeksf(QWidget *parent = nullptr);

    QLineEdit *PERIODEBox;
    QDateEdit *POSTDTEBox;
    QDateEdit *FROMDTEBox;
    QDateEdit *TODTEBox;
    QLineEdit *NOTEBox;
    QLineEdit *YRBox;
    QComboBox *MNTHBox;
};
