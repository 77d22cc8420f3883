// The balance line of both order entry dialogs: what the user has of the
// order's water type before and after the order, read from V_USERS while the
// clerk types. Demo scheme, water year 2026/2027: A001 has 150 000 m3 of
// quota, 5 000 m3 extra and 2 000 m3 flexy; B011 has no extra.

#include "db_fixture.h"
#include "modal.h"

#include "core/State.h"
#include "orders/_capt_ordersf.h"
#include "orders/_capt_qhf.h"
#include "orders/_t_ordersf.h"
#include "orders/_t_qhf.h"
#include "ui/ui_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace ovra;

namespace {

using testui::WhenModal;

// What the dialog shows at one moment. It is copied out as values because the dialog is gone by
// the time the expectations run.
struct Shown {
    QString text;
    bool red = false;
};

// Red is recognised by its RGB numbers in the label's style sheet, so a new shade in the dialogs
// needs the same change here, or every line reads as not red.
Shown Balance(const QLabel *label)
{
    return {label->text(), label->styleSheet().contains(QStringLiteral("192, 0, 0"))};
}

// Works for fixed and editable boxes alike. An entry missing from the list gives index -1, which
// clears the selection; setEditText then puts the text into an editable box and does nothing on a
// fixed one.
void Pick(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text));
    box->setEditText(text);
}

// Sends real key presses instead of calling setText, so the dialog goes through what it does while
// a clerk types. The box is emptied first, since new digits would otherwise join what it already
// holds.
void TypeInto(QLineEdit *box, const QString &text)
{
    box->clear();
    QTest::keyClicks(box, text);
}

// Keeps message boxes recorded, so saving an order past the allocation can't stop a test on an
// open box.
class BalanceLineTest : public testdb::DemoDbTest {
protected:
    // The base class comes first because LoadScheme works on the database it sets up. A failed
    // ASSERT here makes GoogleTest skip the test body.
    void SetUp() override
    {
        DemoDbTest::SetUp();
        ASSERT_TRUE(m_dm.LoadScheme(testdb::DemoScheme));
    }
    // Table and condition go into the SQL as they are, so pass only literals written in the test.
    int Count(const QString &table, const QString &where)
    {
        return Scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where).asInt();
    }
    RecordingMessages m_messages;
};

TEST_F(BalanceLineTest, DayAndNightInsertShowsWhatTheOrderLeaves)
{
    struct Case {
        const char *name;
        const char *user;
        const char *waterType;
        const char *orderType;
        QString text;
        bool red;
    };
    // Each case types 100 m3/h into two half-days and leaves the hours as the dialog fills them
    // in. The order comes to 2 400 m3: A001's quota goes from 150 000 to 147 600, B011's extra
    // from 0 to -2 400. A cancel adds the volume instead, so flexy goes from 2 000 to 4 400.
    const Case cases[] = {
        {"insert", "A001", "Quota", "Original",
         "Available: 150 000 m3, after this order: 147 600 m3", false},
        {"exceeded", "B011", "Extra", "Additional",
         "Available: 0 m3, after this order: -2 400 m3 (allocation exceeded by 2 400 m3)", true},
        {"cancel", "A001", "Flexy", "Cancel", "Available: 2 000 m3, after this order: 4 400 m3",
         false},
        {"unknown user", "ZZZ9", "Quota", "Original",
         "Unknown user ZZZ9: no allocation in this water year", false},
    };
    // The cases share one database, and the "exceeded" order stays saved in it. It belongs to
    // B011, whom no other case uses, so the order of the cases doesn't matter.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tt_ordersf w;
        w.show();
        Shown blank, shown;
        // Must be set up before the click on Insert: the dialog is modal, so click() returns only
        // after this handler has closed it.
        WhenModal<Tcapt_ordersf>([&](Tcapt_ordersf *d) {
            // Read before anything is typed: with no user chosen the line has to be empty.
            blank = Balance(d->BalanceLbl);
            QTest::keyClicks(d->USERIDBox->lineEdit(), QLatin1String(c.user));
            Pick(d->WaterTypeBox, QLatin1String(c.waterType));
            Pick(d->ORDERTYPEBox, QLatin1String(c.orderType));
            TypeInto(d->WEEKNOBox, "3");
            TypeInto(d->QBox[0], "100");
            TypeInto(d->QBox[1], "100");
            shown = Balance(d->BalanceLbl);
            // The line only informs: an order past the allocation is saved all the same.
            if (c.red)
                d->OkBtn->click();
            else
                d->CancelBtn->click();
        });
        w.InsertBtn->click();
        EXPECT_EQ(blank.text, QString());
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.red, c.red);
        // Only the red case is accepted with OK, so only there is a row expected. Extra is stored
        // as E, and the total is the same 2 400 m3 that the line announced.
        if (c.red) {
            EXPECT_EQ(Count("T_ORDERS", "USERID = 'B011' AND WATERTYPE = 'E' AND TOTALQ = 2400"),
                      1);
        }
    }
}

// Insert with the user and water type taken from the list's filters: the
// line is there as the dialog opens, and follows the order type at once.
TEST_F(BalanceLineTest, InsertFromTheFiltersShowsTheLineAtOnce)
{
    Tt_ordersf w;
    w.show();
    // Both filters have to be set before Insert is clicked, since the dialog takes its user and
    // water type from them when it opens.
    w.USERIDBox->setCurrentText(QStringLiteral("A001"));
    w.TabControl1->setCurrentIndex(1); // Quota
    QStringList lines;
    WhenModal<Tcapt_ordersf>([&](Tcapt_ordersf *d) {
        lines << d->BalanceLbl->text();
        TypeInto(d->QBox[0], "100");
        lines << d->BalanceLbl->text();
        Pick(d->ORDERTYPEBox, QStringLiteral("Cancel"));
        // Two entries are added here, the order's total and then the balance line, which is why
        // four strings are compared below.
        lines << d->TOTALQBox->text() << d->BalanceLbl->text();
        d->CancelBtn->click();
    });
    w.InsertBtn->click();
    // No rate yet means no change, so both figures are 150 000. One half-day of 100 m3/h is 1 200
    // m3 and leaves 148 800. Cancel turns the total into -1200, and taking that away gives 151
    // 200.
    EXPECT_EQ(lines, (QStringList{
                         "Available: 150 000 m3, after this order: 150 000 m3",
                         "Available: 150 000 m3, after this order: 148 800 m3",
                         "-1200",
                         "Available: 150 000 m3, after this order: 151 200 m3",
                     }));
}

TEST_F(BalanceLineTest, DayAndNightEditGivesTheStoredTotalBackForItsOwnUserOnly)
{
    Exec("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, SOD1Q, SOD1H,"
         " SON1Q, SON1H, TOTALQ, TOTALH) VALUES (1, 33, 'A001', 3, 'O', 'K', 100, 12, 100, 12,"
         " 2400, 24)");
    // The order went in by plain SQL, so the used volume is worked out here. The expectations need
    // its 2 400 m3 counted as used: 147 600 left plus 2 400 given back makes the 150 000
    // available.
    m_dm.UpdateWaterUsed(testdb::DemoScheme, testdb::DemoYear, QStringLiteral("A001"));
    Tt_ordersf w;
    w.show();
    ASSERT_EQ(w.Model().rowCount(), 1);
    QStringList lines;
    WhenModal<Tcapt_ordersf>([&](Tcapt_ordersf *d) {
        lines << d->BalanceLbl->text();
        TypeInto(d->QBox[2], "100"); // one more half-day
        lines << d->BalanceLbl->text();
        TypeInto(d->WEEKNOBox, "4"); // the week moves, the balance stays
        lines << d->BalanceLbl->text();
        Pick(d->WaterTypeBox, QStringLiteral("Extra"));
        lines << d->BalanceLbl->text();
        // User and water type both change before the line is read again, so the last entry is for
        // A002's quota.
        d->USERIDBox->setEditText(QStringLiteral("A002"));
        Pick(d->WaterTypeBox, QStringLiteral("Quota"));
        lines << d->BalanceLbl->text();
        d->CancelBtn->click();
    });
    w.EditBtn->click();
    // The third half-day raises the order from 2 400 to 3 600 m3, leaving 146 400. The stored 2
    // 400 is given back only for A001's quota. Extra starts from its plain 5 000 and ends at 1
    // 400, and A002 starts from 360 000; a wrong give-back would show 362 400 there.
    EXPECT_EQ(lines, (QStringList{
                         "Available: 150 000 m3, after this order: 147 600 m3",
                         "Available: 150 000 m3, after this order: 146 400 m3",
                         "Available: 150 000 m3, after this order: 146 400 m3",
                         "Available: 5 000 m3, after this order: 1 400 m3",
                         "Available: 360 000 m3, after this order: 356 400 m3",
                     }));
}

TEST_F(BalanceLineTest, FlowRateDialogTakesTheVolumeAndGivesACancelBack)
{
    // Flow rate orders are not in the used volumes: an edit has nothing to give back.
    Exec("INSERT INTO T_QH (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, Q, H)"
         " VALUES (1, 33, 'A001', 3, 'O', 'F', 100, 10)");
    Tt_qhf w;
    w.show();
    QStringList lines;
    bool red = false;
    WhenModal<Tcapt_qhf>([&](Tcapt_qhf *d) {
        d->USERIDBox->setEditText(QStringLiteral("A001"));
        // 150 m3/h for 24 hours is 3 600 m3. No water type has been picked yet, and the first line
        // expected is already the one for quota.
        QTest::keyClicks(d->QBox, "150");
        QTest::keyClicks(d->HBox, "24");
        lines << d->BalanceLbl->text();
        Pick(d->ORDERTYPEBox, QStringLiteral("Cancel"));
        lines << d->BalanceLbl->text();
        Pick(d->ORDERTYPEBox, QStringLiteral("Original"));
        Pick(d->WaterTypeBox, QStringLiteral("Extra"));
        lines << d->BalanceLbl->text();
        // Taken while the line still shows Extra, where 1 400 m3 remain: an order within the
        // allocation must not turn it red.
        red = Balance(d->BalanceLbl).red;
        d->USERIDBox->setEditText(QStringLiteral("NOBODY"));
        lines << d->BalanceLbl->text();
        d->CancelBtn->click();
    });
    QTest::mouseClick(w.InsertBtn, Qt::LeftButton);
    // The second dialog edits the stored flexy order of 100 m3/h for 10 hours. Available is the
    // full 2 000 m3, so its 1 000 m3 were neither counted as used nor given back, and 1 000
    // remain.
    WhenModal<Tcapt_qhf>([&](Tcapt_qhf *d) {
        lines << d->BalanceLbl->text();
        d->CancelBtn->click();
    });
    QTest::mouseClick(w.EditBtn, Qt::LeftButton);
    EXPECT_EQ(lines, (QStringList{
                         "Available: 150 000 m3, after this order: 146 400 m3",
                         "Available: 150 000 m3, after this order: 153 600 m3",
                         "Available: 5 000 m3, after this order: 1 400 m3",
                         "Unknown user NOBODY: no allocation in this water year",
                         "Available: 2 000 m3, after this order: 1 000 m3",
                     }));
    EXPECT_FALSE(red);
}

} // namespace
