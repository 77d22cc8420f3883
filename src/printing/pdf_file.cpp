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
    // Only a name is taken: a QTemporaryFile keeps its file open until it
    // goes, and Windows renames no open file.
    QString partName;
    {
        QTemporaryFile part(info.absoluteDir().filePath(QStringLiteral(".ovractl-XXXXXX.pdf")));
        if (!part.open())
            throw std::runtime_error("cannot write in " + info.absolutePath().toStdString());
        part.setAutoRemove(false);
        partName = part.fileName();
    }
    struct RemovedUnlessPlaced {
        QString name;
        ~RemovedUnlessPlaced()
        {
            if (!name.isEmpty())
                QFile::remove(name);
        }
    } guard{partName};
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partName);
        printer.setPageSize(QPageSize(QPageSize::A4));
        body(printer);
    }
    // The file gets the rights a new file would get, or those of the file it replaces.
    QFileDevice::Permissions rights = info.exists() ? info.permissions()
                                                    : platform::NewFileRights();
    // One step: the old file stays whole until the new one takes its place.
    if (!platform::PutFileInPlace(partName, target))
        throw std::runtime_error("cannot write " + target.toStdString());
    guard.name.clear();
    QFile::setPermissions(target, rights);
}

} // namespace ovra
