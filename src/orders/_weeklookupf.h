#pragma once
// "Week lookup": the week time table of one water year, from which the user
// picks a week for the orders windows. The week goes in and out through
// State.PickedWeek.

#include "ui/browse.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

class Tweeklookupf : public QDialog {
    Q_OBJECT
public:
    explicit Tweeklookupf(QWidget *parent = nullptr);
    ~Tweeklookupf() override;

    QLabel *Label1 = nullptr;
    QComboBox *WaterYearBox = nullptr;
    QTableView *DBGrid1 = nullptr;
    QWidget *DBNavigator1 = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    fbsql::Query &List() { return *m_list; }
    ListModel &Model() { return *m_model; }
    // The list's current row, -1 when it is empty.
    int CurrentRow() const;

    void FormShow();
    void WaterYearBoxChange(); // reads the weeks of the chosen year
    void OkBtnClick();
    void DBGrid1DblClick();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    std::unique_ptr<fbsql::Query> m_list;
    std::unique_ptr<ListModel> m_model;
    bool m_shown = false;
    void SetCurrentRow(int row);
    void BuildNavigator();
};

// Shows the week picker on State.PickedWeek; true when a week was chosen, which
// then stands in State.PickedWeek.
bool PickWeek(QWidget *parent);
