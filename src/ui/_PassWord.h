#pragma once
// The password prompt that guards emptying the database, the edit mode of the
// scheme and user lists and the FTP folder of a scheme.

#include "core/install_settings.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TPassWordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPassWordDlg(QWidget *parent = nullptr);

    // The stored hash of the expected answer; set before the dialog is shown.
    void setExpectedHash(const QString &hash) { m_expectedHash = hash; }
    // Whether OK was pressed with the right answer.
    bool accepted() const { return m_accepted; }

    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *m_group;
    QLabel *m_label;
    QLineEdit *m_password;
    QPushButton *m_okBtn;
    QPushButton *m_cancelBtn;
    QString m_expectedHash;
    bool m_accepted = false;
};

// Asks for the answer of `kind`; true only when the typed text is exactly that
// answer and OK was pressed. A wrong answer or Cancel shows nothing.
bool PasswordPrompt(ovra::install::PasswordKind kind);
