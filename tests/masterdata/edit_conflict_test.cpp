// An edit dialog saves only over the row it was filled from: when another
// desktop changed or deleted that row meanwhile, the save is refused in plain
// words naming the change, the entries stay, and nothing is written.
#include "window_support.h"

#include "core/State.h"
#include "masterdata/_capt_lookupstrf.h"
#include "masterdata/_capt_schemef.h"
#include "masterdata/_capt_usersf.h"
#include "masterdata/_capt_weeksf.h"
#include "masterdata/_lookupstrf.h"
#include "masterdata/_t_schemef.h"
#include "masterdata/_t_usersf.h"
#include "masterdata/_t_weeksf.h"

#include <QApplication>
#include <QComboBox>

#include <functional>

using namespace ovra;
using namespace mdtest;

namespace {

// Plays two desktops working on one database: the windows under test use the fixture's own
// connection, and a second data module on the same file plays the other computer. A shared routine
// opens a window, starts an edit, lets the second connection commit a change to that row and then
// presses OK. The test runs this for users, schemes, weeks and lookups, and compares the refusal,
// the text left in the box and the stored row. The order matters: the rival change has to come
// after the dialog is filled and before OK.
class EditConflict : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_other.SetConnectionParams(testdb::Params());
        // The name is saved and put back around the second opening, so the windows under test
        // still find the one the first connection set.
        const QString keep = State.DBFileName;
        ASSERT_TRUE(m_other.OpenDatabase(m_file)) << m_other.OpenError().toStdString();
        State.DBFileName = keep;
    }
    void TearDown() override
    {
        // The second connection is closed before the base class clears up, so it no longer holds
        // the database file.
        m_other.CloseDatabase();
        WindowTest::TearDown();
    }
    // Another desktop's write, committed.
    void Elsewhere(const QString &sql)
    {
        auto q = m_other.NewQuery();
        q->add(sql);
        q->execute();
        // Until it is committed, the change cannot be seen by the windows' connection.
        m_other.CommitAll();
    }
    // Gives the first column of the first row as text, which is why a count is compared with "0"
    // or "1".
    QString Stored(const QString &sql) { return NewQuery(sql)->value(0, 0).asString(); }

    // Opens the window on its first row and edits it: a box is filled,
    // another desktop runs what `elsewhere` returns, then OK. Returns what the box held
    // when the refusal brought the dialog back.
    template <typename Window, typename Dialog>
    QString Edit(QLineEdit *Dialog::*box, const std::function<QString(Window &)> &elsewhere)
    {
        Window w;
        w.show();
        w.SetCurrentRow(0);
        // Only builds the statement, from the key of the current row; it is run later, inside the
        // dialog. It comes before the check of EditBtn because the callback may set a filter, and
        // that can change whether editing is on.
        const QString sql = elsewhere(w);
        if (!w.EditBtn->isEnabled())
            SwitchEditOn(w);
        QString kept;
        WhenModal<Dialog>([&](Dialog *d) {
            (d->*box)->setText(QStringLiteral("typed"));
            // Runs after the dialog was filled from the row. Any earlier, the dialog would load
            // the new values and there would be no conflict.
            Elsewhere(sql);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            kept = (d->*box)->text();
            // Refused, the dialog is still open with what was typed.
            EXPECT_TRUE(d->isVisible());
            // A refused dialog stays open, so it has to be dismissed here or the click on EditBtn
            // would never return.
            d->reject();
        });
        QTest::mouseClick(w.EditBtn, Qt::LeftButton);
        m_dm.CommitAll();
        return kept;
    }

    Tdm m_other;
};

TEST_F(EditConflict, UsersSchemesWeeksAndLookupsKeepTheOtherDesktopsChange)
{
    // Reads a key field of the window's current row as text for the WHERE clause.
    const auto key = [](TBrowseForm &w, const char *field) {
        return w.List().field(QLatin1String(field)).asString();
    };
    struct Case {
        const char *name;
        std::function<QString()> edit; // what the box held after the refusal
        QString message;               // the refusal starts so
        QString stored;                // the query of the other desktop's value
        QString elsewhere;             // that value
    };
    const Case cases[] = {
        {"a user",
         [&] {
             // The other desktop changes the area while the name is being typed, so a change to a
             // different field must also stop the save. The stored "99/J. van der Merwe" proves
             // both halves: the new area stayed and the typed name was not written.
             return Edit<Tt_usersf, Tcapt_usersf>(&Tcapt_usersf::NameBox, [&](Tt_usersf &w) {
                 return QStringLiteral("UPDATE T_USERS SET AREA = 99 WHERE SCHEME = 1 AND YR = "
                                       "33 AND USERID = '%1'")
                     .arg(key(w, "USERID"));
             });
         },
         QStringLiteral("User A001 was changed on another computer since you opened it: the "
                        "scheduled area (ha) is 99 now (it was 12.5)."),
         QStringLiteral(
             "SELECT CAST(AREA AS INTEGER) || '/' || NAME FROM T_USERS WHERE YR = 33 AND USERID = "
             "'A001'"),
         QStringLiteral("99/J. van der Merwe")},
        {"a scheme",
         [&] {
             return Edit<TT_SCHEMEF, Tcapt_schemef>(&Tcapt_schemef::NAMEBox, [](TT_SCHEMEF &) {
                 return QStringLiteral("UPDATE T_SCHEME SET TELNR = '999' WHERE SCHEME = 1");
             });
         },
         QStringLiteral("Scheme 1 was changed on another computer since you opened it: the tel "
                        "no is 999 now (it was 012 345 6789)."),
         QStringLiteral("SELECT TELNR || '/' || NAME FROM T_SCHEME WHERE SCHEME = 1"),
         QStringLiteral("999/Demo irrigation scheme")},
        {"a week",
         [&] {
             // Here the row disappears. A count of 0 afterwards shows that the save did not bring
             // it back.
             return Edit<Tt_weeksf, Tcapt_weeksf>(&Tcapt_weeksf::NOTEBox, [&](Tt_weeksf &w) {
                 return QStringLiteral("DELETE FROM T_WEEKS WHERE SKEMA = 1 AND JAAR = 33 AND "
                                       "PERIODE = %1")
                     .arg(key(w, "PERIODE"));
             });
         },
         QStringLiteral("Week 1 was deleted on another computer since you opened it, so your "
                        "entries were not saved."),
         QStringLiteral("SELECT COUNT(*) FROM T_WEEKS WHERE SKEMA = 1 AND JAAR = 33 AND "
                        "PERIODE = 1"),
         QStringLiteral("0")},
        {"a lookup",
         [&] {
             return Edit<Tlookupstrf, Tcapt_lookupstrf>(
                 &Tcapt_lookupstrf::DESCRBox, [&](Tlookupstrf &w) {
                     // Narrows the list to one group, after which the first row has to be selected
                     // again.
                     w.GRPBox->setEditText(QStringLiteral("WATERTYPES"));
                     w.SetCurrentRow(0);
                     return QStringLiteral("UPDATE T_LOOKUPSTR SET DESCR = 'Elsewhere' WHERE "
                                           "GRP = '%1' AND IDSTR = '%2'")
                         .arg(key(w, "GRP"), key(w, "IDSTR"));
                 });
         },
         QStringLiteral("was changed on another computer since you opened it: the description "
                        "is Elsewhere now"),
         QStringLiteral("SELECT COUNT(*) FROM T_LOOKUPSTR WHERE DESCR = 'Elsewhere'"),
         QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the single message expected below belongs to this one.
        m_boxes.clear();
        EXPECT_EQ(c.edit(), QStringLiteral("typed"));
        ASSERT_EQ(m_boxes.texts().size(), 1) << m_boxes.texts().join(u'|').toStdString();
        // The lookup's text begins with "was" and leaves out which lookup is meant, so it is
        // searched for inside the message; the others must match from the start.
        EXPECT_TRUE(c.message.startsWith(QLatin1String("was"))
                        ? m_boxes.texts()[0].contains(c.message)
                        : m_boxes.texts()[0].startsWith(c.message))
            << m_boxes.texts()[0].toStdString();
        EXPECT_EQ(Stored(c.stored), c.elsewhere);
    }
}

} // namespace
