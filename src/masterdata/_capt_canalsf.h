#pragma once
// Capture dialog of a canal of the scheme: id, name, capacity and a note.

#include "ui/browse.h"

class QLineEdit;

class Tcapt_canalsf : public CaptureDialog {
    Q_OBJECT
public:
    explicit Tcapt_canalsf(QWidget *parent = nullptr);

    QLineEdit *CANALBox;
    QLineEdit *NAMEBox;
    QLineEdit *CAPACITYBox;
    QLineEdit *NOTEBox;
};
