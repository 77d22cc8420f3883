#pragma once
// Capture dialog of one string lookup row: its id and description.

#include "ui/browse.h"

class QLineEdit;

class Tcapt_lookupstrf : public CaptureDialog {
    Q_OBJECT
public:
    explicit Tcapt_lookupstrf(QWidget *parent = nullptr);
    QLineEdit *IDSTRBox = nullptr;
    QLineEdit *DESCRBox = nullptr;
};
