// "Users" offscreen against a real database: capture, quota, copy, totals
// and the time-available presets.
#include "window_support.h"

#include "core/State.h"
#include "masterdata/_CapFromToYearF.h"
#include "masterdata/_capquotaf.h"
#include "masterdata/_capt_usersf.h"
#include "masterdata/_t_usersf.h"
#include "masterdata/masterdata_hooks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>

using namespace ovra;

using namespace mdtest;

namespace {

class UsersWindow : public WindowTest {
protected:
    // The totals row's cell under a field's column.
    QString Totals(Tt_usersf &w, const char *field)
    {
        const int column = w.Model().columnOf(QLatin1String(field));
        EXPECT_GE(column, 0) << field;
        return w.TotalsModel().cellText(0, column);
    }
};

TEST_F(UsersWindow, InsertWithEmptyNumberBoxesStoresZeroAndStandsOnTheNewUser)
{
    Tt_usersf w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Users");
    EXPECT_EQ(w.SchemeBox->text(), "Demo irrigation scheme");
    EXPECT_EQ(w.YearBox->text(), "2026/2027");
    EXPECT_EQ(w.List().rowCount(), 6);
    SwitchEditOn(w);

    WhenModal<Tcapt_usersf>([](Tcapt_usersf *d) {
        for (QLineEdit *box : {d->USERIDBox, d->NameBox, d->AREABox, d->QuotaBox})
            EXPECT_TRUE(box->text().isEmpty());
        QTest::keyClicks(d->USERIDBox, QStringLiteral("b005"));
        QTest::keyClicks(d->NameBox, QStringLiteral("New grower"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.InsertBtn, Qt::LeftButton);

    auto row = NewQuery("SELECT AREA, QUOTA, INDQUOTAVOL, EXTRAVOL, FLEXYVOL, QUOTAUSED, "
                        "EXTRAUSED, FLEXYUSED FROM T_USERS WHERE SCHEME = 1 AND YR = 33 "
                        "AND USERID = 'B005'");
    ASSERT_EQ(row->rowCount(), 1);
    for (int c = 0; c < row->fieldCount(); ++c) {
        EXPECT_FALSE(row->value(0, c).isNull()) << row->fieldName(c).toStdString();
        EXPECT_EQ(row->value(0, c).asDouble(), 0.0) << row->fieldName(c).toStdString();
    }
    EXPECT_EQ(Cell(w, "USERID"), "B005"); // between A003 and B010
    EXPECT_EQ(w.CurrentRow(), 3);
}

// Working down a long list: Enter or a double-click on a row edits it, as
// Edit does, once Edit is on; before that they open nothing.
TEST_F(UsersWindow, EnterAndDoubleClickEditTheRow)
{
    Tt_usersf w;
    w.show();
    const QModelIndex second = w.Model().index(1, w.Model().columnOf("NAME"));
    const std::vector<std::pair<const char *, std::function<void()>>> ways{
        {"Enter", [&] { QTest::keyClick(w.DBGrid1, Qt::Key_Return); }},
        {"double-click",
         [&] {
             const QRect cell = w.DBGrid1->visualRect(second);
             QTest::mouseDClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
         }},
    };
    // Edit is off: nothing opens (a dialog would wait here for ever).
    ASSERT_FALSE(w.EditBtn->isEnabled());
    for (const auto &[name, choose] : ways) {
        SCOPED_TRACE(name);
        w.DBGrid1->setCurrentIndex(second);
        choose();
    }
    SwitchEditOn(w);
    for (const auto &[name, choose] : ways) {
        SCOPED_TRACE(name);
        w.DBGrid1->setCurrentIndex(second);
        bool opened = false;
        WhenModal<Tcapt_usersf>([&opened](Tcapt_usersf *d) {
            opened = true;
            EXPECT_EQ(d->USERIDBox->text(), "A002");
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        choose();
        EXPECT_TRUE(opened);
    }
}

// A list tall enough for a vertical scroll bar, scrolled to its far right:
// every total stays under its column.
TEST_F(UsersWindow, TotalsStayUnderTheirColumnsBesideAVerticalScrollBar)
{
    Tt_usersf w;
    // Small on purpose: too low for the rows and too narrow for the columns, so that both scroll
    // bars have something to do.
    w.resize(700, 260);
    w.show();
    // Lets the pending layout work finish; before that the scroll bars may not have their final
    // visibility and range.
    QApplication::processEvents();
    ASSERT_TRUE(w.DBGrid1->verticalScrollBar()->isVisible());
    // The far right is the hard case. The vertical bar takes width from this viewport, so it can
    // scroll further than an equally wide grid without such a bar.
    w.DBGrid1->horizontalScrollBar()->setValue(w.DBGrid1->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    for (int c = 0; c < w.Model().columnCount(); ++c) {
        SCOPED_TRACE(c);
        // Viewport positions include the scroll offset, so equal values mean that both grids have
        // the same widths and are scrolled equally far.
        EXPECT_EQ(w.DBGrid2->columnViewportPosition(c), w.DBGrid1->columnViewportPosition(c));
    }
}

TEST_F(UsersWindow, UpdateChangingTheUserIdRecalculatesTheNewUsersUsedVolumes)
{
    // Orders already stored under the new id (from a download, say).
    Exec("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, TOTALQ) "
         "VALUES (1, 33, 'Z900', 3, 'O', 'K', 4000)");
    Exec("INSERT INTO T_ORDERS (SCHEME, YR, USERID, WEEKNO, ORDERTYPE, WATERTYPE, TOTALQ) "
         "VALUES (1, 33, 'Z900', 4, 'O', 'E', 1500)");
    Tt_usersf w;
    w.show();
    SwitchEditOn(w);
    ASSERT_EQ(Cell(w, "USERID"), "A001");
    WhenModal<Tcapt_usersf>([](Tcapt_usersf *d) {
        EXPECT_EQ(d->USERIDBox->text(), "A001");
        EXPECT_EQ(d->AREABox->text(), "12.500");
        EXPECT_EQ(d->QuotaBox->text(), "12000");
        EXPECT_EQ(d->EXTRAVOLBox->text(), "5000");
        d->USERIDBox->setText(QStringLiteral("Z900"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.EditBtn, Qt::LeftButton);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_USERS WHERE USERID = 'A001'").asInt(), 0);
    EXPECT_EQ(Scalar("SELECT QUOTAUSED FROM T_USERS WHERE USERID = 'Z900'").asInt(), 4000);
    EXPECT_EQ(Scalar("SELECT EXTRAUSED FROM T_USERS WHERE USERID = 'Z900'").asInt(), 1500);
    EXPECT_EQ(Scalar("SELECT AREA FROM T_USERS WHERE USERID = 'Z900'").asDouble(), 12.5);
    EXPECT_EQ(Cell(w, "USERID"), "Z900"); // the cursor follows the new id to the end
    EXPECT_EQ(Cell(w, "QUOTAUSED"), "4000");
}

TEST_F(UsersWindow, QuotaForAllUsersRefusesTextAndFillsTheTotals)
{
    // A user of another year keeps its quota.
    Exec("INSERT INTO T_USERS (SCHEME, YR, USERID, QUOTA) VALUES (1, 32, 'A001', 9000)");
    Tt_usersf w;
    w.show();
    // Totals lined up under the list: same widths, titles only over the sums.
    ASSERT_EQ(w.TotalsModel().columnCount(), w.Model().columnCount());
    for (int c = 0; c < w.Model().columnCount(); ++c)
        EXPECT_EQ(w.DBGrid2->columnWidth(c), w.DBGrid1->columnWidth(c)) << c;
    // The title of the sum under a field's column.
    const auto title = [&w](const char *field) {
        return w.TotalsModel()
            .headerData(w.Model().columnOf(QLatin1String(field)), Qt::Horizontal, Qt::DisplayRole)
            .toString();
    };
    for (const char *unsummed : {"USERID", "NAME", "QUOTA", "QPERCENTUSED", "QPERCENTAVAIL"})
        EXPECT_TRUE(title(unsummed).isEmpty()) << unsummed;
    EXPECT_EQ(title("AREA"), "Area(ha)");
    EXPECT_EQ(title("FLEXYAVAIL"), "Flexy avail (m3)");
    EXPECT_EQ(Totals(w, "AREA"), "123.750");
    EXPECT_EQ(Totals(w, "EXTRAVOL"), "35 000");

    WhenModal<Tcapquotaf>([this](Tcapquotaf *d) {
        EXPECT_EQ(d->windowTitle(), "Quota");
        for (const char *bad : {"12x", "", "1.5", "-3"}) {
            d->KWOTABox->setText(QLatin1String(bad));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            EXPECT_TRUE(d->isVisible()) << bad;
        }
        EXPECT_EQ(m_boxes.texts(RecordingMessages::Kind::Error).size(), 4);
        d->KWOTABox->setText(QStringLiteral("10000"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    m_boxes.answerNext(true);
    QTest::mouseClick(w.QuotaBtn, Qt::LeftButton);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_USERS WHERE YR = 33 AND QUOTA = 10000").asInt(), 6);
    EXPECT_EQ(Scalar("SELECT QUOTA FROM T_USERS WHERE YR = 32").asInt(), 9000);
    // 123.75 ha at 10 000 m3/ha.
    EXPECT_EQ(Totals(w, "QUOTAVOL"), "1 237 500");
    EXPECT_EQ(Totals(w, "QUOTAAVAIL"), "1 237 500");
    EXPECT_EQ(Cell(w, "QUOTAVOL"), "125 000");
}

// Each user's own quota is overwritten only once the clerk has said so.
TEST_F(UsersWindow, QuotaForAllUsersAsksBeforeOverwritingOtherQuotas)
{
    Exec("UPDATE T_USERS SET QUOTA = 9500 WHERE YR = 33 AND USERID = 'B011'");
    Tt_usersf w;
    w.show();
    const auto setQuota = [&w](const char *quota) {
        WhenModal<Tcapquotaf>([quota](Tcapquotaf *d) {
            d->KWOTABox->setText(QLatin1String(quota));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(w.QuotaBtn, Qt::LeftButton);
    };
    const auto quotas = [this] {
        QStringList all;
        auto q = NewQuery("SELECT QUOTA FROM T_USERS WHERE YR = 33 ORDER BY USERID");
        for (; !q->eof(); q->next())
            all << q->field("QUOTA").asString();
        return all.join(' ');
    };
    const QString before = quotas();
    setQuota("12000"); // No, the default: nothing changes
    EXPECT_EQ(m_boxes.texts(RecordingMessages::Kind::Confirm),
              QStringList{"3 of the 6 users of 2026/2027 have another quota. Set the quota of "
                          "every user to 12 000 m3/ha?"});
    EXPECT_EQ(quotas(), before);

    m_boxes.clear();
    m_boxes.answerNext(true);
    setQuota("12000");
    EXPECT_EQ(quotas(), "12000 12000 12000 12000 12000 12000");
    // Nothing to overwrite, nothing to ask.
    m_boxes.clear();
    setQuota("12000");
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('\n').toStdString();
}

// A click on a column title sorts by it, a second the other way round; the
// order stays through a refresh, and a choice in the Sort box takes over.
TEST_F(UsersWindow, AColumnTitleSortsTheListAsTheSortBoxDoes)
{
    Tt_usersf w;
    w.show();
    const auto column = [&w](int c) {
        QStringList cells;
        for (int r = 0; r < w.Model().rowCount(); ++r)
            cells << w.Model().cellText(r, c);
        return cells.join(',');
    };
    const auto clickTitle = [&w](int c) {
        QHeaderView *h = w.DBGrid1->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(c) + 5, h->height() / 2));
    };
    const QString byId = column(0);
    EXPECT_EQ(byId, "A001,A002,A003,B010,B011,C100");
    GoTo(w, "USERID", fbsql::Value::text("B010"));

    clickTitle(3); // Quota(m3/ha): 11000 twice, then 12000 three times, then 12500
    EXPECT_EQ(column(3), "11000,11000,12000,12000,12000,12500");
    EXPECT_EQ(column(0), "B010,B011,A001,A002,A003,C100");
    EXPECT_EQ(Cell(w, "USERID"), "B010"); // the cursor stays on its user
    clickTitle(3);
    EXPECT_EQ(column(3), "12500,12000,12000,12000,11000,11000");
    EXPECT_EQ(Cell(w, "USERID"), "B010");

    w.Refresh();
    EXPECT_EQ(column(3), "12500,12000,12000,12000,11000,11000");

    w.SortBox->setCurrentIndex(w.SortBox->findText("Name"));
    EXPECT_EQ(w.DBGrid1->horizontalHeader()->sortIndicatorSection(), -1);
    const QStringList names = column(1).split(',');
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
}

// A user id the year has already is refused in plain words, with the
// dialog open on what was typed.
TEST_F(UsersWindow, AUserIdThatExistsIsRefusedByName)
{
    Tt_usersf w;
    w.show();
    SwitchEditOn(w);
    bool open = false;
    bool idFocused = false;
    WhenModal<Tcapt_usersf>([&](Tcapt_usersf *d) {
        QTest::keyClicks(d->USERIDBox, QStringLiteral("a001"));
        QTest::keyClicks(d->NameBox, QStringLiteral("Second"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        open = d->isVisible();
        idFocused = d->focusWidget() == d->USERIDBox;
        d->reject();
    });
    QTest::mouseClick(w.InsertBtn, Qt::LeftButton);
    EXPECT_EQ(m_boxes.texts(RecordingMessages::Kind::Error),
              QStringList{"User A001 already exists in 2026/2027"});
    EXPECT_TRUE(open);
    EXPECT_TRUE(idFocused);
    EXPECT_EQ(Scalar("SELECT NAME FROM T_USERS WHERE YR = 33 AND USERID = 'A001'").asString(),
              "J. van der Merwe");
}

TEST_F(UsersWindow, CopyIsRefusedForAllSchemesAndCopiesToTheNextYear)
{
    {
        State.SchemeName = QStringLiteral("*ALL*");
        Tt_usersf w;
        w.show();
        EXPECT_EQ(w.List().rowCount(), 6);            // every scheme of the year
        QTest::mouseClick(w.CopyBtn, Qt::LeftButton); // no dialog may open
        EXPECT_EQ(m_boxes.texts(), QStringList{"Select a scheme first."});
        m_boxes.clear();
        State.SchemeName = QStringLiteral("Demo irrigation scheme");
    }
    Tt_usersf w;
    w.show();
    // OK, or Enter in either box: the proposed years stay and the dialog is
    // accepted. The second and third copy find every user there already.
    const struct {
        const char *name;
        int box; // 0: a click on OK; 1, 2: Enter in From, To
        QString done;
    } ways[] = {
        {"OK", 0, QStringLiteral("6 users copied from 2026/2027 to 2027/2028")},
        {"Enter in From", 1,
         QStringLiteral("No users were copied: every user of 2026/2027 is already in 2027/2028")},
        {"Enter in To", 2,
         QStringLiteral("No users were copied: every user of 2026/2027 is already in 2027/2028")},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        WhenModal<TCapFromToYearF>([&way](TCapFromToYearF *d) {
            EXPECT_EQ(d->windowTitle(), "Copy Users");
            EXPECT_EQ(d->FromYearBox->count(), 7);
            EXPECT_EQ(d->FromYearBox->currentText(), "2026/2027");
            EXPECT_EQ(d->ToYearBox->currentText(), "2027/2028");
            if (way.box == 0)
                QTest::mouseClick(d->okButton(), Qt::LeftButton);
            else
                QTest::keyClick((way.box == 1 ? d->FromYearBox : d->ToYearBox)->lineEdit(),
                                Qt::Key_Return);
        });
        m_boxes.clear();
        m_boxes.answerNext(true);
        QTest::mouseClick(w.CopyBtn, Qt::LeftButton);
        EXPECT_EQ(m_boxes.texts(),
                  (QStringList{"Copy the users of 2026/2027 to 2027/2028?\nAll water orders for "
                               "2027/2028 will be deleted?",
                               way.done}));
        // The copy adds users and replaces nothing: Enter on its question copies.
        ASSERT_EQ(m_boxes.presets().size(), 1u);
        EXPECT_EQ(m_boxes.presets()[0], MessageBoxes::Default::Yes);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_USERS WHERE SCHEME = 1 AND YR = 34").asInt(), 6);
    }
    EXPECT_EQ(Scalar("SELECT AREA FROM T_USERS WHERE YR = 34 AND USERID = 'B010'").asDouble(),
              45.75);
}

// Starts at a volume no test expects, so that a preset of 0 can be told from a recorder that was
// not called. It is not reset between tests.
qint64 g_volume = -1;
// Must keep the signature of OpenTimeAvailableFn, as its address is assigned to that pointer.
void recordVolume(QWidget *, qint64 volume)
{
    g_volume = volume;
}

TEST_F(UsersWindow, CalculatorIsPresetWithWhatIsStillAvailable)
{
    ReplaceHook calculator(MasterdataHooks().TimeAvailable, &recordVolume);
    Tt_usersf w;
    w.show();
    // A001: 12.5 ha x 12 000 m3/ha + 5 000 extra + 2 000 flexy.
    w.Currentuser1->trigger();
    EXPECT_EQ(g_volume, 157000);
    // Quota 1 445 400 + extra 35 000 + flexy 19 500.
    w.Allusers1->trigger();
    EXPECT_EQ(g_volume, 1499900);
}

TEST_F(UsersWindow, CurrentUserOnAnEmptyListPresetsZero)
{
    State.YearDescr = QStringLiteral("2030/2031");
    Tt_usersf w;
    w.show();
    ASSERT_TRUE(w.List().isEmpty());
    ReplaceHook calculator(MasterdataHooks().TimeAvailable, &recordVolume);
    w.Currentuser1->trigger();
    EXPECT_EQ(g_volume, 0);
    EXPECT_TRUE(m_boxes.entries().empty());
}

} // namespace
