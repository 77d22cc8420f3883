#pragma once
// Shared pieces of the master data window tests: a demo database with an
// installation INI of its own, the answering of modal dialogs, and the edit
// switch.

#include "db_fixture.h"

#include "ui/_PassWord.h"
#include "core/install_settings.h"
#include "ui/ui_support.h"
#include "ui/browse.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace mdtest {

// The demo scheme and year, the guard answers of a fresh installation, and
// every message box recorded.
class WindowTest : public testdb::DemoDbTest {
protected:
    void SetUp() override
    {
        qputenv("OVRA_NO_KEYCHAIN", "1");
        install::SetKeychainEnabled(false);
        ASSERT_TRUE(m_ini.isValid());
        install::SetInstallSettingsPath(m_ini.filePath(QStringLiteral("ovraclient.ini")));
        testdb::DemoDbTest::SetUp();
    }
    void TearDown() override
    {
        testdb::DemoDbTest::TearDown();
        install::SetInstallSettingsPath({});
    }

    // Every row of a query, read at once.
    std::unique_ptr<fbsql::Query> NewQuery(const QString &sql)
    {
        auto q = m_dm.NewQuery();
        q->add(sql);
        q->open();
        return q;
    }

    QTemporaryDir m_ini;
    RecordingMessages m_boxes;
};

// Runs `act` on the modal dialog of type D as soon as it is shown. When a
// different window is modal the test fails and that window is closed, so a
// wrong turn never leaves a test waiting.
template <typename D>
void OnModal(std::function<void(D *)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<D *>(modal);
        if (!dialog) {
            ADD_FAILURE() << "expected a modal " << D::staticMetaObject.className() << ", found "
                          << (modal ? modal->metaObject()->className() : "none");
            if (auto *other = qobject_cast<QDialog *>(modal))
                other->reject();
            return;
        }
        act(dialog);
    });
}

template <typename W>
W *Child(QObject *parent, const char *name)
{
    W *w = parent->findChild<W *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void Click(QObject *parent, const char *name)
{
    auto *b = Child<QAbstractButton>(parent, name);
    if (b)
        QTest::mouseClick(b, Qt::LeftButton);
}

// Answers the next password prompt with `answer` and OK.
inline void AnswerPassword(const QString &answer)
{
    OnModal<TPassWordDlg>([answer](TPassWordDlg *d) {
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("Password")), answer);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
}

// Ctrl+Shift+E in the grid, answered with the edit code.
inline void SwitchEditOn(TBrowseForm &w, const QString &answer = QStringLiteral("edit"))
{
    AnswerPassword(answer);
    QTest::keyClick(w.DBGrid1, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
}

// Puts the cursor on the row whose `field` holds `value`.
inline void GoTo(TBrowseForm &w, const char *field, const fbsql::Value &value)
{
    ASSERT_TRUE(w.List().locate({QLatin1String(field)}, {value})) << field;
    w.SetCurrentRow(w.List().recNo());
}

inline QString Cell(TBrowseForm &w, int column)
{
    return w.Model().cellText(w.CurrentRow(), column);
}

} // namespace mdtest
