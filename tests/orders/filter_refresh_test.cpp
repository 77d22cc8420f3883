// The filters of both order windows refresh the list on every change of the
// box, typed or picked, on the demo scheme (water year 2026/2027).

#include "db_fixture.h"

#include "core/State.h"
#include "ui/ui_support.h"
#include "orders/_t_ordersf.h"
#include "orders/_t_qhf.h"
#include "db/list_queries.h"
#include "orders/orders_hooks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace ovra;

namespace {

using Kind = RecordingMessages::Kind;

class FilterRefresh : public testdb::DemoDbTest {
protected:
    void SetUp() override
    {
        DemoDbTest::SetUp();
        ASSERT_TRUE(m_dm.LoadScheme(testdb::DemoScheme));
        for (int week : {9, 19, 29}) {
            Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, "
                                "WATERTYPE, SOD1Q, SOD1H) VALUES (1, 33, 'A001', %1, 'O', 'K', "
                                "100, 12)")
                     .arg(week));
            Exec(QStringLiteral("INSERT INTO T_QH (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, "
                                "WATERTYPE, Q, H) VALUES (1, 33, 'A001', %1, 'O', 'K', 100, 12)")
                     .arg(week));
        }
    }
    RecordingMessages m_messages;
};

// One order window as the test sees it.
struct OrderWindow {
    std::unique_ptr<TBrowseForm> window;
    QComboBox *week;
    QComboBox *user;
};

struct WindowCase {
    const char *name;
    std::function<OrderWindow()> open;
};

const WindowCase windows[] = {
    {"day and night",
     [] {
         auto w = std::make_unique<Tt_ordersf>();
         QComboBox *week = w->WEEKNOBox, *user = w->USERIDBox;
         return OrderWindow{std::move(w), week, user};
     }},
    {"flow rate",
     [] {
         auto w = std::make_unique<Tt_qhf>();
         QComboBox *week = w->WEEKNOBox, *user = w->USERIDBox;
         return OrderWindow{std::move(w), week, user};
     }},
};

QStringList Weeks(TBrowseForm &w)
{
    QStringList weeks;
    for (int r = 0; r < w.Model().rowCount(); ++r)
        weeks << w.Model().cellText(r, "WEEKNO");
    return weeks;
}

TEST_F(FilterRefresh, TypingFiltersAtOnceAndWaitsForAWeek)
{
    for (const WindowCase &c : windows) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        State.DefWeek = QStringLiteral("*ALL*");
        OrderWindow o = c.open();
        o.window->show();
        ASSERT_EQ(Weeks(*o.window), (QStringList{"9", "19", "29"}));

        // No Enter, and the box keeps the focus: the list follows the text.
        o.week->setFocus();
        o.week->lineEdit()->selectAll();
        QTest::keyClicks(o.week->lineEdit(), QStringLiteral("9"));
        EXPECT_EQ(o.week->currentText(), "9");
        EXPECT_EQ(Weeks(*o.window), QStringList{"9"});
        QTest::keyClick(o.week->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(o.week->lineEdit(), QStringLiteral("19"));
        EXPECT_EQ(Weeks(*o.window), QStringList{"19"});
        EXPECT_TRUE(m_messages.texts().isEmpty());

        // A text that is not yet a week runs nothing and raises no box: the
        // box is marked, and the list stays, until the text is one again.
        const auto marked = [&o] { return !o.week->styleSheet().isEmpty(); };
        EXPECT_FALSE(marked());
        for (const QString &typed : {QStringLiteral("x"), QStringLiteral("0")}) {
            QTest::keyClicks(o.week->lineEdit(), typed);
            EXPECT_TRUE(marked()) << o.week->currentText().toStdString();
            EXPECT_EQ(Weeks(*o.window), QStringList{"19"});
            QTest::keyClick(o.week->lineEdit(), Qt::Key_Backspace);
        }
        EXPECT_FALSE(marked());
        o.week->lineEdit()->selectAll();
        QTest::keyClicks(o.week->lineEdit(), QStringLiteral("*ALL*"));
        EXPECT_EQ(Weeks(*o.window), (QStringList{"9", "19", "29"}));
        EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join(u'|').toStdString();

        // Only a valid filter becomes the next window's default week.
        o.week->lineEdit()->selectAll();
        QTest::keyClicks(o.week->lineEdit(), QStringLiteral("29"));
        o.window->close();
        EXPECT_EQ(State.DefWeek, "29");
        OrderWindow again = c.open();
        again.window->show();
        again.week->lineEdit()->selectAll();
        QTest::keyClicks(again.week->lineEdit(), QStringLiteral("*"));
        again.window->close();
        EXPECT_EQ(State.DefWeek, "29");
        EXPECT_TRUE(m_messages.texts().isEmpty());

        // The user box filters as it is typed, without a box.
        OrderWindow third = c.open();
        third.window->show();
        third.user->lineEdit()->selectAll();
        QTest::keyClicks(third.user->lineEdit(), QStringLiteral("c"));
        EXPECT_EQ(third.window->Model().rowCount(), 0);
        EXPECT_TRUE(m_messages.texts(Kind::Error).isEmpty());
    }
}

// A half-typed week leaves the list as it was, and the buttons act on the
// list's week: while the box holds no week they say so and do nothing.
TEST_F(FilterRefresh, TheButtonsActOnTheWeekTheListShows)
{
    State.DefWeek = QStringLiteral("*ALL*");
    Tt_ordersf w;
    w.show();
    QStringList uploaded;
    int printed = 0;
    const OrdersWindowHooks before = OrdersHooks();
    OrdersHooks().Upload = [&uploaded](Tt_ordersf &window) {
        uploaded << window.ListFilter().Week;
    };
    OrdersHooks().Print = [&printed](Tt_ordersf &) { ++printed; };
    w.WEEKNOBox->lineEdit()->selectAll();
    QTest::keyClicks(w.WEEKNOBox->lineEdit(), QStringLiteral("19"));
    QTest::keyClicks(w.WEEKNOBox->lineEdit(), QStringLiteral("x"));
    ASSERT_EQ(Weeks(w), QStringList{"19"});
    EXPECT_EQ(w.ListFilter().Week, "19");

    for (QToolButton *button : {w.UploadBtn, w.PrintBtn, w.CopyBtn, w.WeekDemandBtn}) {
        SCOPED_TRACE(button->objectName().toStdString());
        m_messages.clear();
        button->click();
        EXPECT_EQ(m_messages.texts(Kind::Information),
                  QStringList{QStringLiteral("The week box holds \"19x\", which is not a week: "
                                             "type a week from 1 to 53, or *ALL*.")});
    }
    EXPECT_TRUE(uploaded.isEmpty());
    EXPECT_EQ(printed, 0);

    QTest::keyClick(w.WEEKNOBox->lineEdit(), Qt::Key_Backspace);
    m_messages.clear();
    w.UploadBtn->click();
    EXPECT_EQ(uploaded, QStringList{"19"});
    EXPECT_TRUE(m_messages.texts().isEmpty());
    OrdersHooks() = before;
}

} // namespace
