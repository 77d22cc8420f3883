#pragma once
// "Copy Users": the water year to copy the users from and the one to copy to.

#include "ui/browse.h"

class TCapFromToYearF : public CaptureDialog {
    Q_OBJECT
public:
    explicit TCapFromToYearF(QWidget *parent = nullptr);

    QComboBox *FromYearBox;
    QComboBox *ToYearBox;

    // Seven water years around today's, from the current one to the next.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
