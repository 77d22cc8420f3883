#pragma once
// "Week time table": the ordering weeks of the current scheme and water year,
// generated for a whole year at once or downloaded from the central system,
// with the scheme's cut-off rule on a status line.

#include "db/weeks_table.h"
#include "ui/browse.h"

#include <QDate>

class QLabel;
class QLineEdit;

class Tt_weeksf : public TBrowseForm {
    Q_OBJECT
public:
    // The week written, and the scheme's cut-off rule that the status line shows.
    struct RowBuffer : ovra::WeekRow {
        QString CutOffTime;
        QString PostDateOffset;
    };

    explicit Tt_weeksf(QWidget *parent = nullptr);

    QLineEdit *SKEMABox = nullptr;
    QLineEdit *JAARBox = nullptr;
    QLabel *StatusLine = nullptr;
    QLabel *StartDayLbl = nullptr; // weeks that do not begin on the scheme's start day
    QToolButton *GenerateBtn = nullptr;
    QToolButton *DownloadBtn = nullptr;

    const RowBuffer &Row() const { return m_row; }

    void SKEMABoxChange();
    void GenerateBtnClick();
    void DownloadBtnClick();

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
    // Which week the next refresh stands on.
    enum class Locate { PickedWeek, WrittenWeek, FirstWeek };

    RowBuffer m_row;
    Locate m_locate = Locate::PickedWeek;
};

// Opens the week time table window modally.
void OpenWeeksWindow(QWidget *parent);
