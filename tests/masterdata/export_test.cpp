// Export of the master data lists: what the grid shows, as Python's csv
// module reads it back.
#include "window_support.h"
#include "programs.h"

#include "core/formats.h"
#include "db/list_export.h"
#include "masterdata/_lookupstrf.h"
#include "masterdata/_t_schemef.h"
#include "masterdata/_t_usersf.h"
#include "masterdata/_t_weeksf.h"

#include <QComboBox>
#include <QFileDialog>
#include <QToolBar>

#include <functional>
#include <memory>
#include <type_traits>

using namespace ovra;

using namespace mdtest;

namespace {

// Exports the master data lists through their windows and reads the files back with Python's csv
// module, so the writer is not checked by its own code. A fixture method clicks Export, answers
// the save dialog and returns the parsed rows, titles first. The tests compare those rows with the
// grid's titles and known data, look at the raw bytes for encoding and line ends, and try a
// cancelled dialog. The last one compares the windows' columns with those of the separate export
// function.
const QString Awkward = QStringLiteral("Van der Merwe, \"Oom\" Koos\nPlaas Ren\u00e9e");

class ListExport : public WindowTest {
protected:
    // Clicks Export and answers the save dialog with a file of the test's folder.
    QList<QStringList> Export(TBrowseForm &w, const QString &name)
    {
        const QString path = m_out.filePath(name);
        bool asked = false;
        // Set up before the click, which blocks until the save dialog is closed. The flag catches
        // an Export button that opens no dialog.
        WhenModal<QFileDialog>([&](QFileDialog *d) {
            asked = true;
            EXPECT_EQ(d->objectName(), "ExportDialog");
            EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
            d->selectFile(path);
            static_cast<QDialog *>(d)->accept(); // as OK does
        });
        QTest::mouseClick(w.ExportBtn, Qt::LeftButton);
        EXPECT_TRUE(asked);
        QString error;
        const QList<QStringList> rows = testprog::ReadCsvWithPython(path, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return rows;
    }

    // Taken from the grid's own columns, so a renamed title needs no change in the tests.
    static QStringList Titles(TBrowseForm &w)
    {
        QStringList titles;
        for (const GridColumn &c : w.Model().columns())
            titles << c.title;
        return titles;
    }

    QTemporaryDir m_out;
};

TEST_F(ListExport, EveryListWritesItsGridTitlesAndRowsWithNumbersAndDatesPlain)
{
    struct Case {
        const char *name;
        // Creates the window only when its case runs, so just one is open at a time.
        std::function<std::unique_ptr<TBrowseForm>()> open;
        // May be left empty; the loop tests it before calling.
        std::function<void(TBrowseForm &)> filter; // what the user picks before Export
        int rows;
        QStringList first; // leading fields of the first row
    };
    const Case cases[] = {
        {"schemes",
         [] { return std::make_unique<TT_SCHEMEF>(); },
         {},
         1,
         {"1", "Demo irrigation scheme", "012 345 6789", "012 345 6790",
          "office@demo-scheme.example", "October", "Sunday", "08:00", "demo"}},
        {"users",
         [] { return std::make_unique<Tt_usersf>(); },
         {},
         6,
         {"A001", "J. van der Merwe", "12.5", "12000", "0", "150000", "0", "150000", "0", "100",
          "5000", "0", "5000", "2000", "0", "2000"}},
        {"weeks",
         [] { return std::make_unique<Tt_weeksf>(); },
         {},
         53,
         {"1", "2026-10-04", "2026-10-10", "", "2026-09-29", "Oct", "2026"}},
        {"lookups",
         [] { return std::make_unique<Tlookupstrf>(); },
         [](TBrowseForm &w) {
             // Picking the group cuts the list to its 3 rows, and the file must hold just those.
             static_cast<Tlookupstrf &>(w).GRPBox->setCurrentText(QStringLiteral("WATERTYPES"));
         },
         3,
         {"WATERTYPES", "E", "Extra"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TBrowseForm> w = c.open();
        w->show();
        if (c.filter)
            c.filter(*w);
        ASSERT_EQ(w->List().rowCount(), c.rows);
        const QList<QStringList> rows = Export(*w, QLatin1String(c.name) + ".csv");
        // One row more than the list, for the titles.
        ASSERT_EQ(rows.size(), c.rows + 1);
        EXPECT_EQ(rows[0], Titles(*w));
        // Only the leading fields named in the case are compared. They show the plain form: 12.5
        // and 12000 without grouping, dates as 2026-10-04.
        EXPECT_EQ(rows[1].mid(0, c.first.size()), c.first);
        // value(0) gives an empty string when no message came, so the check fails instead of
        // reading past the end. The schemes case covers the singular "1 row".
        EXPECT_EQ(m_boxes.texts(RecordingMessages::Kind::Information).value(0),
                  (c.rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(c.rows))
                      + " written to " + m_out.filePath(QLatin1String(c.name) + ".csv"));
        m_boxes.clear();
    }
}

TEST_F(ListExport, ANameWithCommaQuoteLineBreakAndAccentComesBackWhole)
{
    // Works on a copy because replace changes its string in place. An apostrophe would be doubled
    // for SQL; the comma, quotes and line break go in as they are.
    Exec("UPDATE T_USERS SET NAME = '" + QString(Awkward).replace("'", "''")
         + "' WHERE USERID = 'A003'");
    Tt_usersf w;
    w.show();
    const QList<QStringList> rows = Export(w, QStringLiteral("users.csv"));
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[3].mid(0, 3), (QStringList{"A003", Awkward, "8.2"}));
    // Spreadsheets see UTF-8 by its byte-order mark; lines end in CR LF.
    QFile file(m_out.filePath(QStringLiteral("users.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFUser id,Name,"));
    // Six users and the title line make 7. The break inside the name is a bare LF and does not
    // count.
    EXPECT_EQ(bytes.count("\r\n"), 7);
}

TEST_F(ListExport, ExportIsTheLastButtonAndCancelWritesNothing)
{
    Tt_usersf w;
    w.show();
    QStringList shown;
    // Collects the buttons in toolbar order, leaving out hidden ones and separators, so the list
    // below checks both presence and order.
    for (QAction *a : w.ToolBar1->actions()) {
        if (a->isVisible() && !a->isSeparator())
            shown << w.ToolBar1->widgetForAction(a)->objectName();
    }
    EXPECT_EQ(shown, (QStringList{"InsertBtn", "EditBtn", "DeleteBtn", "PrintBtn", "CopyBtn",
                                  "CalcBtn", "HistoryBtn", "HelpBtn", "QuotaBtn", "ExportBtn",
                                  "ChartBtn", "StatementBtn"}));
    EXPECT_EQ(w.ExportBtn->text(), "E&xport...");

    WhenModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
    QTest::mouseClick(w.ExportBtn, Qt::LeftButton);
    // The folder is new for this test, so one file of any name would show here.
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
    EXPECT_TRUE(m_boxes.texts().isEmpty());
}

TEST_F(ListExport, OvractlWritesTheSameColumnsAsTheWindows)
{
    // Field, title and the decimals of fractional numbers, as the grid shows them.
    const auto pairs = [](const auto &columns) {
        // Flattens each column to "field=title/decimals", so two different column types can be
        // compared as text and a mismatch is readable.
        QStringList out;
        for (const auto &c : columns) {
            int decimals;
            // The two types do not share these members: one has a format, the other a decimals
            // count. if constexpr drops the branch that would not compile for the type at hand,
            // and decay_t strips the const reference first.
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, GridColumn>)
                decimals = FormatDecimals(c.format);
            else
                decimals = c.decimals;
            out << c.field + QLatin1Char('=') + c.title + QLatin1Char('/')
                       + QString::number(decimals);
        }
        return out;
    };
    TT_SCHEMEF schemes;
    Tt_usersf users;
    Tt_weeksf weeks;
    // Lists compare element by element, so a changed column order fails as well as a changed
    // title.
    EXPECT_EQ(pairs(schemes.Model().columns()), pairs(ExportColumns(ExportKind::Schemes)));
    EXPECT_EQ(pairs(users.Model().columns()), pairs(ExportColumns(ExportKind::Users)));
    EXPECT_EQ(pairs(weeks.Model().columns()), pairs(ExportColumns(ExportKind::Weeks)));
}

} // namespace
