#pragma once
// The string lookup rows: water and order types, order forms, yes/no texts
// and the stored settings of group SCHEME.

#include "db/lookups.h"
#include "ui/browse.h"

class QComboBox;

class Tlookupstrf : public TBrowseForm {
    Q_OBJECT
public:
    explicit Tlookupstrf(QWidget *parent = nullptr);
    QComboBox *GRPBox = nullptr;

    void SortBoxChange();
    void DBGrid1DblClick();
    // A double-click (or Enter) on a row does what its Part says.
    // Enter or a double-click: in the whole list it shows the row's group;
    // in a group's list it edits the row, as in any other list.
    void RowChosen() override;

    void OpenList() override;
    void FillDialog(QDialog *dialog, ovra::WriteMode mode) override;
    void ReadDialog(QDialog *dialog) override;
    void WriteRecord(ovra::WriteMode mode) override;

    const ovra::LookupStrRow &Row() const { return m_row; }

protected:
    std::unique_ptr<QDialog> CreateDialog() override;
    QStringList KeyFields() const override;
    std::vector<fbsql::Value> KeyValues() const override;
    void TakeOldKeyFromCurrentRow() override;
    void TakeKeyFromCurrentRow() override;
    void FormShow() override;
    void FormClose() override;

private:
    ovra::LookupStrRow m_row;
};
