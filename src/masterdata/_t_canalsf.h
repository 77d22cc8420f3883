#pragma once
// "Canals": the canals of the current scheme and what each can carry, for
// the week by canal, the bailiffs' schedule and restrictions.

#include "db/canals.h"
#include "ui/browse.h"

class Tt_canalsf : public TBrowseForm {
    Q_OBJECT
public:
    using RowBuffer = ovra::CanalRow;

    explicit Tt_canalsf(QWidget *parent = nullptr);

    const RowBuffer &Row() const { return m_row; }

    void SortBoxChange();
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
    void PrintReport() override;
    QString HelpDocument() const override;
    void FormShow() override;

private:
    RowBuffer m_row;
};

void OpenCanalsWindow(QWidget *parent);
