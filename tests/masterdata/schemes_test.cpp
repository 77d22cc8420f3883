// "Scheme setup" offscreen against a real database.
#include "window_support.h"
#include "case_name.h"

#include "core/State.h"
#include "masterdata/_capt_schemef.h"
#include "order_rules/DayNightOrder.h"
#include "masterdata/_t_schemef.h"

#include <QComboBox>

using namespace ovra;

using namespace mdtest;

namespace {

// Drives the scheme list and its capture dialog with simulated clicks and keys, then reads
// T_SCHEME back to see what was stored. The fixture adds a second scheme to the one already there,
// so that sorting, moving the cursor and deleting have two rows to work on. A dialog handler is
// registered with WhenModal before the click that opens the dialog, because the click returns only
// once the dialog has closed; the checks on the stored row follow it. Answers to passwords and
// questions are queued ahead in the same way.
class SchemeWindow : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The new scheme has the higher id but the earlier name, so the two sort orders differ: 1,
        // 2 by id and 2, 1 by name.
        Exec(QStringLiteral("INSERT INTO T_SCHEME (SCHEME, NAME, STARTMNTH, STARTDAY, "
                            "FTPREMOTEPATH) VALUES (2, 'Apple river', 10, 1, 'scheme02')"));
    }
};

TEST_F(SchemeWindow, OpensOnTheCurrentSchemeAndCloseMakesTheRowUnderTheCursorCurrent)
{
    // Set before the window is built, which opens on the scheme named here.
    State.SchemeId = 2;
    State.SchemeName = QStringLiteral("Apple river");
    {
        TT_SCHEMEF w;
        w.show();
        EXPECT_EQ(w.windowTitle(), "Scheme setup");
        EXPECT_EQ(w.SortBox->currentText(), "Scheme id");
        EXPECT_EQ(w.List().rowCount(), 2);
        EXPECT_EQ(Cell(w, "SCHEME"), "2");
        EXPECT_FALSE(w.InsertBtn->isEnabled()); // locked until the edit switch

        // Sorted by name the cursor stays on the same scheme.
        w.SortBox->setCurrentText(QStringLiteral("Scheme name"));
        EXPECT_EQ(w.CurrentRow(), 0);
        EXPECT_EQ(Cell(w, "NAME"), "Apple river");

        // In name order the last row is scheme 1, so closing from here has to move State from 2 to
        // 1.
        Click(&w, "NavLast");
        EXPECT_EQ(Cell(w, "NAME"), "Demo irrigation scheme");
        w.close();
    }
    EXPECT_EQ(State.SchemeId, 1);
    EXPECT_EQ(State.SchemeName, "Demo irrigation scheme");
}

TEST_F(SchemeWindow, FtpFolderOpensOnlyAfterTheAdministratorPassword)
{
    TT_SCHEMEF w;
    w.show();
    SwitchEditOn(w);
    ASSERT_TRUE(w.EditBtn->isEnabled());

    WhenModal<Tcapt_schemef>([](Tcapt_schemef *d) {
        EXPECT_EQ(d->windowTitle(), "Edit");
        EXPECT_EQ(d->okButton()->text(), "&Update");
        EXPECT_EQ(d->SCHEMEBox->text(), "1");
        EXPECT_EQ(d->STARTMNTHBox->currentText(), "October");
        EXPECT_EQ(d->STARTDAYBox->currentText(), "Sunday");
        EXPECT_EQ(d->FTPREMOTEPATHBox->currentText(), "demo");
        EXPECT_EQ(d->FTPREMOTEPATHBox->itemText(0), "demo"); // sorted
        EXPECT_FALSE(d->FTPREMOTEPATHBox->isEnabled());

        // Differs from the accepted password only in the case of its first letter, so the
        // comparison must be case-sensitive. The folder box stays locked after it.
        AnswerPassword(QStringLiteral("admin@01"));
        QTest::mouseClick(d->FTPEnableBtn, Qt::LeftButton);
        EXPECT_FALSE(d->FTPREMOTEPATHBox->isEnabled());

        AnswerPassword(QStringLiteral("Admin@01"));
        QTest::mouseClick(d->FTPEnableBtn, Qt::LeftButton);
        EXPECT_TRUE(d->FTPREMOTEPATHBox->isEnabled());
        d->FTPREMOTEPATHBox->setCurrentText(QStringLiteral("scheme03"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.EditBtn, Qt::LeftButton);
    EXPECT_EQ(Scalar("SELECT FTPREMOTEPATH FROM T_SCHEME WHERE SCHEME = 1").asString(), "scheme03");
    // Sunday is stored as 0. The handler never touches the day box, so this shows that an update
    // writes an untouched Sunday back unchanged.
    EXPECT_EQ(Scalar("SELECT STARTDAY FROM T_SCHEME WHERE SCHEME = 1").asInt(), 0);
    // The refused password leaves no entry among the recorded message boxes either.
    EXPECT_TRUE(m_boxes.entries().empty());
}

struct StartDayCase {
    const char *name;
    int id;
    int dayIndex; // -1: the box shows no day
    int stored;
};

// Box index and stored value agree for Sunday and Monday, but an empty box (-1) is stored as 1,
// the same as Monday. The ids avoid 1 and 2, which the fixture already uses.
const StartDayCase StartDayCases[] = {
    {"Sunday", 5, 0, 0},
    {"Monday", 6, 1, 1},
    {"no day", 7, -1, 1},
};

class SchemeInsert : public SchemeWindow, public ::testing::WithParamInterface<StartDayCase> {};

TEST_P(SchemeInsert, ProposesOctoberAndMondayAndStoresOnlySundayAsZero)
{
    const StartDayCase &c = GetParam();
    TT_SCHEMEF w;
    w.show();
    SwitchEditOn(w);
    WhenModal<Tcapt_schemef>([&c](Tcapt_schemef *d) {
        EXPECT_EQ(d->windowTitle(), "Insert");
        EXPECT_EQ(d->okButton()->text(), "&Insert");
        EXPECT_EQ(d->STARTMNTHBox->currentText(), "October");
        EXPECT_EQ(d->STARTDAYBox->currentText(), "Monday");
        EXPECT_TRUE(d->SCHEMEBox->text().isEmpty());
        EXPECT_TRUE(d->FTPREMOTEPATHBox->currentText().isEmpty());
        // Typed keys add to what a box holds, so the id comes out right only because the box was
        // found empty above.
        QTest::keyClicks(d->SCHEMEBox, QString::number(c.id));
        QTest::keyClicks(d->NAMEBox, QStringLiteral("Scheme %1").arg(c.id));
        // The dialog proposes Monday, so the "no day" case has to clear the box itself; index -1
        // does that in a QComboBox.
        d->STARTDAYBox->setCurrentIndex(c.dayIndex);
        QTest::keyClicks(d->OPENTIMEBox, QStringLiteral("07:30"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.InsertBtn, Qt::LeftButton);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT STARTDAY FROM T_SCHEME WHERE SCHEME = %1").arg(c.id)).asInt(),
        c.stored);
    EXPECT_EQ(Cell(w, "SCHEME"), QString::number(c.id)); // the cursor on the new scheme
    EXPECT_EQ(Cell(w, "STARTMNTHDESCR"), "October");
}

INSTANTIATE_TEST_SUITE_P(StartDays, SchemeInsert, ::testing::ValuesIn(StartDayCases),
                         testcase::CaseName());

TEST_F(SchemeWindow, OpenTimeOutsideHhMmIsRefusedBeforeAnythingIsWritten)
{
    // An empty time is allowed. Otherwise it takes two digits, a colon and two digits, from 00:00
    // to 23:59.
    for (const char *good : {"", "00:00", "08:00", "23:59"})
        EXPECT_TRUE(ovra::ValidOpenTime(QLatin1String(good))) << good;
    // 24:00 and 12:60 are just past the hour and minute limits; the others break the shape, by a
    // missing digit, another separator, or extra characters before or after.
    for (const char *bad : {"8:00", "24:00", "12:60", "12.30", "1230", "12:30x", " 12:30", "25:00",
                            "8am", "07:30:00"})
        EXPECT_FALSE(ovra::ValidOpenTime(QLatin1String(bad))) << bad;

    TT_SCHEMEF w;
    w.show();
    SwitchEditOn(w);
    WhenModal<Tcapt_schemef>([this](Tcapt_schemef *d) {
        d->OPENTIMEBox->setText(QStringLiteral("7:5"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()); // still open to put it right
        // Asserted rather than expected, because first() on the next line needs a list that is not
        // empty.
        ASSERT_EQ(m_boxes.texts(RecordingMessages::Kind::Error).size(), 1);
        EXPECT_TRUE(m_boxes.texts().first().contains("hh:mm"));
        // Read while the dialog is still open: the refused OK has left the stored time alone.
        EXPECT_EQ(Scalar("SELECT OPENTIME FROM T_SCHEME WHERE SCHEME = 1").asString(), "08:00");
        d->OPENTIMEBox->setText(QStringLiteral("07:05"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.EditBtn, Qt::LeftButton);
    EXPECT_EQ(Scalar("SELECT OPENTIME FROM T_SCHEME WHERE SCHEME = 1").asString(), "07:05");
}

TEST_F(SchemeWindow, UpdateChangingTheIdFindsTheRowByItsOldId)
{
    TT_SCHEMEF w;
    w.show();
    SwitchEditOn(w);
    ASSERT_EQ(Cell(w, "SCHEME"), "1");
    WhenModal<Tcapt_schemef>([](Tcapt_schemef *d) {
        // Only the id changes. The update must look for the row under 1, the id it had when the
        // dialog opened; looking for 9 would find nothing.
        d->SCHEMEBox->setText(QStringLiteral("9"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.EditBtn, Qt::LeftButton);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_SCHEME WHERE SCHEME = 1").asInt(), 0);
    EXPECT_EQ(Scalar("SELECT NAME FROM T_SCHEME WHERE SCHEME = 9").asString(),
              "Demo irrigation scheme");
    EXPECT_EQ(Scalar("SELECT FTPREMOTEPATH FROM T_SCHEME WHERE SCHEME = 9").asString(), "demo");
    EXPECT_EQ(w.CurrentRow(), 1); // after "Apple river" (2) in id order
    EXPECT_EQ(Cell(w, "SCHEME"), "9");

    // Delete asks first and leaves the cursor on the first row.
    m_boxes.answerNext(true);
    // The cursor is still on scheme 9, so that is the row deleted, and scheme 2 is left as the
    // first and only one.
    QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(m_boxes.texts(RecordingMessages::Kind::Confirm), QStringList{"Delete record?"});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_SCHEME").asInt(), 1);
    EXPECT_EQ(Cell(w, "SCHEME"), "2");
}

} // namespace
