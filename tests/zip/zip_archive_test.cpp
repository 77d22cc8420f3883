/*
 * Tests archive::ZipArchive on real files: makeArchive writes an archive with libzip, extractAll
 * unpacks it, and readFile and everyFileBelow compare the disk with what was expected. Failures
 * come in two forms. An archive that cannot be opened or breaks a size limit throws ZipError,
 * while a single bad entry is marked in the ExtractReport with a reason. The cases cover
 * overwriting, names that leave the folder, damage, size limits, false size headers and a full
 * disk.
 */
#include "platform/zip/ziparchive.h"

#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <vector>

namespace {

// One entry to write. makeArchive keeps the order of the list and ignores data for a folder.
struct Member {
    QString name; // a name ending in "/" is a folder
    QByteArray data;
};

// Writes a real archive with libzip, names exactly as given (even hostile ones).
void makeArchive(const QString &path, const std::vector<Member> &members)
{
    // ZIP_TRUNCATE drops an archive already at this path, so a test can reuse one file name. The
    // ASSERT macros return from this helper alone, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE when they must stop too.
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // With no handle there is nothing to pass to zip_strerror, so the numeric code is printed.
    ASSERT_NE(zip, nullptr) << code;
    for (const Member &member : members) {
        const QByteArray name = member.name.toUtf8();
        if (member.name.endsWith(u'/')) {
            ASSERT_GE(zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8), 0) << zip_strerror(zip);
            continue;
        }
        // The source reads the caller's bytes at zip_close, while members is alive.
        zip_source_t *source = zip_source_buffer(zip, member.data.constData(),
                                                 zip_uint64_t(member.data.size()), 0);
        ASSERT_NE(source, nullptr) << zip_strerror(zip);
        // After a successful add the archive owns the source; after a failed one it is still ours
        // to free.
        if (zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            FAIL() << zip_strerror(zip);
        }
    }
    // libzip writes the file at this point, so most write errors show up here and not in the calls
    // above.
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

// Returns the same empty array for a missing file and for an empty one. Tests that must tell them
// apart also check everyFileBelow.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Lists files and folders at every depth, relative to the folder. A folder ends in "/" and is
// followed by its content: extra holding readme.txt gives "extra/" and "extra/readme.txt". Hidden
// names are included, so a leftover dot file would show. A folder that does not exist gives an
// empty list.
QStringList everyFileBelow(const QString &folder)
{
    QStringList names;
    const QDir dir(folder);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        names << info.fileName() + (info.isDir() ? QStringLiteral("/") : QString());
        if (info.isDir()) {
            for (const QString &inner : everyFileBelow(info.filePath()))
                names << info.fileName() + u'/' + inner;
        }
    }
    // Sorting makes the result independent of the order in which the directory is read; expected
    // lists must be written in sorted order.
    names.sort();
    return names;
}

// Holds CRLF line ends and bytes above 0x7F that are not valid UTF-8, so line-end translation or
// text decoding during extraction would change it and be noticed.
const QByteArray orderLines =
    "3,20,A12,14,A,K,120,80,0,A,12,A,12,B,6,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,"
    ",12,3360,30,06:00,SYSDBA, 4.5306437500000000E+004\r\n"
    "3,20,B7,14,O,E,60,0,0,A,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,,12,"
    "720,12,06:00,SYSDBA, 4.5306437500000000E+004\r\n"
    "note: Sch\xe9ma \xfc\xe4\r\n";

TEST(ZipArchive, ExtractsEveryEntryOverWhatWasThere)
{
    QTemporaryDir dir;
    const QString archivePath = dir.filePath(QStringLiteral("wo_3_20132014.zip"));
    // The entry "extra/../moved.txt" goes into extra and back out, so it ends directly in the
    // target folder and is allowed. The folder and the empty file cover entries without data.
    const std::vector<Member> members{
        {QStringLiteral("wo_3_20132014.txt"), orderLines},
        {QStringLiteral("extra/"), {}},
        {QStringLiteral("extra/readme.txt"), "water year 2013/2014\n"},
        {QStringLiteral("extra/../moved.txt"), "stays inside\n"},
        {QStringLiteral("empty.txt"), {}},
    };
    ASSERT_NO_FATAL_FAILURE(makeArchive(archivePath, members));
    const QString orders = dir.filePath(QStringLiteral("orders"));
    QDir().mkpath(orders);
    // An older file with the same name must be replaced, not kept and not reported as a failure.
    writeFile(orders + QStringLiteral("/wo_3_20132014.txt"), "the previous download\r\n");

    archive::ZipArchive zip(archivePath);
    const QList<archive::ZipEntry> entries = zip.entries();
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(entries.size(), qsizetype(members.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, members[size_t(i)].name);
        EXPECT_EQ(entries[i].size, members[size_t(i)].data.size());
        EXPECT_EQ(entries[i].isFolder, members[size_t(i)].name.endsWith(u'/'));
    }

    const archive::ExtractReport report = zip.extractAll(orders);
    EXPECT_TRUE(report.allWritten()) << report.failures().toStdString();
    ASSERT_EQ(report.entries.size(), qsizetype(members.size()));
    EXPECT_EQ(readFile(orders + QStringLiteral("/wo_3_20132014.txt")), orderLines);
    EXPECT_EQ(readFile(orders + QStringLiteral("/extra/readme.txt")), "water year 2013/2014\n");
    EXPECT_EQ(readFile(orders + QStringLiteral("/moved.txt")), "stays inside\n");
    // The complete listing also proves that nothing extra was left behind, which reading single
    // files would not show.
    EXPECT_EQ(everyFileBelow(orders),
              (QStringList{QStringLiteral("empty.txt"), QStringLiteral("extra/"),
                           QStringLiteral("extra/readme.txt"), QStringLiteral("moved.txt"),
                           QStringLiteral("wo_3_20132014.txt")}));
}

TEST(ZipArchive, RefusesAndNamesEntriesThatLeaveTheFolder)
{
    QTemporaryDir dir;
    // Not created here; the listing at the end shows that extractAll makes it.
    const QString orders = dir.filePath(QStringLiteral("orders"));
    const QString absolute = dir.filePath(QStringLiteral("absolute.txt"));
    // Covers a plain parent step, a backslash as separator, an absolute path, a drive letter and a
    // folder entry. "extra/../../climbed.txt" goes one level in and two out, so it would land
    // beside the orders folder.
    const QStringList hostile{
        QStringLiteral("../parent.txt"),     QStringLiteral("extra/../../climbed.txt"),
        QStringLiteral("..\\backslash.txt"), absolute,
        QStringLiteral("C:\\drive.txt"),     QStringLiteral("../"),
    };
    // The good entry comes first, so index 0 must be the one written and the rest must be refused.
    std::vector<Member> members{{QStringLiteral("wo_3_20132014.txt"), orderLines}};
    for (const QString &name : hostile)
        members.push_back({name, name.endsWith(u'/') ? QByteArray() : QByteArray("hostile\n")});
    const QString archivePath = dir.filePath(QStringLiteral("hostile.zip"));
    ASSERT_NO_FATAL_FAILURE(makeArchive(archivePath, members));

    // Bad names do not throw: each entry gets its own result and the others are still handled.
    const archive::ExtractReport report = archive::ZipArchive(archivePath).extractAll(orders);

    ASSERT_EQ(report.entries.size(), qsizetype(members.size()));
    EXPECT_TRUE(report.entries[0].written);
    QStringList refused;
    for (const archive::ExtractedEntry &entry : report.entries) {
        if (!entry.written) {
            refused << entry.name;
            EXPECT_FALSE(entry.reason.isEmpty());
            EXPECT_TRUE(report.failures().contains(entry.name));
        }
    }
    // The report follows the order of the archive, so the refused names match the list as it was
    // written, spelling included.
    EXPECT_EQ(refused, hostile);
    // Only the archive and the one good entry exist; nothing above or beside the folder.
    EXPECT_EQ(everyFileBelow(dir.path()),
              (QStringList{QStringLiteral("hostile.zip"), QStringLiteral("orders/"),
                           QStringLiteral("orders/wo_3_20132014.txt")}));
}

TEST(ZipArchive, SafeRelativePathResolvesOnlyInside)
{
    // Pairs of entry name and resolved path, where an empty result means refused. "a/../b/" enters
    // a, leaves it and keeps b with its slash. "a/../../b.txt" steps above the start and is
    // refused, as is "a/..", which names the folder itself.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("wo_3_20132014.txt"), QStringLiteral("wo_3_20132014.txt")},
        {QStringLiteral("a\\b.txt"), QStringLiteral("a/b.txt")},
        {QStringLiteral("./a//b/./c.txt"), QStringLiteral("a/b/c.txt")},
        {QStringLiteral("a/../b/"), QStringLiteral("b/")},
        {QStringLiteral("a/../../b.txt"), QString()},
        {QStringLiteral("\\\\server\\share\\x.txt"), QString()},
        {QStringLiteral("/etc/passwd"), QString()},
        {QStringLiteral("D:x.txt"), QString()},
        {QStringLiteral("a/.."), QString()},
        {QString(), QString()},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(archive::safeRelativePath(name), expected) << name.toStdString();
}

TEST(ZipArchive, DamagedArchivesAreReported)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.zip"));
    QByteArray text;
    for (int line = 0; line < 2000; ++line)
        text += "3,20,A12," + QByteArray::number(line % 53 + 1) + ",O,K,120,0,0,A,12\r\n";
    ASSERT_NO_FATAL_FAILURE(makeArchive(good, {{QStringLiteral("wo_3_20132014.txt"), text}}));
    const QByteArray bytes = readFile(good);

    // Cut short: the directory at the end is gone.
    const QString truncated = dir.filePath(QStringLiteral("truncated.zip"));
    writeFile(truncated, bytes.left(bytes.size() / 2));
    // A missing file has to give the same error type as a cut one, and the constructor has to
    // throw it, before any extraction.
    for (const QString &path : {truncated, dir.filePath(QStringLiteral("missing.zip"))}) {
        SCOPED_TRACE(path.toStdString());
        try {
            archive::ZipArchive zip(path);
            ADD_FAILURE() << "opened a damaged archive";
        } catch (const archive::ZipError &error) {
            EXPECT_TRUE(error.message().contains(path)) << error.what();
            // The message must say more than the path: over 10 further characters.
            EXPECT_GT(error.message().size(), path.size() + 10) << error.what();
        }
    }

    // Directory intact, compressed data spoilt: the entry is refused, no half file.
    QByteArray spoilt = bytes;
    // A local header has 30 fixed bytes followed by the name, here 17 characters, so the data
    // starts at byte 47. The loop then inverts the 40 bytes from 67 to 106 and leaves the header
    // and the directory as they were.
    const qsizetype dataStart = 30 + QByteArray("wo_3_20132014.txt").size();
    for (qsizetype i = dataStart + 20; i < dataStart + 60; ++i)
        spoilt[i] = char(~spoilt[i]);
    const QString damaged = dir.filePath(QStringLiteral("damaged.zip"));
    writeFile(damaged, spoilt);
    const QString orders = dir.filePath(QStringLiteral("orders"));
    const archive::ExtractReport report = archive::ZipArchive(damaged).extractAll(orders);
    ASSERT_EQ(report.entries.size(), 1);
    // The archive still opens, so this damage is reported for the entry and not thrown.
    EXPECT_FALSE(report.entries[0].written);
    EXPECT_FALSE(report.entries[0].reason.isEmpty());
    EXPECT_EQ(everyFileBelow(orders), QStringList());
}

TEST(ZipArchive, SizeLimitsHoldBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders.zip"));
    // Two files of 600 bytes make 1200 in total; the folder adds nothing.
    ASSERT_NO_FATAL_FAILURE(makeArchive(path,
                                        {
                                            {QStringLiteral("a.txt"), QByteArray(600, 'a')},
                                            {QStringLiteral("sub/"), {}},
                                            {QStringLiteral("sub/b.txt"), QByteArray(600, 'b')},
                                        }));
    const qint64 archiveBytes = QFileInfo(path).size();
    const QString orders = dir.filePath(QStringLiteral("orders"));

    // Both limits are inclusive. The exact archive size and a total of 1200 pass, while one byte
    // less in either must throw.
    const struct {
        const char *name;
        qint64 maxArchive;
        qint64 maxTotal;
        const char *error; // empty: both entries written
    } cases[] = {
        {"within both limits", archiveBytes, 1200, ""},
        {"an archive file over its limit", archiveBytes - 1, 1200, " is larger than "},
        {"entries that expand past the limit", archiveBytes, 1199,
         " expands to more than 1199 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the output of the previous row; otherwise files from the first row would fail the
        // checks for an empty folder.
        QDir(orders).removeRecursively();
        try {
            // The archive limit belongs to the constructor and the total to extractAll. Both calls
            // stand in the try, so either may throw.
            const archive::ExtractReport report =
                archive::ZipArchive(path, c.maxArchive).extractAll(orders, c.maxTotal);
            // Reached when nothing was thrown, so a row that expects an error fails here.
            EXPECT_STREQ(c.error, "");
            EXPECT_TRUE(report.allWritten());
            EXPECT_EQ(everyFileBelow(orders), (QStringList{"a.txt", "sub/", "sub/b.txt"}));
        } catch (const archive::ZipError &error) {
            EXPECT_TRUE(error.message().startsWith(path + QString::fromLatin1(c.error)))
                << error.what();
            // At a limit of 1199 the first file alone would still fit, yet it must not be on disk
            // either.
            EXPECT_EQ(everyFileBelow(orders), QStringList());
        }
    }
}

TEST(ZipArchive, BytesBeyondTheStatedSizeAreCounted)
{
    // A stored entry whose headers state 500 bytes but which holds 2000.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lying.zip"));
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    // Has to live until zip_close, which reads these bytes.
    const QByteArray data(2000, 'x');
    zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
    const zip_int64_t index = zip_file_add(zip, "a.txt", source, 0);
    ASSERT_GE(index, 0);
    // Stored without compression, so the archive holds the 2000 bytes as they are.
    ASSERT_EQ(zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
    QByteArray bytes = readFile(path);
    const auto setSize = [&bytes](qsizetype at) {
        // Writes 500 as four little-endian bytes: 500 is 0x01F4, giving F4 01 00 00.
        bytes[at] = char(500 & 0xFF);
        bytes[at + 1] = char(500 >> 8);
        bytes[at + 2] = 0;
        bytes[at + 3] = 0;
    };
    setSize(22);                               // the local header's uncompressed size
    // The data consists of the letter x, so this search cannot match inside it and finds the
    // directory's own signature.
    setSize(bytes.indexOf("PK\x01\x02") + 24); // the central directory's
    writeFile(path, bytes);

    const QString orders = dir.filePath(QStringLiteral("orders"));
    try {
        // The limit lies between the stated 500 and the real 2000 bytes. A check of the headers
        // alone would let the entry through; counting while unpacking must stop it.
        archive::ZipArchive(path).extractAll(orders, 1000);
        ADD_FAILURE() << "extracted past the limit";
    } catch (const archive::ZipError &error) {
        EXPECT_EQ(error.message(), path + QStringLiteral(" expands to more than 1000 bytes"));
    }
    // Bytes already unpacked before the limit was hit must not remain as a file.
    EXPECT_EQ(everyFileBelow(orders), QStringList());
}


// A real disk that fills during the extraction (a tmpfs of 256 KiB): the
// entry is refused with the reason and the file from before stays whole, at
// every size around the point where the disk is full.
TEST(ZipArchive, AnEntryCutShortByAFullDiskIsRefused)
{
    const testdisk::SmallDisk small(QStringLiteral("256k"));
    if (!small.available())
        GTEST_SKIP() << small.why();
    QTemporaryDir dir;
    const QString disk = small.path();
    const QString name = QStringLiteral("wo_3_20132014.txt");
    const QString target = QDir(disk).filePath(name);
    // One round without an earlier file and one with 1000 bytes already there.
    for (const QByteArray &before : {QByteArray(), QByteArray(1000, 'b')}) {
        // The sizes run on both sides of 262144 bytes, which is 256 KiB, so the write can fail at
        // different points.
        for (int size = 240000; size <= 300000; size += 1500) {
            SCOPED_TRACE(size);
            // A file left from the previous size would take up room on the small disk and change
            // the case.
            QFile::remove(target);
            if (!before.isEmpty())
                writeFile(target, before);
            QByteArray lines;
            // Adds whole copies of orderLines, so the text ends at or a little above the wanted
            // size.
            while (lines.size() < size)
                lines += orderLines;
            // The archive lies outside the small disk and takes none of its room. The limit of 1
            // << 24, or 16777216 bytes, is far above every size here, so it cannot cause the
            // refusal.
            const QString path = dir.filePath(QStringLiteral("orders.zip"));
            makeArchive(path, {{name, lines}});
            const archive::ExtractReport report = archive::ZipArchive(path).extractAll(disk,
                                                                                       1 << 24);
            ASSERT_EQ(report.entries.size(), 1);
            const archive::ExtractedEntry &entry = report.entries[0];
            // Either outcome is accepted near the full mark, but an entry reported as written must
            // have its full length.
            if (entry.written) {
                // What fitted is whole.
                EXPECT_EQ(readFile(target).size(), lines.size());
                continue;
            }
            EXPECT_TRUE(entry.reason.startsWith(QStringLiteral("Cannot write ")))
                << entry.reason.toStdString();
            // On refusal the earlier content must be intact. When there was none, an absent file
            // also reads as empty, so the listing below checks that no file, not even a partial
            // one, remains.
            EXPECT_EQ(readFile(target), before);
            EXPECT_EQ(everyFileBelow(disk), before.isEmpty() ? QStringList() : QStringList{name});
        }
    }
}

} // namespace
