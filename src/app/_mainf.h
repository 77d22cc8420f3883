#pragma once
// The main window: the hub from which every other window is opened. It opens
// the database when first shown, runs setup scripts, loads the default scheme
// and water year, and stores them back when it closes.

#include <QDate>
#include <QMainWindow>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;

class Tmainf : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmainf(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *SchemeBox = nullptr;
    QComboBox *YearBox = nullptr;
    QPushButton *OpenBtn = nullptr;
    QPushButton *SchemesBtn = nullptr;
    QPushButton *UserBtn = nullptr;
    QPushButton *TimeTableBtn = nullptr;
    QPushButton *OrdersBtn = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPushButton *ExitBtn = nullptr;
    QMenu *PopupMenu1 = nullptr;

    void FormShow();
    void FormClose();
    void YearBoxChange();
    void OpenBtnClick();
    void SchemesBtnClick();
    void UserBtnClick();
    void TimeTableBtnClick();
    void OrdersBtnClick();
    void BitBtn1Click();
    void HelpBtnClick();
    void ExitBtnClick();
    void Initialize1Click();
    void Lookups1Click();
    void MenuItem2Click();
    void BackupDatabase1Click();
    // Saves the history of the current scheme's water year to a file and
    // removes it from the database, once the year is over.
    void RemoveYearHistory1Click();
    void Canals1Click();
    void WeekDemand1Click(); // the week demand of the default week

    QString StatusText() const;

    // The eight water years around a date's calendar year, oldest first.
    static QStringList YearItems(const QDate &today);

    // "zivuvedura-YYYY-MM-DD.fbk" beside the database file (on the server's
    // machine for a database reached through a server).
    static QString BackupFileProposal(const QString &connection, const QDate &day);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool m_shown = false;
    bool m_startPending = false; // the start's reads after the first paint are to come
    bool m_closing = false;
    // After the first paint: the scheme's row, unless something read it
    // already, and the year's first week.
    void readAfterFirstPaint();
    void setDatabaseButtons(bool enabled);
    // An older database file is offered an upgrade behind the administrator's
    // password; true once it is upgraded and open.
    bool offerUpgrade(const QString &file);
    void runSetupScripts();
    void storeDefaults();
};

// Opens a window modally with the application as owner and frees it after.
template <typename Window>
void ShowModalWindow(QWidget *owner)
{
    Window w(owner);
    w.exec();
}
