#include "printing/pdf_file.h"

#include "platform/os/file_modes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#include <stdexcept>

namespace ovra {

void PrintPdfFile(const QString &target, const std::function<void(QPrinter &printer)> &body)
{
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throw std::runtime_error("no folder " + info.absolutePath().toStdString());
    QTemporaryFile part(info.absoluteDir().filePath(QStringLiteral(".ovractl-XXXXXX.pdf")));
    if (!part.open())
        throw std::runtime_error("cannot write in " + info.absolutePath().toStdString());
    part.close();
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part.fileName());
        printer.setPageSize(QPageSize(QPageSize::A4));
        body(printer);
    }
    // The file gets the rights a new file would get, or those of the file it replaces.
    QFileDevice::Permissions rights = info.exists() ? info.permissions()
                                                    : platform::NewFileRights();
    if (info.exists() && !QFile::remove(target))
        throw std::runtime_error("cannot replace " + target.toStdString());
    if (!QFile::rename(part.fileName(), target))
        throw std::runtime_error("cannot write " + target.toStdString());
    part.setAutoRemove(false);
    QFile::setPermissions(target, rights);
}

} // namespace ovra
