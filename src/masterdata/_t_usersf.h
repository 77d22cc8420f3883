#pragma once
// "Users": the water users of the scheme for the water year, their area and
// allocations, what they have used and what is left, with a totals row under
// the list.

#include "db/users_table.h"
#include "ui/browse.h"

#include <QPointer>

#include <optional>

class QAction;
class QKeyEvent;
class QLineEdit;

class Tt_usersf : public TBrowseForm {
    Q_OBJECT
public:
    using RowBuffer = ovra::UserRow;

    explicit Tt_usersf(QWidget *parent = nullptr);
    ~Tt_usersf() override;

    QLineEdit *SchemeBox = nullptr;
    QLineEdit *YearBox = nullptr;
    QTableView *DBGrid2 = nullptr; // the totals row
    QToolButton *CopyBtn = nullptr;
    QToolButton *CalcBtn = nullptr;
    QToolButton *QuotaBtn = nullptr;
    QToolButton *ChartBtn = nullptr;     // the allocation charts
    QToolButton *StatementBtn = nullptr; // the current user's statement; all users in its menu
    QAction *StatementUser1 = nullptr;
    QAction *StatementAll1 = nullptr;
    QAction *Currentuser1 = nullptr;
    QAction *Allusers1 = nullptr;

    const RowBuffer &Row() const { return m_row; }
    fbsql::Query &Totals() { return *m_totals; }
    ListModel &TotalsModel() { return *m_totalsModel; }

    void SortBoxChange();
    void DBGrid1KeyDown(QKeyEvent *event);
    void QuotaBtnClick();
    void CopyBtnClick();
    void ChartBtnClick();
    void StatementBtnClick();
    void StatementAll1Click();
    // The statement of the current row's user, or of every user of its year.
    void PrintStatements(bool currentUserOnly);
    void Currentuser1Click();
    void Allusers1Click();

    void OpenList() override;
    void FillDialog(QDialog *dialog, ovra::WriteMode mode) override;
    void ReadDialog(QDialog *dialog) override;
    void WriteRecord(ovra::WriteMode mode) override;

protected:
    std::unique_ptr<QDialog> CreateDialog() override;
    QStringList KeyFields() const override;
    std::vector<fbsql::Value> KeyValues() const override;
    void TakeOldKeyFromCurrentRow() override;
    void TakeKeyFromCurrentRow() override;
    std::optional<ovra::HistoryFilter> RowHistory(QString &title) override;
    void PrintReport() override;
    QString HelpDocument() const override;
    void FormShow() override;
    void FormClose() override;

private:
    RowBuffer m_row;
    QPointer<QWidget> m_userBox; // the dialog's user id, for a refusal naming it
    std::unique_ptr<fbsql::Query> m_totals;
    std::unique_ptr<ListModel> m_totalsModel;

    void LineUpTotals();
    void ShowTimeAvailable(qint64 volume);
};

// Opens the users window modally.
void OpenUsersWindow(QWidget *parent);
