#pragma once
// Shared pieces of the master data window tests: a demo database with an
// installation INI of its own, and the edit switch.

#include "db_fixture.h"
#include "modal.h"

#include "core/install_settings.h"
#include "ui/ui_support.h"
#include "ui/browse.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace ovra;

namespace mdtest {

using testui::AnswerPassword;
using testui::WhenModal;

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

// The current row's cell of a field's column.
inline QString Cell(TBrowseForm &w, const char *field)
{
    EXPECT_GE(w.Model().columnOf(QLatin1String(field)), 0) << field;
    return w.Model().cellText(w.CurrentRow(), QLatin1String(field));
}

} // namespace mdtest
