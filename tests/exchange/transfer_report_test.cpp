// What ovractl prints of a transfer: its line every 5 %, the last state once.
#include "exchange/transfer_report.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace ovra;

namespace {

TEST(TransferReport, AStreamGetsTheTransferLineEveryFivePerCent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(out, nullptr);
    // The line before the first block was never complete: no line of its own.
    QStringList expected;
    {
        TextReport report(out);
        report.Log(QStringLiteral("Transferring file . . ."));
        report.StartProgress(1000);
        for (qint64 position = 7; position <= 1000; position += 7) {
            report.SetProgress(position);
            report.ReplaceLastLine(TransferLine(position, 1000));
        }
        report.SetProgress(1000);
        report.ReplaceLastLine(TransferLine(1000, 1000));
        report.Log(QStringLiteral("Downloading complete."));
        EXPECT_EQ(report.Lines().size(), 2);
    }
    std::fclose(out);
    // One line per 5 % crossed, the last 100 % once.
    for (int step = 1; step <= 20; ++step) {
        const qint64 first = ((step * 50 + 6) / 7) * 7; // the first block past the step
        expected << TransferLine(first > 1000 ? 1000 : first, 1000);
    }
    expected << QStringLiteral("Downloading complete.");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A Windows console stream ends its lines with CR LF.
    QStringList lines = QString::fromLocal8Bit(written.readAll()).remove(u'\r').split(u'\n');
    lines.removeLast();
    EXPECT_EQ(lines, expected) << lines.join(u'|').toStdString();
}

} // namespace
