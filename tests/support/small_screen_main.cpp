#include "db_fixture.h"
#include "ui/accelerators.h"
#include "ui/data_module.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The test main of the window-fit tests: an offscreen screen of 1024 x 768,
// the smallest an office desktop has. OVRA_TEST_SCREEN=1400x900 gives
// another size, to look at the windows there.
int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    int width = 1024;
    int height = 768;
    const QList<QByteArray> asked = qgetenv("OVRA_TEST_SCREEN").split('x');
    if (asked.size() == 2 && asked[0].toInt() > 0 && asked[1].toInt() > 0) {
        width = asked[0].toInt();
        height = asked[1].toInt();
    }
    QFile file(config);
    const QByteArray screen =
        QByteArrayLiteral(R"({"screens": [{"name": "office", "x": 0, "y": 0, "width": )")
        + QByteArray::number(width) + ", \"height\": " + QByteArray::number(height)
        + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    if (!file.open(QIODevice::WriteOnly) || file.write(screen) < 0)
        return 2;
    file.close();
#ifdef Q_OS_WIN
    // The platform's options are split at colons: no drive letter in the path.
    const QByteArray configName = QFile::encodeName(QDir::current().relativeFilePath(config));
#else
    const QByteArray configName = QFile::encodeName(config);
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configName);
    QApplication app(argc, argv);
    InstallAccelerators();
    ::testing::InitGoogleTest(&argc, argv);
    testdb::PublishDataModule = &SetDataModule;
    return RUN_ALL_TESTS();
}
