// The lookup windows and, through them, the browse pattern.
#include "db_fixture.h"
#include "modal.h"
#include "screenshots.h"

#include "core/install_settings.h"
#include "ui/ui_support.h"
#include "masterdata/_InitLookupsF.h"
#include "masterdata/_capt_lookupstrf.h"
#include "masterdata/_lookupstrf.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace ovra;

namespace {

using testui::AnswerPassword;
using testui::KeepPicture;
using testui::WhenModal;

// Fills the capture dialog that opens next and presses OK (or Cancel).
void answerCapture(const QString &id, const QString &descr, bool ok = true)
{
    // Captures by value, because the dialog opens only after this function has returned and its
    // arguments are gone. Call it just before the click that opens the dialog.
    WhenModal<Tcapt_lookupstrf>([=](Tcapt_lookupstrf *d) {
        d->IDSTRBox->setText(id);
        d->DESCRBox->setText(descr);
        QTest::mouseClick(ok ? d->okButton() : d->cancelButton(), Qt::LeftButton);
    });
}

// Gives the tests what the window keeps protected, and two ways to read it: column takes the texts
// shown in the grid, current takes a field of the list's current record. Comparing both shows
// whether grid and record position agree.
class LookupWindow : public Tlookupstrf {
public:
    using Tlookupstrf::EnableEditSwitch;
    QStringList column(int col)
    {
        QStringList out;
        for (int r = 0; r < Model().rowCount(); ++r)
            out << Model().cellText(r, col);
        return out;
    }
    QString current(const char *field) { return List().field(QLatin1String(field)).asString(); }
};

class LookupsTest : public testdb::DbTest {
protected:
    // Records message boxes and supplies their answers, so no real box stops a test.
    RecordingMessages m_messages;
};

} // namespace

TEST_F(LookupsTest, InitialisationLogsEveryStatementAndRunsAgainOnActivation)
{
    // Emptied first, so that the rows counted later can only come from this run.
    m_dm.ExecSql(QStringLiteral("DELETE FROM T_LOOKUP"));
    TInitLookupsF w;
    w.FormActivate();
    QStringList lines = w.Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1 + 68 + 3);
    EXPECT_EQ(lines.first(), QStringLiteral("Initialize control variables..."));
    EXPECT_EQ(lines[1],
              QStringLiteral(
                  "UPDATE OR INSERT INTO T_LOOKUP (GRP,ID,DESCR) VALUES ('STARTDAY',0,'Sunday')"));
    EXPECT_EQ(lines.mid(69), (QStringList{"Commit retaining", "", "Finished....."}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUP")).asInt(), 51);
    w.FormActivate();
    // The second run adds its 72 lines to the log instead of replacing it. The table stays at 51
    // rows, because UPDATE OR INSERT overwrites rows whose key is already there.
    EXPECT_EQ(w.Memo1->toPlainText().split(QLatin1Char('\n')).size(), 2 * 72);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUP")).asInt(), 51);
}

TEST_F(LookupsTest, GroupFilterAndDoubleClick)
{
    LookupWindow w;
    w.show();
    EXPECT_EQ(w.GRPBox->currentText(), QStringLiteral("*ALL*"));
    // *ALL* and the five groups.
    EXPECT_EQ(w.GRPBox->count(), 1 + 5);
    // While all groups are listed, Insert and Edit are off but Delete is on; choosing a group
    // switches Insert on.
    EXPECT_FALSE(w.InsertBtn->isEnabled());
    EXPECT_FALSE(w.EditBtn->isEnabled());
    EXPECT_TRUE(w.DeleteBtn->isEnabled());
    EXPECT_EQ(w.Model().rowCount(), 17);

    ASSERT_TRUE(w.List().locate({QStringLiteral("GRP"), QStringLiteral("IDSTR")},
                                {fbsql::Value::text(QStringLiteral("ORDERTYPES")),
                                 fbsql::Value::text(QStringLiteral("K"))}));
    // locate moves the list's record position; this brings the grid's row along, so that the
    // double-click acts on the record found.
    w.SetCurrentRow(w.List().recNo());
    // On the unfiltered list a double-click takes the row's group as the filter and stays on the
    // same record: K remains current although A now comes first.
    w.DBGrid1DblClick();
    EXPECT_EQ(w.GRPBox->currentText(), QStringLiteral("ORDERTYPES"));
    EXPECT_EQ(w.column(1), (QStringList{"A", "K", "O"}));
    EXPECT_EQ(w.current("IDSTR"), QStringLiteral("K"));
    EXPECT_TRUE(w.InsertBtn->isEnabled());

    // Once filtered, Enter and a double-click edit the row.
    for (const bool byEnter : {true, false}) {
        QString edited;
        // Set up anew in each pass, since it answers one dialog. If none opens, edited stays empty
        // and the check below fails.
        WhenModal<Tcapt_lookupstrf>([&edited](Tcapt_lookupstrf *d) {
            edited = d->IDSTRBox->text();
            d->reject();
        });
        if (byEnter) {
            QTest::keyClick(w.DBGrid1, Qt::Key_Return);
        } else {
            const QPoint cell = w.DBGrid1->visualRect(w.DBGrid1->currentIndex()).center();
            // A table view takes mouse events on its viewport, and visualRect gives the cell in
            // those coordinates.
            QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, cell);
        }
        EXPECT_EQ(edited, "K") << byEnter;
        EXPECT_EQ(w.GRPBox->currentText(), QStringLiteral("ORDERTYPES"));
    }

    w.SortBox->setCurrentText(QStringLiteral("Description"));
    EXPECT_EQ(w.column(2), (QStringList{"Additional", "Cancel", "Original"}));

    // Typing a group that does not exist yet gives an empty list with Insert on, so a new group
    // can be started.
    w.GRPBox->setEditText(QStringLiteral("NEWGROUP"));
    EXPECT_EQ(w.Model().rowCount(), 0);
    EXPECT_TRUE(w.InsertBtn->isEnabled());
}

TEST_F(LookupsTest, CaptureInsertUpdateDeleteAndCancelPosition)
{
    LookupWindow w;
    w.show();
    w.GRPBox->setEditText(QStringLiteral("WATERTYPES"));
    ASSERT_EQ(w.Model().rowCount(), 3);

    answerCapture(QStringLiteral("X"), QStringLiteral("Xtra"));
    QTest::mouseClick(w.InsertBtn, Qt::LeftButton);
    EXPECT_EQ(w.Model().rowCount(), 4);
    EXPECT_EQ(w.current("IDSTR"), QStringLiteral("X")); // the cursor stands on the new row

    // Editing changes the key from X to A, which moves the row from last to first place. The
    // cursor must follow the new key, not stay on the old row number.
    answerCapture(QStringLiteral("A"), QStringLiteral("Another")); // changed key
    QTest::mouseClick(w.EditBtn, Qt::LeftButton);
    EXPECT_EQ(w.current("IDSTR"), QStringLiteral("A"));
    EXPECT_EQ(w.current("DESCR"), QStringLiteral("Another"));
    EXPECT_EQ(w.current("GRP"), QStringLiteral("WATERTYPES"));
    EXPECT_EQ(w.column(1), (QStringList{"A", "E", "F", "K"}));

    answerCapture(QStringLiteral("Z"), QStringLiteral("never"), false);
    QTest::mouseClick(w.InsertBtn, Qt::LeftButton);
    EXPECT_EQ(w.Model().rowCount(), 4);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUPSTR WHERE IDSTR = 'Z'")).asInt(),
              0);

    // Row 2 counts from 0, so in A, E, F, K this is F.
    w.SetCurrentRow(2);
    // The answer has to be queued before the click, as the question comes up while the click is
    // handled.
    m_messages.answerNext(true);
    QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
    // The list holds this one question only, so the inserts and the edit before it raised no
    // message.
    EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("Delete record?")});
    EXPECT_EQ(w.column(1), (QStringList{"A", "E", "K"}));
    EXPECT_EQ(w.List().recNo(), 0); // after a delete: the first row

    // A duplicate key: the database refuses it, the dialog stays with what was typed.
    bool keptOpen = false;
    WhenModal<Tcapt_lookupstrf>([&](Tcapt_lookupstrf *d) {
        d->IDSTRBox->setText(QStringLiteral("E"));
        d->DESCRBox->setText(QStringLiteral("Twice"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        // Checked inside the callback, while the dialog is still open; the result is kept for
        // after it closes.
        keptOpen = d->isVisible() && d->IDSTRBox->text() == QStringLiteral("E")
                   && d->DESCRBox->text() == QStringLiteral("Twice");
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.InsertBtn, Qt::LeftButton);
    EXPECT_TRUE(keptOpen);
    // Asks for errors only, because the delete question is still among the recorded messages.
    ASSERT_EQ(m_messages.texts(RecordingMessages::Kind::Error).size(), 1);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM T_LOOKUPSTR WHERE DESCR = 'Twice'")).asInt(),
        0);

    w.close(); // commits with commit-retaining
    // Throws away anything that closing the window left uncommitted. The new transaction then
    // shows only what was really stored.
    m_dm.IBTransaction1.rollback();
    m_dm.IBTransaction1.start();
    EXPECT_EQ(Scalar(QStringLiteral(
                         "SELECT DESCR FROM T_LOOKUPSTR WHERE GRP = 'WATERTYPES' AND IDSTR = 'A'"))
                  .asString(),
              QStringLiteral("Another"));
}

TEST_F(LookupsTest, EditOnAnEmptyListDoesNothing)
{
    LookupWindow w;
    w.show();
    w.GRPBox->setEditText(QStringLiteral("EMPTYGROUP"));
    // Calls the handler directly, so the check does not depend on whether the button is enabled.
    w.EditBtnClick(); // no dialog opens: a dialog would block this test
    EXPECT_EQ(w.Model().rowCount(), 0);
}

TEST_F(LookupsTest, EditSwitchTogglesBehindTheEditPassword)
{
    QTemporaryDir dir;
    // Sends the settings to a temporary file and turns the keychain off, so the test does not
    // touch those of the person running it.
    install::SetInstallSettingsPath(dir.filePath(QStringLiteral("ovraclient.ini")));
    install::SetKeychainEnabled(false);
    LookupWindow w;
    // Called before the window is shown; the key presses below rely on the switch being there.
    w.EnableEditSwitch();
    w.show();
    const auto press = [&](Qt::KeyboardModifiers mods) {
        QTest::keyClick(w.DBGrid1, Qt::Key_E, mods);
    };
    EXPECT_FALSE(w.InsertBtn->isEnabled());
    press(Qt::ControlModifier); // Ctrl+E alone: nothing
    press(Qt::ShiftModifier);
    EXPECT_FALSE(w.EditMode());
    // The answer is set up before the keys are pressed, since the prompt blocks. The password is
    // case-sensitive, so this attempt must leave the buttons off.
    AnswerPassword(QStringLiteral("Edit")); // wrong case
    press(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(w.InsertBtn->isEnabled());
    AnswerPassword(QStringLiteral("edit"));
    press(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.InsertBtn->isEnabled() && w.EditBtn->isEnabled() && w.DeleteBtn->isEnabled());
    // No answer is prepared here: if a password prompt did come up, nothing would close it.
    press(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier); // no prompt to turn it off
    EXPECT_FALSE(w.InsertBtn->isEnabled());
    EXPECT_FALSE(w.EditMode());
    // Drops the path into the temporary folder before that folder is deleted at the end of the
    // test.
    install::SetInstallSettingsPath(QString());
}

// Pictures of the windows for a person to look at, kept in the folder
// OVRA_SCREENSHOTS names (a passing one otherwise): the entry dialog opens,
// and each picture is drawn and written.
TEST_F(LookupsTest, EveryWindowIsKeptAsAPicture)
{
    // Declared outside the if, so the folder lasts until the last picture is written.
    QTemporaryDir passing;
    QString folder = qEnvironmentVariable("OVRA_SCREENSHOTS");
    if (folder.isEmpty())
        folder = passing.path();
    bool opened = false;
    LookupWindow w;
    w.show();
    KeepPicture(&w, folder, "lookups.png");
    // The folder is copied and the flag taken by reference, so the test can see afterwards that
    // the dialog came up. The dialog is rejected, so taking the picture changes no data.
    WhenModal<Tcapt_lookupstrf>([folder, &opened](Tcapt_lookupstrf *d) {
        opened = true;
        KeepPicture(d, folder, "capt_lookupstr.png");
        d->reject();
    });
    // Picks a group with rows, because Edit opens no dialog on an empty list.
    w.GRPBox->setEditText(QStringLiteral("ORDERTYPES"));
    w.EditBtnClick();
    EXPECT_TRUE(opened);
    TInitLookupsF init;
    init.show();
    // Runs the initialisation first, so the picture shows a filled log.
    init.FormActivate();
    KeepPicture(&init, folder, "initlookups.png");
}
