#pragma once
// "Quota": one quota in m3 per hectare for every user of the scheme and year.

#include "ui/browse.h"

class QLineEdit;

class Tcapquotaf : public CaptureDialog {
    Q_OBJECT
public:
    explicit Tcapquotaf(QWidget *parent = nullptr);

    QLineEdit *KWOTABox;

    // The quota typed; valid once the dialog was accepted.
    int Quota() const { return m_quota; }

    // A whole number of m3 per hectare, 0 or more; false for anything else.
    static bool ParseQuota(const QString &text, int *quota);

public slots:
    void accept() override;

private:
    int m_quota = 0;
};
