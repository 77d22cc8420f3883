#include "exchange/order_download.h"

#include "db/_dm.h"
#include "exchange/exchange_text.h"
#include "platform/zip/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QStringList InsertSql = {
    QStringLiteral("INSERT INTO T_ORDERS(SCHEME,YR,USERID,WEEKNO,ORDERTYPE,"),
    QStringLiteral("WATERTYPE,OPENTIME,SOD1Q,SOD1H,SON1Q,SON1H,MADQ,MADH,MANQ,"),
    QStringLiteral("MANH,DIDQ,DIDH,DINQ,DINH,WODQ,WODH,WONQ,WONH,DODQ,DODH,DONQ,"),
    QStringLiteral("DONH,VRDQ,VRDH,VRNQ,VRNH,SADQ,SADH,SANQ,SANH,SOD2Q,SOD2H,"),
    QStringLiteral("SON2Q,SON2H,TOTALQ,TOTALH,NOTE)"),
    QStringLiteral("VALUES(:SCHEME,:YR,:USERID,:WEEKNO,:ORDERTYPE,:WATERTYPE,"),
    QStringLiteral(":OPENTIME,:SOD1Q,:SOD1H,:SON1Q,:SON1H,:MADQ,:MADH,:MANQ,"),
    QStringLiteral(":MANH,:DIDQ,:DIDH,:DINQ,:DINH,:WODQ,:WODH,:WONQ,:WONH,:DODQ,"),
    QStringLiteral(":DODH,:DONQ,:DONH,:VRDQ,:VRDH,:VRNQ,:VRNH,:SADQ,:SADH,"),
    QStringLiteral(":SANQ,:SANH,:SOD2Q,:SOD2H,:SON2Q,:SON2H,:TOTALQ,:TOTALH,:NOTE)"),
};

const QStringList UpdateSql = {
    QStringLiteral("UPDATE T_ORDERS SET SCHEME = :SCHEME,YR = :YR,USERID = :USERID,"),
    QStringLiteral("WEEKNO = :WEEKNO,ORDERTYPE = :ORDERTYPE,WATERTYPE = :WATERTYPE,"),
    QStringLiteral("OPENTIME = :OPENTIME,SOD1Q = :SOD1Q,SOD1H = :SOD1H,SON1Q = :SON1Q,"),
    QStringLiteral("SON1H = :SON1H,MADQ = :MADQ,MADH = :MADH,MANQ = :MANQ,MANH = :MANH,"),
    QStringLiteral("DIDQ = :DIDQ,DIDH = :DIDH,DINQ = :DINQ,DINH = :DINH,WODQ = :WODQ,"),
    QStringLiteral("WODH = :WODH,WONQ = :WONQ,WONH = :WONH,DODQ = :DODQ,DODH = :DODH,"),
    QStringLiteral("DONQ = :DONQ,DONH = :DONH,VRDQ = :VRDQ,VRDH = :VRDH,VRNQ = :VRNQ,"),
    QStringLiteral("VRNH = :VRNH,SADQ = :SADQ,SADH = :SADH,SANQ = :SANQ,SANH = :SANH,"),
    QStringLiteral("SOD2Q = :SOD2Q,SOD2H = :SOD2H,SON2Q = :SON2Q,SON2H = :SON2H,"),
    QStringLiteral("TOTALQ = :TOTALQ,TOTALH = :TOTALH,NOTE = :NOTE"),
    QStringLiteral("WHERE SCHEME = :OLDSCHEME AND YR = :OLDYR AND USERID = :OLDUSERID AND"),
    QStringLiteral("WEEKNO = :OLDWEEKNO AND ORDERTYPE = :OLDORDERTYPE AND "
                   "WATERTYPE = :OLDWATERTYPE"),
};

fbsql::Value optionalValue(const std::optional<int> &v, bool hours)
{
    if (!v)
        return fbsql::Value::null();
    return hours ? fbsql::Value::int16(qint16(*v)) : fbsql::Value::int32(*v);
}

void bindOrder(fbsql::Query &q, const DayNightOrder &order)
{
    q.setInt16(QStringLiteral("SCHEME"), qint16(order.SCHEME));
    q.setInt16(QStringLiteral("YR"), qint16(order.YR));
    q.setText(QStringLiteral("USERID"), order.USERID);
    q.setInt(QStringLiteral("WEEKNO"), order.WEEKNO);
    q.setText(QStringLiteral("ORDERTYPE"), order.ORDERTYPE);
    q.setText(QStringLiteral("WATERTYPE"), order.WATERTYPE);
    q.setText(QStringLiteral("OPENTIME"), order.OPENTIME);
    for (int k = 0; k < SlotCount; ++k) {
        q.setParam(SlotColumnNames[k].Q, optionalValue(order.Slots[k].Q, false));
        q.setParam(SlotColumnNames[k].H, optionalValue(order.Slots[k].H, true));
    }
    q.setInt64(QStringLiteral("TOTALQ"), order.TOTALQ);
    q.setInt64(QStringLiteral("TOTALH"), order.TOTALH);
    q.setText(QStringLiteral("NOTE"), order.NOTE);
}

} // namespace

DatabaseOrderWriter::DatabaseOrderWriter()
    : m_insert(dm->NewQuery()), m_update(dm->NewQuery())
{
    m_insert->setSql(InsertSql);
    m_update->setSql(UpdateSql);
}

DatabaseOrderWriter::~DatabaseOrderWriter() = default;

void DatabaseOrderWriter::Write(const DayNightOrder &order)
{
    try {
        bindOrder(*m_insert, order);
        m_insert->execute();
        return;
    } catch (const fbsql::DatabaseError &) {
        // An order with the same key is stored already: the line replaces it.
    }
    bindOrder(*m_update, order);
    m_update->setInt16(QStringLiteral("OLDSCHEME"), qint16(order.SCHEME));
    m_update->setInt16(QStringLiteral("OLDYR"), qint16(order.YR));
    m_update->setText(QStringLiteral("OLDUSERID"), order.USERID);
    m_update->setInt(QStringLiteral("OLDWEEKNO"), order.WEEKNO);
    m_update->setText(QStringLiteral("OLDORDERTYPE"), order.ORDERTYPE);
    m_update->setText(QStringLiteral("OLDWATERTYPE"), order.WATERTYPE);
    m_update->execute();
}

OrderDownload::OrderDownload(const ExchangeContext &context, TransferReport &report,
                             ftp::FtpClient &client, OrderWriter &writer)
    : m_context(context), m_report(report), m_steps(context, report, client), m_writer(writer)
{
}

ExchangeOutcome OrderDownload::Run()
{
    m_archiveName = OrderArchiveName(m_context.SchemeId, m_context.YearDescr);
    m_archivePath = OrdersFolder(m_context.AppDir) + m_archiveName;
    m_orderFilePath = OrdersFolder(m_context.AppDir) + OrderFileName(m_archiveName);
    m_remotePath = RemoteArchivePath(m_context.FtpRemotePath, m_archiveName);
    m_outcome = ExchangeOutcome::Finished;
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
    // Read once, before anything is deleted: a file that cannot be read
    // leaves the year's orders as they are.
    QFile file(m_orderFilePath);
    if (!file.open(QIODevice::ReadOnly))
        throw ExchangeFileError(QStringLiteral("Cannot read the file %1: %2")
                                    .arg(m_orderFilePath, file.errorString()));
    if (file.size() > MaxOrderFileBytes) {
        m_report.Log(QStringLiteral("%1 is larger than %2 bytes")
                         .arg(m_orderFilePath)
                         .arg(MaxOrderFileBytes));
        LogKept();
        m_report.Log(QStringLiteral("Finished . . ."));
        return ExchangeOutcome::NotImported;
    }
    Import(OrderFileIndex::fromBytes(file.readAll()));
    m_report.Log(QStringLiteral("Finished . . ."));
    return m_outcome;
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
    return m_steps.Retrieve(m_remotePath, m_archivePath, m_outcome);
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
        const archive::ExtractReport extracted =
            zip.extractAll(OrdersFolder(m_context.AppDir), MaxExtractedBytes);
        for (const archive::ExtractedEntry &entry : extracted.entries) {
            if (!entry.written)
                m_report.Log(QStringLiteral("Not extracted: ") + entry.name
                             + QStringLiteral(": ") + entry.reason);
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
    m_report.Log(QStringLiteral("Deleting water orders from ZivuVedura . . ."));
    dm->DeleteOrders(QStringLiteral("*ALL*"), 1, 53);

    m_report.Log(QStringLiteral("Importing water orders . . ."));
    m_stoppedImports = 0;
    auto users = dm->NewQuery();
    users->add(QStringLiteral("SELECT USERID FROM T_USERS WHERE SCHEME = :SCHEME AND YR = :YR"));
    users->setInt16(QStringLiteral("SCHEME"), qint16(m_context.SchemeId));
    users->setInt16(QStringLiteral("YR"), qint16(m_context.YearIndex));
    users->open();
    for (int row = 0; row < users->rowCount(); ++row) {
        const QString userId = users->value(row, 0).asString();
        m_report.Log(userId);
        ImportUser(userId, orders.linesOf(userId));
        // Also for a user without lines: the deleted orders no longer count.
        dm->UpdateWaterUsed(m_context.SchemeId, m_context.YearIndex, userId);
    }
}

void OrderDownload::ImportUser(const QString &userId, const QStringList &lines)
{
    try {
        for (const QString &line : lines)
            m_writer.Write(OrderFromLine(line, m_context.SchemeId, m_context.YearIndex));
    } catch (const std::exception &e) {
        // Only this user's import ends; the lines written so far stay.
        ++m_stoppedImports;
        m_report.Log(QStringLiteral("Import of ") + userId + QStringLiteral(" stopped: ")
                     + QString::fromUtf8(e.what()).section(u'\n', 0, 0));
    }
}

void OrderDownload::LogKept()
{
    m_report.Log(QStringLiteral("No water orders were deleted from ZivuVedura . . ."));
}
