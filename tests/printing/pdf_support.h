#pragma once
// PDF output of the printing tests and reading it back as a user would see it.

#include "linux_tools.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

namespace testpdf {

inline std::unique_ptr<QPrinter> PdfPrinter(const QString &path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setResolution(600);
    return printer;
}

// With OVRA_PRINT_KEEP set to a folder, a copy of the PDF is left there to look at.
inline void Keep(const QString &path)
{
    const QString dir = qEnvironmentVariable("OVRA_PRINT_KEEP");
    if (dir.isEmpty())
        return;
    const QString target = dir + QLatin1Char('/') + QFileInfo(path).fileName();
    QFile::remove(target);
    QFile::copy(path, target);
}

inline void KeepImage(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("OVRA_PRINT_KEEP");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name);
}

// Text of the PDF in reading layout; pages are separated by form feeds.
inline QString PdfText(const QString &path, const QStringList &extra = {"-layout"})
{
    QProcess p;
    p.start(testtool::Program(QStringLiteral("pdftotext")),
            extra + QStringList{path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page count and the size of the first page in points, from pdfinfo.
inline QString PdfInfo(const QString &path)
{
    QProcess p;
    p.start(testtool::Program(QStringLiteral("pdfinfo")), {path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QStringList Pages(const QString &text)
{
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace testpdf
