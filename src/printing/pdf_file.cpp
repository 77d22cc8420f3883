#include "printing/pdf_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

#include <stdexcept>
#include <sys/stat.h>

namespace {

// The process's umask. Read from /proc where it can be: setting it to read it
// would leave it at zero for a moment, while the database engine's threads may
// create files of their own.
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Read and write for everyone, less the process's umask.
QFileDevice::Permissions NewFileRights()
{
    const mode_t mask = CurrentUmask();
    const auto allowed = [mask](mode_t bit) { return (mask & bit) == 0; };
    QFileDevice::Permissions rights;
    const std::pair<mode_t, QFileDevice::Permission> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner}, {S_IWUSR, QFileDevice::WriteOwner},
        {S_IRGRP, QFileDevice::ReadGroup}, {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther}, {S_IWOTH, QFileDevice::WriteOther}};
    for (const auto &[bit, right] : bits) {
        if (allowed(bit))
            rights |= right;
    }
    return rights;
}

} // namespace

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
    QFileDevice::Permissions rights = info.exists() ? info.permissions() : NewFileRights();
    if (info.exists() && !QFile::remove(target))
        throw std::runtime_error("cannot replace " + target.toStdString());
    if (!QFile::rename(part.fileName(), target))
        throw std::runtime_error("cannot write " + target.toStdString());
    part.setAutoRemove(false);
    QFile::setPermissions(target, rights);
}
