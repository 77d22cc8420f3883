#pragma once
// Pictures of windows for people to look at, saved in screenshots/ of the
// build folder, beside the test programs' bin/.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

namespace testui {

inline QString ScreenshotPath(const QString &name)
{
    QString build = qEnvironmentVariable("OVRA_TEST_BINARY");
    if (build.isEmpty())
        build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QString dir = build + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

inline void SaveScreenshot(const QImage &image, const char *name)
{
    const QString path = ScreenshotPath(QLatin1String(name));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

} // namespace testui
