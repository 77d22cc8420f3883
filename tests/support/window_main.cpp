#include "db_fixture.h"
#include "ui/accelerators.h"
#include "ui/data_module.h"

#include <QApplication>
#include <gtest/gtest.h>

// The test main of the window tests: a QApplication, so they open real widgets.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallAccelerators();
    ::testing::InitGoogleTest(&argc, argv);
    testdb::PublishDataModule = &SetDataModule;
    return RUN_ALL_TESTS();
}
