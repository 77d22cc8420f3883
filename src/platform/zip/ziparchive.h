#pragma once
// ZIP archives over libzip: open an archive, list its entries and extract
// them into a folder, never writing outside it and never leaving a half file.

#include <QList>
#include <QString>

#include <limits>
#include <memory>
#include <stdexcept>

namespace archive {

// An archive that cannot be opened or read; the text is libzip's own.
class ZipError : public std::runtime_error {
public:
    explicit ZipError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct ZipEntry {
    QString name; // as stored in the archive
    qint64 size = 0;
    bool isFolder = false;
};

struct ExtractedEntry {
    QString name; // as stored in the archive
    QString path; // where it was (or would have been) written; empty when refused
    bool written = false;
    QString reason; // why it was not written; empty when written
};

struct ExtractReport {
    QList<ExtractedEntry> entries;

    bool allWritten() const;
    // One line per entry not written: its name and the reason.
    QString failures() const;
};

// No limit on the archive's size or on what it expands to.
inline constexpr qint64 NoSizeLimit = std::numeric_limits<qint64>::max();

class ZipArchive {
public:
    // Opens the archive for reading and checks its directory; throws ZipError,
    // also for an archive file larger than maxArchiveBytes.
    explicit ZipArchive(const QString &path, qint64 maxArchiveBytes = NoSizeLimit);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    QString path() const { return m_path; }
    QList<ZipEntry> entries() const;

    // Extracts every entry into the folder (created when missing), creating or
    // overwriting files. An entry whose name is absolute or climbs out of the
    // folder is refused. Throws ZipError when the folder cannot be made, and
    // when the entries expand to more than maxTotalBytes: before anything is
    // written when their stated sizes say so, else as soon as the bytes do (the
    // entry under way is then not written).
    ExtractReport extractAll(const QString &folder, qint64 maxTotalBytes = NoSizeLimit) const;

private:
    struct Closer {
        void operator()(void *archive) const;
    };
    QString m_path;
    std::unique_ptr<void, Closer> m_archive;
};

// The entry name as a path inside the folder ("a/b.txt"), with "\" read as a
// separator and "." and ".." resolved; empty when it is absolute, names a
// drive or climbs out. A folder entry keeps its trailing "/".
QString safeRelativePath(const QString &entryName);

} // namespace archive
