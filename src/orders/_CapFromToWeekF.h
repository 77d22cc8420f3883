#pragma once
// "Copy orders": the week to copy from and the week to copy onto. Used by
// both orders windows; the opener presets the two weeks.

#include <QDialog>

class QComboBox;
class QPushButton;

class TCapFromToWeekF : public QDialog {
    Q_OBJECT
public:
    explicit TCapFromToWeekF(QWidget *parent = nullptr);

    QComboBox *FromWeekBox = nullptr; // lists "1" to "53", accepts typed text
    QComboBox *ToWeekBox = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The texts as they stand (typed or picked).
    QString FromText() const;
    QString ToText() const;
    void SetWeeks(const QString &from, const QString &to);

    void accept() override;
};
