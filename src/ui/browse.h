#pragma once
// The pattern every list window follows: a toolbar, a sort and filter bar, a
// read-only grid over the list query, a navigator, a row buffer, and the
// capture flow through a small modal dialog and one write routine.

#include "db/history.h"
#include "db/list_columns.h"
#include "db/write_mode.h"
#include "platform/fbsql/fbsql.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// A grid column defined in code.
struct GridColumn {
    QString field;
    QString title;
    QString format; // display format, empty for the default
    QColor color;   // background; invalid for none
    int width = 80;
    Qt::Alignment align = {}; // default: numbers right, the rest left
};

// The colour of a shade on this desktop; invalid for the grid's own.
QColor ShadeColor(ovra::ColumnShade shade, const QWidget *grid);
// A list's columns as its grid shows them: each shade in its colour, and a
// column that fits a text as wide as that text in the grid's font.
std::vector<GridColumn> GridColumnsOf(const ovra::ListColumns &columns, const QWidget *grid);

// Read-only model over the rows that a list query holds in memory. It
// formats in data(), so only the rows on screen are ever formatted.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QObject *parent = nullptr);
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn> &columns() const { return m_columns; }
    void setQuery(fbsql::Query *query); // not owned
    void reload();                      // after the query was opened again
    // Optional per-cell background (e.g. the order type colours).
    void setBackground(std::function<QVariant(int row, int column)> background);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // The text a cell shows.
    QString cellText(int row, int column) const;
    // The place of a field's column; -1 when the grid has none.
    int columnOf(const QString &field) const;
    // The text a cell of a field's column shows; none when the grid has no such column.
    QString cellText(int row, const QString &field) const;
    // A click on a column title: the rows in that column's order, kept
    // through every reload until a column below 0 (the Sort box) clears it.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QString sortField() const { return m_sortField; }

signals:
    // The rows were put in another order; the query's cursor kept its row.
    void sorted();

private:
    QString m_sortField;
    bool m_descending = false;
    void applySort();
    fbsql::Query *m_query = nullptr;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fieldIndex;
    std::function<QVariant(int, int)> m_background;
    void mapFields();
};

// A read-only grid over a list model, set up as every list shows its rows.
QTableView *NewListGrid(QWidget *parent, ListModel *model);

// Fills a navigator with its first, prior, next and last buttons, moving the
// current row of a list that rowCount() rows long.
void FillNavigator(QWidget *navigator, const std::function<int()> &rowCount,
                   const std::function<int()> &currentRow,
                   const std::function<void(int)> &setCurrentRow);

// The main window's print and font dialogs, shared by every report.
QPrinter &MainPrinter();
QFont &MainFont(); // starts as "Tahoma", 11 pixels high
// Shows the print dialog alone; false when it is cancelled.
bool RunPrintDialog(QWidget *parent);
// Shows the print dialog, then the font dialog; false when either is cancelled.
// Both dialogs are hooks of UiHooks().
bool RunPrintAndFontDialogs(QWidget *parent);

// The width a line edit needs to show `sample` whole: the text, the margins
// the edit keeps inside its frame, the frame and the cursor.
int EditWidthFor(const QLineEdit *box, const QString &sample);

// A capture dialog: a group box of labelled boxes over OK and Cancel.
class CaptureDialog : public QDialog {
    Q_OBJECT
public:
    explicit CaptureDialog(QWidget *parent = nullptr);
    QGroupBox *group() const { return m_group; }
    QFormLayout *form() const { return m_form; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Adds a labelled line edit named objectName.
    class QLineEdit *addEdit(const QString &objectName, const QString &label, int maxLength = 0);
    QComboBox *addCombo(const QString &objectName, const QString &label, bool editable = false);
    void addRow(const QString &label, QWidget *field);
    QHBoxLayout *buttonRow() const { return m_buttons; }
    // Runs on OK before the dialog closes (the window's ReadDialog). An error
    // it raises is shown, the cursor goes to the box it names, and the dialog
    // stays open with everything typed.
    void setCheck(std::function<void()> check) { m_check = std::move(check); }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *m_group;
    QFormLayout *m_form;
    QHBoxLayout *m_buttons;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    std::function<void()> m_check;
    bool m_focusArranged = false;
    void arrangeFocus();
};

class TBrowseForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrowseForm(QWidget *parent = nullptr);
    ~TBrowseForm() override;

    // A list window shows rows of the open database: without one it shows the
    // error and does not open.
    int exec() override;

    // Controls, named as the windows name them.
    QToolBar *ToolBar1 = nullptr;
    QToolButton *InsertBtn = nullptr;
    QToolButton *EditBtn = nullptr;
    QToolButton *DeleteBtn = nullptr;
    QToolButton *PrintBtn = nullptr;
    QToolButton *HelpBtn = nullptr;
    QToolButton *ExportBtn = nullptr;  // at the end of the toolbar, after the window's own
    QToolButton *HistoryBtn = nullptr; // windows whose rows keep a history
    QLabel *SortLabel = nullptr;
    QComboBox *SortBox = nullptr;
    QTableView *DBGrid1 = nullptr;
    QWidget *DBNavigator1 = nullptr;

    fbsql::Query &List() { return *m_list; }
    ListModel &Model() { return *m_model; }
    bool EditMode() const { return m_editMode; }

    // The window routines.
    virtual void OpenList() = 0;
    void Refresh(); // OpenList, then locate the row buffer's key
    void CaptureRecord(ovra::WriteMode mode);
    virtual void FillDialog(QDialog *dialog, ovra::WriteMode mode) = 0;
    virtual void ReadDialog(QDialog *dialog) = 0;
    virtual void WriteRecord(ovra::WriteMode mode) = 0;

    // Handlers shared by every list window.
    virtual void InsertBtnClick();
    virtual void EditBtnClick();
    virtual void DeleteBtnClick();
    virtual void PrintBtnClick();
    virtual void HelpBtnClick();
    // Writes the rows the list shows, under the grid's titles, to a CSV file
    // chosen in a save dialog (objectName "ExportDialog").
    virtual void ExportBtnClick();
    // Enter or a double-click on a row: edits it as Edit does, where Edit
    // is shown and enabled. A window whose rows mean something else on a
    // double-click says so here.
    virtual void RowChosen();
    // "History...": the changes of the current row.
    void HistoryBtnClick();

    // Current row of the list, kept in step with the grid.
    int CurrentRow() const;
    void SetCurrentRow(int row);

protected:
    // What each window supplies.
    virtual std::unique_ptr<QDialog> CreateDialog() = 0;
    virtual QStringList KeyFields() const = 0;               // located after every refresh
    virtual std::vector<fbsql::Value> KeyValues() const = 0; // from the row buffer
    virtual void TakeOldKeyFromCurrentRow() {}               // update mode: the old key
    virtual void TakeKeyFromCurrentRow() = 0;                // delete: the row buffer's key
    virtual void PrintReport() {}                            // the window's list report
    virtual QString HelpDocument() const { return QString(); }
    // Has the dialog run check on OK before it closes, so that a refusal
    // keeps it open; false for a dialog that cannot (it is read once closed).
    virtual bool CheckBeforeClosing(QDialog *dialog, std::function<void()> check);
    // Run by showEvent the first time (FormShow) and by closeEvent (FormClose).
    virtual void FormShow() {}
    virtual void FormClose() {}

    // Runs a write the clerk has accepted (a captured row, a delete, a range
    // delete, a copy) and makes it permanent at once, so that it survives a
    // crash and other desktops see it; a write that fails is taken back whole.
    static void WriteAndCommit(const std::function<void()> &write);

    // Adds "History..." for the changes of the current row.
    void AddHistoryButton();
    // The history of the current row and its title; none without a row.
    virtual std::optional<ovra::HistoryFilter> RowHistory(QString & /*title*/)
    {
        return std::nullopt;
    }

    // Sets up the grid's columns.
    void SetColumns(std::vector<GridColumn> columns);
    // Adds a widget to the filter bar (after the sort box).
    void AddFilter(const QString &label, QWidget *box);
    QHBoxLayout *FilterBar() const { return m_filterBar; }
    QVBoxLayout *MainLayout() const { return m_layout; }
    // Adds a toolbar button before Help.
    QToolButton *AddToolButton(const QString &objectName, const QString &caption,
                               const QIcon &icon = QIcon());
    void AddToolSeparator();
    // Buttons a window puts after Help go before this separator, so Export
    // stays the last button.
    QAction *ExportSeparator() const { return m_exportSeparator; }
    // Hides the sort label and box (windows with a fixed order).
    void HideSort();

    // Ctrl+Shift+E in the grid toggles edit mode behind the edit password.
    void EnableEditSwitch();
    void SetEditButtons(bool enabled);
    bool HandleEditSwitchKey(QKeyEvent *event);

    // A whole window sizes itself to a share of the screen.
    void SizeToScreen(double widthShare, double heightShare);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<fbsql::Query> m_list;
    std::unique_ptr<ListModel> m_model;

private:
    QVBoxLayout *m_layout = nullptr;
    QHBoxLayout *m_filterBar = nullptr;
    QAction *m_helpSeparator = nullptr;
    QAction *m_exportSeparator = nullptr;
    bool m_shown = false;
    bool m_closed = false;
    bool m_editMode = false;
    bool m_editSwitch = false;
    void buildNavigator();
    void runClose();
};
