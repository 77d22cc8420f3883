#pragma once
// Capture dialog of a scheme: id, name, contact numbers, start of the water
// year, opening time of the office and the scheme's folder on the FTP server.

#include "ui/browse.h"

class QLineEdit;
class QToolButton;

class Tcapt_schemef : public CaptureDialog {
    Q_OBJECT
public:
    explicit Tcapt_schemef(QWidget *parent = nullptr);

    QLineEdit *SCHEMEBox;
    QLineEdit *NAMEBox;
    QLineEdit *TELNRBox;
    QLineEdit *FAXNRBox;
    QLineEdit *EMAILBox;
    QComboBox *STARTMNTHBox;
    QComboBox *STARTDAYBox;
    QLineEdit *OPENTIMEBox;
    QComboBox *FTPREMOTEPATHBox;
    QToolButton *FTPEnableBtn;
    QPushButton *HelpBtn;

    // Unlocks the FTP folder box behind the administrator password.
    void FTPEnableBtnClick();
    void HelpBtnClick();

    // Loads the folder names, sorted; a current folder that is not among
    // them is kept as an item, so an edit never drops it.
    void SetFtpFolders(QStringList folders, const QString &current);

    // Empty, or "hh:mm" with hours 00-23 and minutes 00-59: the central system
    // reads the office's opening time in that form.

public slots:
    void accept() override;
};
