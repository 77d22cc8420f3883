#include "exchange/order_download.h"

#include "db/_dm.h"
#include "db/history.h"
#include "db/orders_table.h"
#include "db/savepoint.h"
#include "db/users_table.h"
#include "exchange/exchange_text.h"
#include "platform/fbsql/fbexplain.h"
#include "platform/zip/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ovra {

DatabaseOrderWriter::DatabaseOrderWriter(Tdm &dm) : m_table(dm) {}

void DatabaseOrderWriter::Write(const DayNightOrder &order)
{
    m_table.Store(order);
}

OrderDownload::OrderDownload(Tdm &dm, const ExchangeContext &context, TransferReport &report,
                             ftp::FtpClient &client, OrderWriter &writer)
    : m_dm(dm),
      m_context(context),
      m_report(report),
      m_steps(context, report, client),
      m_writer(writer)
{
}

ExchangeOutcome OrderDownload::Run()
{
    m_archiveName = OrderArchiveName(m_context.SchemeId, m_context.YearDescr);
    m_archivePath = OrdersFolder(m_context.AppDir) + m_archiveName;
    m_orderFilePath = OrdersFolder(m_context.AppDir) + OrderFileName(m_archiveName);
    m_remotePath = RemoteArchivePath(m_context.FtpRemotePath, m_archiveName);
    m_outcome = ExchangeOutcome::Finished;
    m_keptLocal = false;
    m_report.ClearLog();
    MakeOrdersFolder(m_context.AppDir);

    if (!Fetch()) {
        LogKept();
        return m_outcome;
    }
    if (!Extract()) {
        LogKept();
        m_report.Log(QStringLiteral("Finished . . ."));
        return m_outcome;
    }
    // Read through once, before anything is deleted: a file that cannot be
    // read leaves the year's orders as they are. The index keeps where each
    // user's lines lie and reads them user by user, so the file is never
    // held whole; should a later read fail, the whole import goes back.
    auto file = std::make_shared<QFile>(m_orderFilePath);
    if (!file->open(QIODevice::ReadOnly))
        throw ExchangeFileError(QStringLiteral("Cannot read the file %1: %2")
                                    .arg(m_orderFilePath, file->errorString()));
    if (file->size() > MaxOrderFileBytes) {
        m_report.Log(QStringLiteral("%1 is larger than %2 bytes")
                         .arg(m_orderFilePath)
                         .arg(MaxOrderFileBytes));
        LogKept();
        m_report.Log(QStringLiteral("Finished . . ."));
        return ExchangeOutcome::NotImported;
    }
    const OrderFileIndex orders = OrderFileIndex::fromFile(std::move(file));
    if (!orders.hasOrderLine()) {
        // An empty file is no word from the central system that the year
        // holds no orders: orders not yet uploaded would go with it.
        m_report.Log(QStringLiteral("%1 holds no order line").arg(m_orderFilePath));
        LogKept();
        m_report.Log(QStringLiteral("Finished . . ."));
        return ExchangeOutcome::NotImported;
    }
    if (!MayReplaceLocalChanges()) {
        LogKept();
        m_report.Log(QStringLiteral("Finished . . ."));
        return ExchangeOutcome::NotImported;
    }
    Import(orders);
    m_report.Log(QStringLiteral("Finished . . ."));
    return m_outcome;
}

QString LocalChangesText(const QList<LocalChanges> &changes)
{
    int orders = 0;
    QStringList weeks;
    for (const LocalChanges &c : changes) {
        orders += c.orders;
        weeks << QStringLiteral("week %1: %2").arg(c.week).arg(c.orders);
    }
    return QStringLiteral("The download replaces %1 local order(s) that were changed since they "
                          "were last uploaded (%2)")
        .arg(orders)
        .arg(weeks.join(QStringLiteral(", ")));
}

// Orders changed here and never sent would go without a word: asked first.
bool OrderDownload::MayReplaceLocalChanges()
{
    const QList<LocalChanges> changed = OrdersChangedSinceUpload(m_dm, m_context.SchemeId,
                                                                 m_context.YearIndex);
    if (changed.isEmpty())
        return true;
    const QString text = LocalChangesText(changed);
    m_report.Log(text);
    if (m_replaceLocal && m_replaceLocal(text))
        return true;
    m_keptLocal = true;
    return false;
}

// Logs in, retrieves the archive and logs out; false when it is not here.
bool OrderDownload::Fetch()
{
    m_report.Log(QStringLiteral("Downloading water orders from OVRA: ") + m_archiveName
                 + QStringLiteral(" . . ."));
    m_report.Log(QStringLiteral("FTP Login . . . /") + m_context.FtpRemotePath
                 + QStringLiteral(" . . ."));
    if (!m_steps.LogIn()) {
        m_outcome = m_steps.StopRequested() ? ExchangeOutcome::Cancelled
                                            : ExchangeOutcome::LoginFailed;
        return false;
    }
    return m_steps.Retrieve(m_remotePath, m_archivePath, MaxOrderArchiveBytes, m_outcome);
}

// Extracts the archive into the orders folder; true when the order file is
// there afterwards. An order file of an earlier download is removed first,
// so it can never be imported in place of the new one.
bool OrderDownload::Extract()
{
    m_report.Log(QStringLiteral("Extracting water orders . . ."));
    m_report.Log(QStringLiteral("File name: ") + m_archivePath);
    if (!RemoveEarlierOrderFile()) {
        m_report.Log(QStringLiteral("Cannot remove the earlier order file ") + m_orderFilePath);
        m_outcome = ExchangeOutcome::NotImported;
        return false;
    }
    m_report.Log(QStringLiteral("Unzipping file ") + m_archivePath + QStringLiteral(" . . ."));
    try {
        const archive::ZipArchive zip(m_archivePath, MaxOrderArchiveBytes);
        const archive::ExtractReport extracted = zip.extractAll(OrdersFolder(m_context.AppDir),
                                                                MaxExtractedBytes);
        for (const archive::ExtractedEntry &entry : extracted.entries) {
            if (!entry.written)
                m_report.Log(QStringLiteral("Not extracted: ") + entry.name + QStringLiteral(": ")
                             + entry.reason);
        }
    } catch (const archive::ZipError &e) {
        m_report.ShowError(QStringLiteral("Exception: ") + e.message());
        m_outcome = ExchangeOutcome::NotImported;
        return false;
    }
    const QFileInfo extracted(m_orderFilePath);
    if (!extracted.exists()) {
        m_report.Log(m_orderFilePath + QStringLiteral(" does not exist"));
        m_outcome = ExchangeOutcome::NotImported;
        return false;
    }
    if (!extracted.isFile()) {
        m_report.Log(m_orderFilePath + QStringLiteral(" is not a file"));
        m_outcome = ExchangeOutcome::NotImported;
        return false;
    }
    return true;
}

// Whatever an earlier download left under the order file's name goes: a file,
// or a folder that an archive made there, which would otherwise stand in the
// way of every later order file.
bool OrderDownload::RemoveEarlierOrderFile()
{
    const QFileInfo earlier(m_orderFilePath);
    if (earlier.isDir() && !earlier.isSymLink())
        return QDir(m_orderFilePath).removeRecursively();
    if (earlier.exists() || earlier.isSymLink())
        return QFile::remove(m_orderFilePath);
    return true;
}

void OrderDownload::Import(const OrderFileIndex &orders)
{
    // An error that ends the whole import takes the deletion back with it.
    Savepoint whole(m_dm.IBDatabase1, m_dm.IBTransaction1, "ORDER_IMPORT");
    m_report.Log(QStringLiteral("Deleting water orders from ZivuVedura . . ."));
    // The orders of ids that are no user of the year go now; each user's own
    // go with that user's import, so that a user whose import stops keeps
    // the orders and the water used that belong together.
    const QStringList users = UsersTable(m_dm).Ids(m_context.SchemeId, m_context.YearIndex);
    OrdersTable(m_dm).DeleteOfNoUser(m_context.SchemeId, m_context.YearIndex);

    m_report.Log(QStringLiteral("Importing water orders . . ."));
    m_stoppedImports = 0;
    // The history keeps one entry per user imported, not one per order.
    const QFileInfo orderFile(m_orderFilePath);
    UserImport each{OrdersTable(m_dm),
                    RepeatedSavepoint(m_dm.IBDatabase1, m_dm.IBTransaction1, "ORDER_USER"),
                    OrderImportHistory(m_dm), orderFile.fileName(), orderFile.lastModified()};
    // Every user's orders first, then the water used of the whole year in
    // one call. Should that call be refused (a user's volume that does not
    // fit, a user's row that another desktop holds), the imports go back
    // and run again user by user with each user's own recalculation, so
    // that only the users it is refused for keep their earlier orders.
    RepeatedSavepoint year(m_dm.IBDatabase1, m_dm.IBTransaction1, "ORDER_YEAR");
    year.set();
    for (const QString &userId : users) {
        m_report.Log(userId);
        ImportUser(each, userId, orders.linesOf(userId), false);
    }
    try {
        UsersTable(m_dm).UpdateWaterUsedYear(m_context.SchemeId, m_context.YearIndex);
        year.keep();
    } catch (const fbsql::DatabaseError &e) {
        if (fbsql::ConnectionLost(e))
            throw;
        year.takeBack();
        // What the log said of the users so far no longer holds: it says
        // again what this pass keeps.
        m_report.Log(QStringLiteral("The water used of the year could not be worked out at once: ")
                     + fbsql::ErrorLine(e)
                     + QStringLiteral("; importing the users again one by one . . ."));
        m_stoppedImports = 0;
        for (const QString &userId : users) {
            m_report.Log(userId);
            ImportUser(each, userId, orders.linesOf(userId), true);
        }
        year.keep();
    }
    whole.keep();
}

void OrderDownload::ImportUser(UserImport &each, const QString &userId, const QStringList &lines,
                               bool withWaterUsed)
{
    // All of a user's import or none of it: the deletion of the user's
    // orders, the lines and, user by user, the water used.
    each.savepoint.set();
    try {
        const int deleted = each.orders.DeleteOfUser(m_context.SchemeId, m_context.YearIndex,
                                                     userId);
        OrderLineReader reader(m_context.SchemeId, m_context.YearIndex);
        for (const QString &line : lines)
            m_writer.Write(reader.read(line));
        // A user the file leaves as it was has nothing to say in the history.
        if (deleted > 0 || !lines.isEmpty())
            each.history.ImportEntry(m_context.SchemeId, m_context.YearIndex, userId, deleted,
                                     int(lines.size()), each.fileName, each.fileDate);
        // Also for a user without lines: the deleted orders no longer count.
        if (withWaterUsed)
            m_dm.UpdateWaterUsed(m_context.SchemeId, m_context.YearIndex, userId);
        each.savepoint.keep();
    } catch (const fbsql::DatabaseError &e) {
        // Without the server nothing more can be imported, nor kept.
        if (fbsql::ConnectionLost(e))
            throw;
        each.savepoint.takeBack();
        stopped(userId, e);
    } catch (const std::exception &e) {
        each.savepoint.takeBack();
        stopped(userId, e);
    }
}

// A line or a recalculation the database refused (a row another desktop
// holds among them) ends this user's import only.
void OrderDownload::stopped(const QString &userId, const std::exception &e)
{
    ++m_stoppedImports;
    m_report.Log(QStringLiteral("Import of ") + userId + QStringLiteral(" stopped: ")
                 + fbsql::ErrorLine(e) + QStringLiteral("; its earlier orders are kept"));
}

void OrderDownload::LogKept()
{
    m_report.Log(QStringLiteral("No water orders were deleted from ZivuVedura . . ."));
}

} // namespace ovra
