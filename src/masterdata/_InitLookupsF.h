#pragma once
// Writes the standard lookup rows and logs every statement as it goes.

#include <QDialog>

class QPlainTextEdit;

class TInitLookupsF : public QDialog {
    Q_OBJECT
public:
    explicit TInitLookupsF(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1 = nullptr;

    // Runs the initialisation; every activation of the window runs it again.
    void FormActivate();

protected:
    void changeEvent(QEvent *event) override;
};
