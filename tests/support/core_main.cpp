#include <QCoreApplication>
#include <gtest/gtest.h>

// The test main of a layer without windows or painting: an event loop only.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
