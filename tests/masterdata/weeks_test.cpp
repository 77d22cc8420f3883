// "Week time table" offscreen against a real database.
#include "window_support.h"

#include "core/State.h"
#include "db/_dm.h"
#include "masterdata/_capt_weeksf.h"
#include "masterdata/_datef.h"
#include "masterdata/_t_weeksf.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

using namespace ovra;

using namespace mdtest;

namespace {

using WeeksWindow = WindowTest;

// The picked week is set before the window is built, since the window chooses its starting row
// from it. The dates check the cut-off rule by example: week 14 begins 91 days after 4 October
// 2026, on 3 January 2027, and an offset of 5 days puts its due date on 29 December.
TEST_F(WeeksWindow, ShowsTheCutOffRuleAndStandsOnThePickedWeek)
{
    State.PickedWeek = 14;
    Tt_weeksf w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Week time table");
    EXPECT_EQ(w.StatusLine->text(), "Cut off time: Before 09:00 & Offset: 5 days");
    EXPECT_EQ(w.SKEMABox->text(), "Demo irrigation scheme");
    EXPECT_EQ(w.JAARBox->text(), "2026/2027");
    EXPECT_FALSE(w.SortBox->isVisible());
    EXPECT_TRUE(w.InsertBtn->isEnabled()); // no edit switch here
    EXPECT_EQ(w.DownloadBtn->text(), "D&ownload");
    EXPECT_EQ(w.List().rowCount(), 53);
    EXPECT_EQ(Cell(w, "PERIODE"), "14");
    EXPECT_EQ(Cell(w, "FROMDTE"), "03/01/2027"); // 4 Oct 2026 + 13 weeks
    EXPECT_EQ(Cell(w, "POSTDTE"), "29/12/2026"); // due five days before
    EXPECT_EQ(Cell(w, "MNTHDESCR"), "Jan");
}

// A date box is one Tab stop: five Tabs from the week to the year.
TEST(WeekEntry, ADateBoxIsOneTabStop)
{
    Tcapt_weeksf d;
    d.show();
    d.activateWindow();
    // Keyboard focus belongs to the active window; without this wait focusWidget() could be null
    // and the key presses would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.PERIODEBox->setFocus();
    QStringList stops;
    for (int i = 0; i < 5; ++i) {
        // Each Tab goes to the widget that has the focus at that moment, so the loop walks the
        // chain as a user would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *at = QApplication::focusWidget();
        // The date box's own line edit stands for the box.
        while (at && at->objectName().isEmpty())
            at = at->parentWidget();
        // Lost focus is recorded as an empty name, which makes the list comparison fail instead of
        // reading through a null pointer.
        stops << (at ? at->objectName() : QString());
    }
    EXPECT_EQ(stops, (QStringList{"POSTDTEBox", "FROMDTEBox", "TODTEBox", "NOTEBox", "YRBox"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), d.NOTEBox);
}

TEST_F(WeeksWindow, SaysWhichWeeksDoNotBeginOnTheSchemesStartDay)
{
    {
        Tt_weeksf w;
        w.show();
        EXPECT_FALSE(w.StartDayLbl->isVisible()); // Sunday weeks, Sunday scheme
    }
    // Day 1 is Monday, while the stored weeks still begin on Sunday: 4 October 2026 is one.
    Exec(QStringLiteral("UPDATE T_SCHEME SET STARTDAY = 1 WHERE SCHEME = %1").arg(State.SchemeId));
    // The row was changed by direct SQL, so the scheme is loaded again before a new window is
    // opened on it.
    m_dm.LoadScheme(State.SchemeId);
    Tt_weeksf w;
    w.show();
    EXPECT_TRUE(w.StartDayLbl->isVisible());
    EXPECT_EQ(w.StartDayLbl->text(),
              "Weeks 1 to 53 start on Sunday, not on Monday, the scheme's start day");
    EXPECT_EQ(Cell(w, "FROMDTE"), "04/10/2026"); // the dates stay as the time table has them
}

TEST_F(WeeksWindow, GenerateProposesFirstAprilAndStandsOnThePickedWeek)
{
    // Year 34 has no weeks yet, so the list starts empty and the rows counted below can only come
    // from Generate.
    State.YearIndex = 34;
    State.YearDescr = QStringLiteral("2027/2028");
    State.PickedWeek = 10;
    Tt_weeksf w;
    w.show();
    ASSERT_TRUE(w.List().isEmpty());

    WhenModal<Tdatef>([](Tdatef *d) {
        EXPECT_EQ(d->windowTitle(), "Start date");
        // The proposal is 1 April of the water year's first calendar year, 2027 for 2027/2028.
        EXPECT_EQ(d->MonthCalendar->selectedDate(), QDate(2027, 4, 1));
        d->MonthCalendar->setSelectedDate(QDate(2027, 10, 3));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    });
    // Queued before the click, because the date dialog and the question both come up while the
    // click is being handled.
    m_boxes.answerNext(true);
    QTest::mouseClick(w.GenerateBtn, Qt::LeftButton);
    EXPECT_EQ(m_boxes.texts(), QStringList{"Generate weekly time table for water year 2027/2028?"});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_WEEKS WHERE SKEMA = 1 AND JAAR = 34").asInt(), 53);
    EXPECT_EQ(w.List().rowCount(), 53);
    // Week 10 begins 9 x 7 = 63 days after the chosen 3 October, on 5 December; five days earlier
    // gives the due date of 30 November.
    EXPECT_EQ(Cell(w, "PERIODE"), "10");
    EXPECT_EQ(Cell(w, "FROMDTE"), "05/12/2027");
    EXPECT_EQ(Cell(w, "POSTDTE"), "30/11/2027");
    // The other year is untouched.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_WEEKS WHERE JAAR = 33").asInt(), 53);
}

TEST_F(WeeksWindow, CaptureStandsOnTheWrittenWeekAndDeleteOnTheFirst)
{
    // Weeks 52 and 53 are free to be written again.
    Exec(QStringLiteral("DELETE FROM T_WEEKS WHERE JAAR = 33 AND PERIODE >= 52"));
    // Week 51 is the last one left after the delete.
    State.PickedWeek = 51;
    Tt_weeksf w;
    w.show();
    ASSERT_EQ(Cell(w, "PERIODE"), "51");

    // Insert: the designed boxes; a week past the water year is refused by
    // name with the cursor in its box, then week 53 goes on the end of the table.
    WhenModal<Tcapt_weeksf>([this](Tcapt_weeksf *d) {
        EXPECT_EQ(d->windowTitle(), "Insert");
        EXPECT_EQ(d->PERIODEBox->text(), "1");
        EXPECT_EQ(d->FROMDTEBox->date(), QDate(2003, 1, 14));
        EXPECT_TRUE(d->YRBox->text().isEmpty());
        EXPECT_EQ(d->MNTHBox->currentIndex(), -1);
        EXPECT_EQ(d->MNTHBox->count(), 12);
        d->FROMDTEBox->setDate(QDate(2027, 10, 10));
        d->TODTEBox->setDate(QDate(2027, 10, 16));
        d->POSTDTEBox->setDate(QDate(2027, 10, 5));
        d->NOTEBox->setText(QStringLiteral("Extra week"));
        d->YRBox->setText(QStringLiteral("2027"));
        d->MNTHBox->setCurrentText(QStringLiteral("Oct"));
        // 54 and 0 lie just outside the limits of 1 and 53, and -3 checks that a minus sign is
        // refused too.
        for (const char *week : {"54", "0", "-3"}) {
            // Cleared on each round, so that the list compared below holds this week's message
            // alone.
            m_boxes.clear();
            d->PERIODEBox->setText(QLatin1String(week));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(
                m_boxes.texts(RecordingMessages::Kind::Error),
                QStringList{
                    QStringLiteral("'%1' is not a valid week (1 to 53)").arg(QLatin1String(week))});
            EXPECT_EQ(d->focusWidget(), d->PERIODEBox);
            EXPECT_EQ(d->NOTEBox->text(), QStringLiteral("Extra week"));
        }
        // Also the starting point for the last check of the test, which expects no error from here
        // on.
        m_boxes.clear();
        d->PERIODEBox->setText(QStringLiteral("53"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    // Set to a week other than 53, so that the row the cursor lands on tells which of the two was
    // followed.
    State.PickedWeek = 1; // the written week wins over the picked one
    QTest::mouseClick(w.InsertBtn, Qt::LeftButton);
    EXPECT_EQ(Cell(w, "PERIODE"), "53");
    EXPECT_EQ(Cell(w, "MNTHDESCR"), "Oct");
    EXPECT_EQ(Scalar("SELECT MNTH FROM T_WEEKS WHERE JAAR = 33 AND PERIODE = 53").asInt(), 10);
    // None of the three refused numbers has reached the table.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_WEEKS WHERE PERIODE NOT BETWEEN 1 AND 53").asInt(), 0);

    // Update: a new week number finds the row by its old one.
    GoTo(w, "PERIODE", fbsql::Value::int32(20));
    WhenModal<Tcapt_weeksf>([](Tcapt_weeksf *d) {
        EXPECT_EQ(d->PERIODEBox->text(), "20");
        EXPECT_EQ(d->FROMDTEBox->date(), QDate(2027, 2, 14));
        EXPECT_EQ(d->MNTHBox->currentText(), "Feb");
        EXPECT_EQ(d->YRBox->text(), "2027");
        // 52 is free because it was deleted at the start and only 53 has been written again.
        d->PERIODEBox->setText(QStringLiteral("52"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.EditBtn, Qt::LeftButton);
    EXPECT_EQ(Cell(w, "PERIODE"), "52");
    // Still the date of the former week 20, 19 weeks after 4 October 2026: the row was renumbered
    // and its dates were not worked out again.
    EXPECT_EQ(Cell(w, "FROMDTE"), "14/02/2027");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_WEEKS WHERE JAAR = 33 AND PERIODE = 20").asInt(), 0);

    // Delete: the cursor goes back to the first week.
    GoTo(w, "PERIODE", fbsql::Value::int32(5));
    m_boxes.answerNext(true);
    QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_WEEKS WHERE JAAR = 33 AND PERIODE = 5").asInt(), 0);
    EXPECT_EQ(w.CurrentRow(), 0);
    EXPECT_EQ(Cell(w, "PERIODE"), "1");
    EXPECT_EQ(m_boxes.texts(RecordingMessages::Kind::Error), QStringList{});
}

} // namespace
