// Every window and dialog on an office screen of 1024 x 768 less a task bar:
// it fits, and every button it shows lies on the screen.
#include "db_fixture.h"

#include "every_window.h"

#include "ui/ui_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

using namespace ovra;

namespace {

// The screen (1024 x 768 unless the test main was given another), and the
// room a window has on it beside a task bar of 40 pixels.
QRect OfficeScreen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

QSize Room()
{
    return OfficeScreen().size() - QSize(0, 40);
}

class WindowFit : public testdb::DemoDbTest {
protected:
    void SetUp() override
    {
        DemoDbTest::SetUp();
        ASSERT_TRUE(m_dm.LoadScheme(testdb::DemoScheme));
    }
    testui::EveryWindow m_windows;
    RecordingMessages m_messages; // no box may wait for an answer
};

TEST_F(WindowFit, EveryWindowFitsAnOfficeScreenWithItsButtonsOnIt)
{
    if (qEnvironmentVariableIsEmpty("OVRA_TEST_SCREEN")) {
        ASSERT_EQ(QApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
    }
    for (const testui::WindowCase &c : m_windows.cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> w = c.open();
        w->show();
        QApplication::processEvents();
        const QRect frame = w->frameGeometry();
        EXPECT_LE(frame.width(), Room().width());
        EXPECT_LE(frame.height(), Room().height());
        // With OVRA_SCREENSHOTS set, each window is kept as a picture to look at.
        if (const QString dir = qEnvironmentVariable("OVRA_SCREENSHOTS"); !dir.isEmpty())
            w->grab().save(QDir(dir).filePath(QStringLiteral("%1x%2 %3.png")
                                                  .arg(OfficeScreen().width())
                                                  .arg(OfficeScreen().height())
                                                  .arg(QString::fromLatin1(c.name))));
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            if (!b->isVisible())
                continue;
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_TRUE(OfficeScreen().contains(onScreen))
                << b->objectName().toStdString() << " '" << b->text().toStdString() << "' at "
                << onScreen.x() << "," << onScreen.y() << " " << onScreen.width() << "x"
                << onScreen.height() << " (window " << frame.width() << "x" << frame.height()
                << " at " << frame.x() << "," << frame.y() << ")";
        }
        w->close();
    }
}

} // namespace
