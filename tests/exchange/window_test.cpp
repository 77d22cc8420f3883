// The transfer windows offscreen, opened from the buttons of the windows that
// own them, against a real FTP server and a real database.
#include "exchange_fixture.h"
#include "case_name.h"
#include "modal.h"

#include "ui/ui_support.h"
#include "exchange/_downloadf.h"
#include "exchange/_downloadtimetablef.h"
#include "exchange/_uploadf.h"
#include "app/window_hooks.h"
#include "exchange/order_download.h"
#include "masterdata/_t_weeksf.h"
#include "orders/_t_ordersf.h"
#include "orders/_t_qhf.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ovra;

using namespace exchangetest;

namespace {

using testui::WhenModal;

// Presses the start button, keeps the log and closes the window.
template <typename W>
void RunAndClose(QPushButton *W::*start, QStringList *log)
{
    // Only sets up the callback, so it has to be called before the click that opens the window,
    // and log has to live until that window closes. The pointers are captured by value because
    // this function has returned by then. The log is read straight after the start click, which
    // therefore must not return before the run is over.
    WhenModal<W>([start, log](W *w) {
        EXPECT_TRUE(w->Memo1->isReadOnly());
        EXPECT_EQ(w->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
        QTest::mouseClick(w->*start, Qt::LeftButton);
        *log = w->Memo1->toPlainText().split(u'\n');
        QTest::mouseClick(w->CloseBtn, Qt::LeftButton);
    });
}

// A text that is not in the box gives index -1, which clears the selection instead of failing
// here.
void SelectText(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text));
}

// One downloaded order with 46 fields: a single slot at 40 for 6 hours, which gives the total 240,
// and fifteen slots without a letter. The download test counts on the 240 for the used quota.
QByteArray dayNightLine(const QString &user, int week)
{
    return QStringLiteral("1,33,%1,%2,O,K,40,0,0,A,6").arg(user).arg(week).toLatin1()
           + QByteArray(",,12").repeated(15) + ",240,6,07:00,SYSDBA, 4.5E+004\r\n";
}

} // namespace

// Gives each window test one day and night order (A001) and one flow rate order (B010), both in
// week 50 of year 33. The row counts in the tests below start from these.
class ExchangeWindowTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        InstallWindowHooks();
        Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                            "OPENTIME,SOD1Q,SOD1H,TOTALQ,TOTALH) "
                            "VALUES (1,33,'A001',50,'O','K','08:00',100,10,1000,10)"));
        // The order above went in by plain SQL, so the used water of A001 is brought up to date
        // separately. The download test later expects it to fall to 0.
        m_dm.UpdateWaterUsed(1, 33, QStringLiteral("A001"));
        Exec(QStringLiteral("INSERT INTO T_QH (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,Q,H) "
                            "VALUES (1,33,'B010',50,'A','E',150,24)"));
    }

    // What another connection sees: only what the transaction committed.
    int CommittedCount(const QString &sql)
    {
        fbsql::Database other;
        other.setParams(testdb::Params());
        other.open(m_file);
        int count = 0;
        {
            // The inner block ends the query and the transaction before the database they use is
            // closed.
            fbsql::Transaction tr(other);
            fbsql::Query q(other, tr);
            q.add(sql);
            q.open();
            count = q.value(0, 0).asInt();
            tr.commit();
        }
        other.close();
        return count;
    }

    // Records the texts of message boxes and gives the answers set beforehand. An empty texts() at
    // the end of a test means that no box came up.
    RecordingMessages m_boxes;
};

namespace {

// One order window and what its upload should leave behind. The folder has no leading slash, as
// the test adds it, and an empty warning means that the log may not hold any.
struct UploadWindowCase {
    const char *name;
    std::function<void(QStringList *)> press; // opens the window and presses Upload
    QString orderLog;
    QString folder;
    QString warning; // the line before the last
};

const UploadWindowCase UploadWindowCases[] = {
    {"day and night orders",
     [](QStringList *log) {
         // The order window is local to the callback. It lives long enough because the click on
         // its upload button returns only after the modal upload window has closed.
         Tt_ordersf orders;
         orders.show();
         SelectText(orders.WEEKNOBox, QStringLiteral("50"));
         WhenModal<Tuploadf>([log](Tuploadf *u) {
             EXPECT_EQ(u->windowTitle(), "Upload water orders to OVRA");
             EXPECT_EQ(u->WeekBox->text(), "50");
             EXPECT_EQ(u->SchemeBox->text(), "Demo irrigation scheme");
             EXPECT_EQ(u->YearBox->text(), "2026/2027");
             EXPECT_EQ(u->UploadKind, UploadKind::DayNightOrders);
             QTest::mouseClick(u->UploadBtn, Qt::LeftButton);
             *log = u->Memo1->toPlainText().split(u'\n');
             QTest::mouseClick(u->CloseBtn, Qt::LeftButton);
         });
         QTest::mouseClick(orders.UploadBtn, Qt::LeftButton);
     },
     QStringLiteral("A001, 50, Original, Quota, 100"), QStringLiteral("demo/orders/"),
     QStringLiteral("Warning: A002, 50, Additional, Quota: the slots at 40 m3/hour were "
                    "sent without a rate letter")},
    {"flow rate orders",
     [](QStringList *log) {
         // The fixture's flow rate order has Q 150 and H 24, and its expected log line ends with
         // the product, 3600.
         Tt_qhf orders;
         orders.show();
         SelectText(orders.WEEKNOBox, QStringLiteral("50"));
         WhenModal<Tuploadf>([log](Tuploadf *u) {
             EXPECT_EQ(u->UploadKind, UploadKind::FlowRateOrders);
             QTest::mouseClick(u->UploadBtn, Qt::LeftButton);
             *log = u->Memo1->toPlainText().split(u'\n');
             QTest::mouseClick(u->CloseBtn, Qt::LeftButton);
         });
         QTest::mouseClick(orders.UploadBtn, Qt::LeftButton);
     },
     QStringLiteral("B010, 50, Additional, Extra, 3600"), QStringLiteral("demo/orders_qh/"),
     QString()},
};

class UploadWindow : public ExchangeWindowTest,
                     public ::testing::WithParamInterface<UploadWindowCase> {};

TEST_P(UploadWindow, OpensFromTheOrderWindowAndSendsItsWeek)
{
    // The slots at 10, 20 and 30 use up the three letters, so the one at 40 causes the warning.
    // The row is also there in the flow rate case, where no warning may appear because that upload
    // reads other orders.
    const UploadWindowCase &c = GetParam();
    // A second day and night order in the week, with a fourth flow rate.
    Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                        "OPENTIME,SOD1Q,SOD1H,SON1Q,SON1H,MADQ,MADH,MANQ,MANH,TOTALQ,TOTALH) "
                        "VALUES (1,33,'A002',50,'A','K','08:00',10,1,20,1,30,1,40,1,100,4)"));
    QStringList log;
    c.press(&log);
    // Has to stop the test here, since last() must not be called on an empty list.
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "Finished uploading water orders!");
    EXPECT_TRUE(log.contains(c.orderLog)) << log.join(u'\n').toStdString();
    // Compares all the warnings, so an extra one for A001 would fail too.
    EXPECT_EQ(log.filter(QStringLiteral("Warning: ")),
              c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    if (!c.warning.isEmpty()) {
        EXPECT_EQ(log.value(log.size() - 2), c.warning);
    }
    // "Remote file: " has 13 characters, so the path keeps its leading slash. Without such a line
    // value(0) is empty and the next check fails in the normal way.
    const QString remote = log.filter(QStringLiteral("Remote file: /")).value(0).mid(13);
    EXPECT_TRUE(remote.startsWith(u'/' + c.folder)) << remote.toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_server->localPath(remote)));
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OrderWindows, UploadWindow, ::testing::ValuesIn(UploadWindowCases),
                         testcase::CaseName());

// The upload reads the week's rows for the filters the orders window shows,
// the user and the water type tab among them.
TEST_F(ExchangeWindowTest, UploadReadsTheWeekForTheOrderWindowsFilters)
{
    Exec(QStringLiteral("INSERT INTO T_ORDERS (SCHEME,YR,USERID,WEEKNO,ORDERTYPE,WATERTYPE,"
                        "OPENTIME,SOD1Q,SOD1H,TOTALQ,TOTALH) "
                        "VALUES (1,33,'A002',50,'A','K','08:00',10,1,100,1)"));
    Tt_ordersf orders;
    orders.show();
    SelectText(orders.WEEKNOBox, QStringLiteral("50"));
    SelectText(orders.USERIDBox, QStringLiteral("A002"));
    // Can run more than once on the same open order window, so each call shows what the filters
    // select at that moment.
    const auto upload = [&] {
        QStringList log;
        WhenModal<Tuploadf>([&log](Tuploadf *u) {
            EXPECT_EQ(u->WeekBox->text(), "50");
            QTest::mouseClick(u->UploadBtn, Qt::LeftButton);
            log = u->Memo1->toPlainText().split(u'\n');
            QTest::mouseClick(u->CloseBtn, Qt::LeftButton);
        });
        QTest::mouseClick(orders.UploadBtn, Qt::LeftButton);
        return log;
    };
    const QStringList oneUser = upload();
    EXPECT_EQ(oneUser.last(), "Finished uploading water orders!");
    // The pattern matches A001 as well as A002, so the single result proves that the user filter
    // left A001 out.
    EXPECT_EQ(oneUser.filter(QRegularExpression(QStringLiteral("^A00\\d, 50, "))),
              QStringList{QStringLiteral("A002, 50, Additional, Quota, 10")})
        << oneUser.join(u'\n').toStdString();
    orders.TabControl1->setCurrentIndex(2); // Extra: the week has none
    // The whole log is this one line, so the run ended before any login was logged.
    EXPECT_EQ(upload(), QStringList{QStringLiteral("No water orders found . . .")});
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join(u'\n').toStdString();
}

} // namespace

TEST_F(ExchangeWindowTest, DownloadThroughTheOrdersWindowIsCommittedOnClose)
{
    WriteZip(m_server->localPath(QStringLiteral("demo/orders/wo_1_20262027.zip")),
             {{QStringLiteral("wo_1_20262027.txt"),
               dayNightLine(QStringLiteral("A002"), 3) + dayNightLine(QStringLiteral("A002"), 4)}});
    Tt_ordersf orders;
    orders.show();
    ASSERT_EQ(orders.List().rowCount(), 1);
    QStringList log;
    // Both the answer and the callback have to be in place before the click below, which does not
    // return until the download window is closed.
    m_boxes.answerNext(true); // the order made here, never uploaded, may go
    RunAndClose<Tdownloadf>(&Tdownloadf::StartBtn, &log);
    QTest::mouseClick(orders.DownloadBtn, Qt::LeftButton);

    EXPECT_EQ(log.last(), "Finished . . .");
    // Written through the window's write routine, then read again by the window.
    EXPECT_EQ(orders.List().rowCount(), 2);
    // Two downloaded orders of 240 each make 480. A001 falls to 0 although the file has no line
    // for week 50: the download replaces the local orders, not just the weeks it brings.
    EXPECT_EQ(Count(QStringLiteral("SELECT QUOTAUSED FROM T_USERS WHERE USERID = 'A002'")), 480);
    EXPECT_EQ(Count(QStringLiteral("SELECT QUOTAUSED FROM T_USERS WHERE USERID = 'A001'")), 0);
    // The orders window is still open here, so the commit cannot have waited for it to close.
    EXPECT_EQ(CommittedCount(QStringLiteral("SELECT COUNT(*) FROM T_ORDERS")), 2);
    EXPECT_EQ(m_boxes.texts(),
              QStringList{"The download replaces 1 local order(s) that were changed since they "
                          "were last uploaded (week 50: 1).\n\nReplace them by the central "
                          "system's orders?"});
}

TEST_F(ExchangeWindowTest, TimetableDownloadFromTheWeeksWindow)
{
    // Each arg() fills all three places, so week 1 runs from 2026-10-01 to 2026-10-01. The fixed 0
    // before the day allows one-digit weeks only.
    const QString insert = QStringLiteral("INSERT INTO T_WEEKS (SKEMA,JAAR,PERIODE,FROMDTE,TODTE) "
                                          "VALUES (1,33,%1,'2026-10-0%1','2026-10-0%1');\r\n");
    WriteFile(m_server->localPath(QStringLiteral("demo/demo_weektimetable_20262027.sql")),
              (insert.arg(1) + insert.arg(2)).toLatin1());
    Tt_weeksf weeks;
    weeks.show();
    ASSERT_EQ(weeks.List().rowCount(), 53);
    QStringList log;
    RunAndClose<Tdownloadtimetablef>(&Tdownloadtimetablef::StartBtn, &log);
    QTest::mouseClick(weeks.DownloadBtn, Qt::LeftButton);

    EXPECT_EQ(log.value(log.size() - 2), "Importing data . . .");
    EXPECT_EQ(log.last(), "Finished . . .");
    // Down from 53 rows to 2: the timetable replaces the weeks of the year instead of adding to
    // them.
    EXPECT_EQ(weeks.List().rowCount(), 2);
    EXPECT_EQ(CommittedCount(QStringLiteral("SELECT COUNT(*) FROM T_WEEKS WHERE JAAR = 33")), 2);
}

TEST_F(ExchangeWindowTest, CloseDuringATransferCancelsItFirst)
{
    FtpServer::Options slow;
    // The file of 600 KB takes over nine seconds at 64 KB a second, which leaves time to press
    // Close. Random bytes are used because zip would shrink a regular pattern to almost nothing.
    slow.throttleBytesPerSecond = 64 * 1024;
    StartServer(slow);
    QByteArray noise(600 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char &c : noise)
        c = char(generator.bounded(256));
    WriteZip(m_server->localPath(QStringLiteral("demo/orders/wo_1_20262027.zip")),
             {{QStringLiteral("wo_1_20262027.txt"), noise}});

    // Declared before the window that uses it, so it is destroyed after it. The window belongs to
    // the test itself, so its log and state can still be read once it has closed.
    DatabaseOrderWriter writer(m_dm);
    Tdownloadf window(writer);
    bool startEnabled = true;
    bool pressed = false;
    QTimer watch;
    // With interval 0 the check runs on each pass of the event loop, also while the start click is
    // still busy with the transfer.
    watch.setInterval(0);
    // Once the transfer line shows a percentage, press Close.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The percentage shows that data is already flowing, and the flag keeps later ticks from
        // pressing Close again.
        if (pressed || !window.Memo1->toPlainText().contains(u'%'))
            return;
        pressed = true;
        // Read before Close is pressed, while the transfer is certainly running. It starts as
        // true, so the check at the end also fails if this point is never reached.
        startEnabled = window.StartBtn->isEnabled();
        QTest::mouseClick(window.CloseBtn, Qt::LeftButton);
        EXPECT_TRUE(window.isVisible()); // still open until the transfer ends
    });
    WhenModal<Tdownloadf>([&](Tdownloadf *w) {
        watch.start();
        QTest::mouseClick(w->StartBtn, Qt::LeftButton);
    });
    EXPECT_EQ(window.exec(), QDialog::Rejected);
    watch.stop();

    EXPECT_TRUE(pressed);
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(window.isVisible());
    const QStringList log = window.Memo1->toPlainText().split(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Download failed . . .")));
    EXPECT_EQ(log.last(), "No water orders were deleted from ZivuVedura . . .");
    // The order from the fixture is still there, and the partly received zip has not been left in
    // the orders folder.
    EXPECT_EQ(OrderCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(OrdersDir() + QStringLiteral("wo_1_20262027.zip")));
}
