#pragma once
// "Scheme setup": the irrigation schemes the office serves. Closing the
// window makes the scheme under the cursor the current scheme of the program.

#include "db/schemes_table.h"
#include "ui/browse.h"

class QKeyEvent;

class TT_SCHEMEF : public TBrowseForm {
    Q_OBJECT
public:
    using RowBuffer = ovra::SchemeRow;

    explicit TT_SCHEMEF(QWidget *parent = nullptr);

    const RowBuffer &Row() const { return m_row; }

    void SortBoxChange();
    void t_schemefKeyDown(QKeyEvent *event);

    void OpenList() override;
    void FillDialog(QDialog *dialog, ovra::WriteMode mode) override;
    void ReadDialog(QDialog *dialog) override;
    void WriteRecord(ovra::WriteMode mode) override;

protected:
    std::unique_ptr<QDialog> CreateDialog() override;
    QStringList KeyFields() const override;
    std::vector<fbsql::Value> KeyValues() const override;
    void TakeOldKeyFromCurrentRow() override;
    std::optional<EditedRow> RowEdited() const override;
    QString RowWords() const override;
    void TakeKeyFromCurrentRow() override;
    void PrintReport() override;
    QString HelpDocument() const override;
    void FormShow() override;
    void FormClose() override;

private:
    RowBuffer m_row;
};

// Opens the scheme window modally. Afterwards State.SchemeId and
// State.SchemeName name the scheme that was under the cursor; the main window
// shows the name and loads that scheme.
void OpenSchemesWindow(QWidget *parent);
