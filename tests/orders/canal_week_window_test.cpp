// The week by canal window offscreen on the demo scheme (week 3 from Sunday
// 18 October 2026): opened from the orders window, the canal's half-days
// against its capacity, a restriction made in its dialog and lifted again
// (every order back byte for byte), the schedule's PDF, and the canals
// window that refuses to delete a canal users are on.

#include "db_fixture.h"
#include "modal.h"
#include "screenshots.h"

#include "../printing/pdf_support.h"

#include "core/State.h"
#include "db/canals.h"
#include "masterdata/_capt_canalsf.h"
#include "masterdata/_t_canalsf.h"
#include "orders/_canalweekf.h"
#include "orders/_capt_ordersf.h"
#include "orders/_t_ordersf.h"
#include "orders/orders_hooks.h"
#include "ui/ui_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace ovra;

namespace {

using testui::WhenModal;

// One canal with three users on it who together order half as much again as it can carry.
class CanalWeekWindowTest : public testdb::DemoDbTest {
protected:
    void SetUp() override
    {
        DemoDbTest::SetUp();
        ASSERT_TRUE(m_dm.LoadScheme(testdb::DemoScheme));
        // The windows take scheme, year and week from this global state, so it must be filled
        // before one is created. The scheme's name comes from the record that LoadScheme has just
        // read.
        State.SchemeId = testdb::DemoScheme;
        State.YearIndex = testdb::DemoYear;
        State.SchemeName = m_dm.SchemeRec().NAME;
        State.YearDescr = QStringLiteral("2026/2027");
        // Written before the users are put on it, so that they name a canal that exists.
        CanalsTable(m_dm).Write({testdb::DemoScheme, "C1", "Main canal", 300, {}, {}}, wmInsert);
        Exec("UPDATE T_USERS SET CANAL = 'C1', TURNOUT = 'T-' || USERID, ROUTEPOS = 1, "
             "AREA = IIF(USERID = 'A001', 10, IIF(USERID = 'A002', 20, 30)) "
             "WHERE USERID IN ('A001', 'A002', 'A003')");
        // Mon D and Mon N: 200, 150 and 100 m3/h, 450 on a canal of 300.
        for (auto [user, q] : {std::pair{"A001", 200}, {"A002", 150}, {"A003", 100}})
            Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, "
                                "WATERTYPE, MADQ, MADH, MANQ, MANH, TOTALQ, TOTALH) VALUES "
                                "(1, 33, '%1', 3, 'O', 'K', %2, 12, %2, 12, %3, 24)")
                     .arg(QLatin1String(user))
                     .arg(q)
                     .arg(q * 24));
        m_dm.CommitAll();
    }

    // Joins every column of the week's orders into one string per row. SELECT * brings in columns
    // added later too, and sorting by user lets two readings be compared directly.
    QStringList Rows()
    {
        auto q = m_dm.NewQuery();
        q->add(QStringLiteral("SELECT * FROM T_ORDERS WHERE WEEKNO = 3 ORDER BY USERID"));
        q->open();
        QStringList rows;
        for (; !q->eof(); q->next()) {
            QStringList cells;
            for (int i = 0; i < q->fieldCount(); ++i)
                cells << q->field(q->fieldName(i)).asString();
            rows << cells.join(u'|');
        }
        return rows;
    }

    RecordingMessages m_messages;
    QTemporaryDir m_out;
};

} // namespace

TEST_F(CanalWeekWindowTest, ShowsTheCanalOverCapacityRestrictsAndLifts)
{
    // Has to be set before the orders window is created: week 3 is where the orders are.
    State.DefWeek = QStringLiteral("3");
    const QStringList before = Rows();
    Tt_ordersf orders;
    orders.show();
    ASSERT_TRUE(orders.CanalWeekBtn);
    const QString pdf = m_out.filePath(QStringLiteral("gates.pdf"));
    // Stands in for the question where to save the PDF. The lambda refers to `pdf` itself, so that
    // string must live as long as the hook is used.
    ReplaceHook pdfFile(OrdersHooks().WeekDemandPdfFile,
                        [&](QWidget *, const QString &) { return pdf; });

    // Of the 300 m3/h, A001, A002 and A003 get 133, 100, 66 prorata and
    // 66, 133, 100 by their areas of 10, 20 and 30 ha.
    struct Case {
        int method;
        const char *name;
        QList<qint64> cut;
        int orders;
    };
    // The second round starts from what the first one left, so it only works if lifting really
    // restored every order. By area A003 keeps its full 100 m3/h, hence 2 orders cut instead of 3.
    for (const Case &c :
         {Case{0, "prorata", {133, 100, 66}, 3}, Case{1, "area", {66, 133, 100}, 2}}) {
        SCOPED_TRACE(c.name);
        // The window stays open through both rounds, and the messages are counted for each round
        // on its own.
        m_messages.clear();
        QStringList firstRow;
        QString over;
        bool red = false;
        QStringList cutRow;
        QList<qint64> cutRates;
        QStringList liftedRow;
        WhenModal<Tcanalweekf>([&](Tcanalweekf *w) {
            w->resize(1200, 400);
            for (int col = 0; col < w->CanalGrid->columnCount(); ++col)
                firstRow << w->CanalGrid->item(0, col)->text();
            over = w->OverLbl->text();
            // Columns 0 and 1 are the canal's code and name, and the half-days start at 2, so 4 is
            // Mon D. The style is checked as well because a cell without a background returns a
            // brush whose colour is black, which is also not white.
            red = w->CanalGrid->item(0, 4)->background().color() != QColor(Qt::white)
                  && w->CanalGrid->item(0, 4)->background().style() != Qt::NoBrush;
            testui::SaveScreenshot(w->grab().toImage(), "week-by-canal.png");
            // Nested because the restriction dialog opens on top of this one. It too must be
            // prepared before its button is clicked, since that click returns only once the dialog
            // has closed.
            WhenModal<Trestrictf>([&](Trestrictf *d) {
                EXPECT_EQ(d->CapacityBox->text(), "300");
                d->MethodBox->setCurrentIndex(c.method);
                d->accept();
            });
            w->RestrictBtn->click();
            for (int col = 0; col < w->CanalGrid->columnCount(); ++col)
                cutRow << w->CanalGrid->item(0, col)->text();
            // Read from the database, not from the grid, and in the same user order as the
            // expected cuts.
            for (const char *user : {"A001", "A002", "A003"})
                cutRates << Scalar(QStringLiteral("SELECT MADQ FROM T_ORDERS WHERE WEEKNO = 3 "
                                                  "AND USERID = '%1'")
                                       .arg(QLatin1String(user)))
                                .asInt64();
            // The schedule is printed while the restriction is still in force, before it is lifted
            // below.
            w->SchedulePdfBtn->click();
            // Lifting asks for confirmation, so the yes has to be waiting before the click.
            m_messages.answerNext(true);
            w->LiftBtn->click();
            for (int col = 0; col < w->CanalGrid->columnCount(); ++col)
                liftedRow << w->CanalGrid->item(0, col)->text();
            w->CloseBtn->click();
        });
        orders.CanalWeekBtn->click();

        // An ASSERT, because the lines below pick cells by position: code, name, sixteen half-days
        // and the capacity make 19.
        ASSERT_EQ(firstRow.size(), 19);
        EXPECT_EQ(firstRow.mid(0, 6), (QStringList{"C1", "Main canal", "0", "0", "450", "450"}));
        EXPECT_EQ(firstRow.last(), "300");
        EXPECT_TRUE(red);
        EXPECT_EQ(over, "Over capacity: C1 (Mon D, Mon N)");
        // Both methods end at 299, not 300, because each user's share is rounded down: 133 + 100 +
        // 66.
        EXPECT_EQ(cutRow.mid(4, 2), (QStringList{"299", "299"}));
        EXPECT_EQ(cutRates, c.cut);
        EXPECT_EQ(liftedRow, firstRow);
        EXPECT_EQ(Rows(), before); // every column as it was ordered
        const QStringList infos = m_messages.texts(RecordingMessages::Kind::Information);
        ASSERT_EQ(infos.size(), 2);
        EXPECT_TRUE(infos[0].contains(QStringLiteral(": %1 orders of canal C1 cut to 300 m3/h in "
                                                     "Mon D, Mon N")
                                          .arg(c.orders)))
            << infos[0].toStdString();
        // Each cut order has two half-days, Mon D and Mon N, so this is 6 prorata and 4 by area.
        EXPECT_EQ(
            infos[1],
            QStringLiteral("%1 half-days of canal C1 are back as ordered.").arg(2 * c.orders));
        EXPECT_TRUE(m_messages.texts(RecordingMessages::Kind::Error).isEmpty());

        testpdf::Keep(pdf);
        const QString text = testpdf::PdfText(pdf);
        for (const char *expected :
             {"Gate changes", "Canal C1 Main canal, capacity 300 m3/h", "T-A001", "T-A003"})
            EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << text.toStdString();
    }
}

TEST_F(CanalWeekWindowTest, CanalsWindowRefusesToDeleteACanalUsersAreOn)
{
    Tt_canalsf window;
    WhenModal<Tcapt_canalsf>([](Tcapt_canalsf *d) {
        QTest::keyClicks(d->CANALBox, "w2"); // kept in capitals
        d->NAMEBox->setText("West branch");
        d->CAPACITYBox->setText("-5");
        // A refused accept() leaves the dialog open with its fields intact, so only the capacity
        // needs retyping before the second try.
        d->accept(); // refused: the dialog stays with what was typed
        EXPECT_TRUE(d->isVisible());
        d->CAPACITYBox->setText("120");
        d->accept();
    });
    window.show();
    window.InsertBtnClick();
    EXPECT_EQ(Scalar("SELECT CAPACITY FROM T_CANALS WHERE CANAL = 'W2'").asInt(), 120);
    const QStringList errors = m_messages.texts(RecordingMessages::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Capacity must be 0 m3/h or more, not -5");

    window.SetCurrentRow(0); // C1, which three users are on
    // Says yes to the question before deleting, so the canal can only survive through the check on
    // its users.
    m_messages.setDefaultAnswer(true);
    window.DeleteBtn->click();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_CANALS").asInt(), 2);
    const QStringList after = m_messages.texts(RecordingMessages::Kind::Error);
    // The list still holds the capacity error from the insert, so the refusal to delete is the
    // second entry.
    ASSERT_EQ(after.size(), 2);
    EXPECT_TRUE(after[1].startsWith("Canal C1 cannot be deleted: 3 users are on it"))
        << after[1].toStdString();
}

TEST_F(CanalWeekWindowTest, TheEntryDialogNamesTheRatesAsOrdered)
{
    // No method is set, and the result is a prorata cut: 200 of 450 on a canal of 300 gives 133.
    RestrictRequest r;
    r.scheme = testdb::DemoScheme;
    r.yr = testdb::DemoYear;
    r.week = 3;
    r.canal = "C1";
    ASSERT_GT(Restrict(m_dm, r).id, 0);
    m_dm.CommitAll();
    State.DefWeek = QStringLiteral("3");
    Tt_ordersf orders;
    orders.show();
    orders.SetCurrentRow(0); // A001
    QString restricted;
    bool shown = false;
    WhenModal<Tcapt_ordersf>([&](Tcapt_ordersf *d) {
        restricted = d->RestrictedLbl->text();
        // isHidden looks at the label's own flag, so the answer doesn't depend on whether its
        // parents are on screen.
        shown = !d->RestrictedLbl->isHidden();
        // Left without saving, as the test only reads the label.
        d->reject();
    });
    orders.EditBtn->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(restricted, "Restricted (restriction 1), as ordered and as cut in m3/h: "
                          "Mon D 200 to 133, Mon N 200 to 133");
}
