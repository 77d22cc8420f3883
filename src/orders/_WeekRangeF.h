#pragma once
// "Week range": the first and last week of a range of orders to delete.
// Used by both orders windows.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TWeekRangeF : public QDialog {
    Q_OBJECT
public:
    explicit TWeekRangeF(QWidget *parent = nullptr);

    QLineEdit *FromWeekBox = nullptr; // "1"
    QLineEdit *ToWeekBox = nullptr;   // "53"
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void accept() override;
};
