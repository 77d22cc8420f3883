#pragma once
// Pictures of windows for people to look at, saved in screenshots/ of the
// build folder, beside the test programs' bin/.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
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

// Grabs the widget as shown into folder/name: the picture has the widget's
// size, was drawn (not one colour throughout) and reads back from its file.
inline void KeepPicture(QWidget *widget, const QString &folder, const char *name)
{
    SCOPED_TRACE(name);
    const QImage picture = widget->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), widget->size());
    const QRgb first = picture.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; ++y)
        for (int x = 0; x < picture.width() && !drawn; ++x)
            drawn = picture.pixel(x, y) != first;
    EXPECT_TRUE(drawn) << "the picture is one colour";
    const QString path = QDir(folder).filePath(QLatin1String(name));
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_EQ(QImage(path).size(), picture.size());
}

} // namespace testui
