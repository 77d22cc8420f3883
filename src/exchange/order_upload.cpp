#include "exchange/order_upload.h"

#include "db/_dm.h"
#include "db/history.h"
#include "db/list_queries.h"
#include "db/orders_table.h"
#include "exchange/exchange_text.h"
#include "order_rules/DayNightOrder.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace ovra {

namespace {

// The windows' water type tabs: 1 Quota, 2 Extra, 3 Flexy.
const QStringList &waterTypeOfTab()
{
    static const QStringList codes{QString(), QStringLiteral("K"), QStringLiteral("E"),
                                   QStringLiteral("F")};
    return codes;
}

// User, week, order type and water type of a row, as the log names an order.
QStringList rowWords(const fbsql::Query &list)
{
    // Reads the row the list stands on; the callers append the rates or the volume before they
    // join the words for the log.
    return {list.field(QStringLiteral("USERID")).asString(),
            list.field(QStringLiteral("WEEKNO")).asString(),
            list.field(QStringLiteral("ORDERTYPEDESCR")).asString(),
            list.field(QStringLiteral("WATERTYPEDESCR")).asString()};
}

// The same words of a day and night order read from its row: a week's
// upload logs thousands, and the order holds them already.
QStringList orderWords(const DayNightOrder &order)
{
    return {order.USERID, QString::number(order.WEEKNO), order.ORDERTYPEDESCR,
            order.WATERTYPEDESCR};
}

} // namespace

OrderUpload::OrderUpload(Tdm &dm, UploadKind kind, const ExchangeContext &context,
                         TransferReport &report, ftp::FtpClient &client)
    : m_dm(dm), m_kind(kind), m_context(context), m_report(report), m_steps(context, report, client)
{
}

// Asking for the local time asks the system for its zone each time (a look
// at /etc/localtime a line); an upload takes well under a second.
std::function<QDateTime()> OrderUpload::LocalClock()
{
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    return [offset] { return QDateTime::currentDateTimeUtc().toOffsetFromUtc(offset); };
}

ExchangeOutcome OrderUpload::Run(UploadWeek &week)
{
    const QString weekText = QString::number(week.Week);
    m_now = m_clock ? m_clock : LocalClock();
    m_report.ClearLog();
    m_fileName.clear();
    m_localPath.clear();
    m_remotePath.clear();
    m_lettersMissing.clear();
    m_sent.clear();
    m_partialLeft = false;
    if (week.Rows)
        week.Rows->first();
    if (!week.Rows || !week.Rows->isOpen() || week.Rows->isEmpty()) {
        m_report.Log(QStringLiteral("No water orders found . . ."));
        return ExchangeOutcome::NothingFound;
    }
    fbsql::Query &list = *week.Rows;

    // Every upload that finds orders takes a number, also when the login fails.
    const QString firstUser = list.field(QStringLiteral("USERID")).asString();
    const auto takeNumber = [&] {
        m_fileName = UploadFileName(m_kind, m_context.SchemeId, firstUser, m_context.YearDescr,
                                    weekText, m_dm.NextUploadCounter());
        m_localPath = OrdersFolder(m_context.AppDir) + m_fileName;
        m_remotePath = RemoteUploadPath(m_kind, m_context.FtpRemotePath, m_fileName);
    };
    takeNumber();

    m_report.Log(QStringLiteral("FTP login . . ."));
    if (!m_steps.LogIn())
        return m_steps.StopRequested() ? ExchangeOutcome::Cancelled : ExchangeOutcome::LoginFailed;
    m_report.Log(QStringLiteral("Login successful . . ."));
    ftp::FtpClient &client = m_steps.Client();
    // An upload never replaces a file on the server: after a restore of an
    // older database the numbers come round again.
    ftp::FtpClient::Presence presence = ftp::FtpClient::Presence::Unknown;
    while ((presence = client.presence(m_remotePath)) == ftp::FtpClient::Presence::Present
           && !m_steps.StopRequested()) {
        const QString taken = m_fileName;
        takeNumber();
        m_report.Log(QStringLiteral("%1 is already on the server: this upload goes as %2")
                         .arg(taken, m_fileName));
    }
    if (m_steps.StopRequested()) {
        client.logout();
        return ExchangeOutcome::Cancelled;
    }
    // A server that will not say whether the name is free gets nothing,
    // unless it refuses to replace files itself.
    const bool mayBeTaken = presence == ftp::FtpClient::Presence::Unknown;
    if (mayBeTaken && (!m_context.Ftp.refusesOverwrite || !client.lastResult().refused)) {
        m_report.Log(QStringLiteral("Upload failed . . ."));
        if (client.lastResult().refused)
            m_report.Log(
                QStringLiteral("Reason: The server does not say whether %1 is already there "
                               "(%2). An upload never replaces a file on the server: its "
                               "administrator must allow SIZE or a listing (NLST) in %3, or, "
                               "where the server itself refuses to replace files, set "
                               "[ftp] refusesoverwrite=yes.")
                    .arg(m_remotePath, client.lastResult().replyText,
                         RemoteOrdersFolder(m_kind, m_context.FtpRemotePath)));
        else
            m_steps.LogReason(client.lastResult());
        client.logout();
        return ExchangeOutcome::TransferFailed;
    }
    m_report.Log(QStringLiteral("Uploading water orders for week ") + weekText
                 + QStringLiteral(" . . ."));

    const qint64 size = WriteLocalFile(list);

    m_report.Log(QStringLiteral("Local file: ") + m_localPath);
    m_report.Log(QStringLiteral("Remote file: ") + m_remotePath);
    m_report.Log(QStringLiteral("Transferring file . . ."));
    ftp::FtpResult stored = Store(size, mayBeTaken);
    // The server refused the name because a file has it: the next number.
    for (int tries = 1; m_nameTaken && tries < MaxTakenNames && !m_steps.StopRequested(); ++tries) {
        const QString taken = m_fileName;
        const QString oldLocal = m_localPath;
        takeNumber();
        m_report.Log(QStringLiteral("The server refused to store %1, presumably as a file of "
                                    "that name is already there: this upload goes as %2")
                         .arg(taken, m_fileName));
        // The same bytes under the new number's name.
        if (!QFile::rename(oldLocal, m_localPath))
            throw ExchangeFileError(
                QStringLiteral("Cannot rename the file %1 to %2").arg(oldLocal, m_localPath));
        m_report.Log(QStringLiteral("Local file: ") + m_localPath);
        m_report.Log(QStringLiteral("Remote file: ") + m_remotePath);
        m_report.Log(QStringLiteral("Transferring file . . ."));
        stored = Store(size, mayBeTaken);
    }
    if (!stored.ok()) {
        m_report.Log(QStringLiteral("Upload failed . . ."));
        m_steps.LogReason(stored);
        client.logout();
        return stored.cancelled() ? ExchangeOutcome::Cancelled : ExchangeOutcome::TransferFailed;
    }
    m_report.Log(QStringLiteral("Uploading complete."));
    client.logout();
    // What went out, so that a download can tell what it would replace unsent.
    for (const auto &[userWeek, sent] : m_sent)
        RecordUpload(m_dm, m_context.SchemeId, m_context.YearIndex, userWeek.first, userWeek.second,
                     sent, m_fileName);
    for (const QString &line : std::as_const(m_lettersMissing))
        m_report.Log(line);
    m_report.Log(QStringLiteral("Finished uploading water orders!"));
    return ExchangeOutcome::Finished;
}

// The central system may read a file as soon as it has its final name, so the
// file goes under a temporary name first and takes its name once whole.
ftp::FtpResult OrderUpload::Store(qint64 size, bool mayBeTaken)
{
    m_nameTaken = false;
    ftp::FtpClient &client = m_steps.Client();
    const QString temporary = TemporaryRemotePath(m_remotePath);
    const ftp::FtpResult stored = StoreAs(temporary, size);
    if (!stored.ok() && stored.refused && stored.transferred == 0 && !m_steps.StopRequested()) {
        // A refused name, whatever the code (vsftpd deny_file, proftpd
        // PathDenyFilter, pure-ftpd -x), unless the folder itself is the cause.
        const QString folder = RemoteOrdersFolder(m_kind, m_context.FtpRemotePath);
        const ftp::FtpResult there = client.checkFolder(folder);
        if (!there.ok() && !there.cancelled()) {
            client.deleteFile(temporary);
            ftp::FtpResult failed = stored;
            failed.error = QStringLiteral("The folder %1 is not on the server, or the login "
                                          "cannot enter it (%2)")
                               .arg(folder,
                                    there.replyText.isEmpty() ? there.error : there.replyText);
            return failed;
        }
        m_report.Log(QStringLiteral("The server does not allow the temporary name: storing "
                                    "under the final name . . ."));
        m_steps.LogReason(stored);
        m_report.Log(QStringLiteral("Transferring file . . ."));
        return StoreFinal(size, mayBeTaken, folder);
    }
    if (!stored.ok()) {
        // Where the server still answers, no part of an order file stays behind.
        client.deleteFile(temporary);
        return stored;
    }
    const ftp::FtpResult renamed = client.renameFile(temporary, m_remotePath);
    if (renamed.ok())
        return renamed;
    const bool deleted = client.deleteFile(temporary).ok();
    if (!renamed.refused || m_steps.StopRequested())
        return renamed;
    m_report.Log(mayBeTaken ? QStringLiteral("The server refused the final name: storing under "
                                             "it . . .")
                            : QStringLiteral("The server does not allow renaming: storing under "
                                             "the final name . . ."));
    m_steps.LogReason(renamed);
    if (!deleted)
        m_report.Log(QStringLiteral("The temporary file stays on the server: ") + temporary);
    m_report.Log(QStringLiteral("Transferring file . . ."));
    return StoreFinal(size, mayBeTaken, RemoteOrdersFolder(m_kind, m_context.FtpRemotePath));
}

ftp::FtpResult OrderUpload::StoreAs(const QString &remotePath, qint64 size)
{
    ftp::FtpClient &client = m_steps.Client();
    return m_steps.Transfer(size, [&] { return client.storeFile(m_localPath, remotePath); });
}

// The file under its final name at once: a store that breaks leaves a cut
// file there, which the central system would read as a week's orders. It is
// removed, or the log says that it must be.
ftp::FtpResult OrderUpload::StoreFinal(qint64 size, bool mayBeTaken, const QString &folder)
{
    ftp::FtpClient &client = m_steps.Client();
    ftp::FtpResult stored = StoreAs(m_remotePath, size);
    if (stored.ok())
        return stored;
    if (stored.refused && stored.transferred == 0 && !stored.cancelled()) {
        // Nothing was stored: the name is taken (a server that refuses to
        // replace files), or the folder cannot be written.
        if (mayBeTaken) {
            m_nameTaken = true;
            return stored;
        }
        stored.error = QStringLiteral("The server does not allow storing in the folder %1: %2")
                           .arg(folder, stored.error);
        return stored;
    }
    // A new connection where the old one broke (libcurl logs in again).
    const qint64 onServer = client.fileSize(m_remotePath);
    if (onServer == size) {
        m_report.Log(QStringLiteral("The whole file is on the server under its final name."));
        return stored.cancelled() ? stored : ftp::FtpResult{};
    }
    const ftp::FtpResult deleted = client.deleteFile(m_remotePath);
    if (deleted.ok()) {
        m_report.Log(QStringLiteral("The part of the file stored under its final name was "
                                    "removed from the server: ")
                     + m_remotePath);
        return stored;
    }
    if (deleted.refused && onServer < 0
        && client.presence(m_remotePath) == ftp::FtpClient::Presence::Absent)
        return stored;
    m_partialLeft = true;
    const QString sizes = onServer >= 0
                              ? QStringLiteral(" (%1 of %2 bytes)").arg(onServer).arg(size)
                              : QString();
    m_report.Log(QStringLiteral("A partial file %1%2 is on the server under its final name: it "
                                "must be removed there before the central system reads it.")
                     .arg(m_remotePath, sizes));
    m_steps.LogReason(deleted);
    return stored;
}

// Writes the lines of the orders that carry water and returns the file's size.
qint64 OrderUpload::WriteLocalFile(fbsql::Query &list)
{
    MakeOrdersFolder(m_context.AppDir);
    QSaveFile file(m_localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw ExchangeFileError(
            QStringLiteral("Cannot create the file %1: %2").arg(m_localPath, file.errorString()));
    const bool dayNight = m_kind == UploadKind::DayNightOrders;
    const QString volumeField = dayNight ? QStringLiteral("TOTALQ") : QStringLiteral("VOLUME");
    QByteArray bytes;
    // The list's columns are looked up once, not for every row.
    const std::optional<OrderRowReader> orders =
        dayNight ? std::optional<OrderRowReader>(std::in_place, list) : std::nullopt;
    const int volume = list.fieldIndex(volumeField);
    for (list.first(); !list.eof(); list.next()) {
        const fbsql::Value v = volume >= 0 ? list.value(list.recNo(), volume)
                                           : list.field(volumeField);
        if (v.asInt64() == 0)
            continue;
        bytes += ExchangeLineBytes(dayNight ? DayNightLine(*orders) : FlowRateLine(list));
        if (dayNight)
            ++m_sent[{list.field(QStringLiteral("USERID")).asString(),
                      list.field(QStringLiteral("WEEKNO")).asInt()}];
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ExchangeFileError(
            QStringLiteral("Cannot write the file %1: %2").arg(m_localPath, file.errorString()));
    return bytes.size();
}

QString OrderUpload::DayNightLine(const OrderRowReader &orders)
{
    const DayNightOrder order = orders.current();
    const FlowRateCheck check = CountFlowRateChanges(order.flowRates());
    const QString line = DayNightUploadLine(order, check.FlowRates,
                                            {m_context.Scheme, m_context.YearIndex, m_now()});
    m_report.Log((orderWords(order) << check.FlowRateList).join(QStringLiteral(", ")));
    const std::vector<int> unlettered = RatesWithoutLetter(order, check.FlowRates);
    if (!unlettered.empty()) {
        QStringList rates;
        for (const int rate : unlettered)
            rates << QString::number(rate);
        m_lettersMissing << QStringLiteral("Warning: %1: the slots at %2 m3/hour were sent "
                                           "without a rate letter")
                                .arg(orderWords(order).join(QStringLiteral(", ")),
                                     rates.join(QStringLiteral(", ")));
    }
    return line;
}

// VOLUME goes into the log only; the line itself is built from the row's Q and H.
QString OrderUpload::FlowRateLine(const fbsql::Query &list)
{
    FlowRateOrderRow row;
    row.USERID = list.field(QStringLiteral("USERID")).asString();
    row.WEEKNO = list.field(QStringLiteral("WEEKNO")).asInt();
    row.ORDERTYPE = list.field(QStringLiteral("ORDERTYPE")).asString();
    row.WATERTYPE = list.field(QStringLiteral("WATERTYPE")).asString();
    row.Q = list.field(QStringLiteral("Q")).asInt();
    row.H = list.field(QStringLiteral("H")).asInt();
    const QString line = FlowRateUploadLine(row, {m_context.Scheme, m_context.YearIndex, m_now()});
    m_report.Log((rowWords(list) << list.field(QStringLiteral("VOLUME")).asString())
                     .join(QStringLiteral(", ")));
    return line;
}

UploadFilter UploadFilterOf(const OrderListFilter &list)
{
    UploadFilter filter;
    bool ok = false;
    const int week = list.Week.toInt(&ok);
    filter.Week = ok ? week : 0;
    filter.UserId = list.UserId;
    filter.OrderTypeDescr = list.OrderTypeDescr;
    filter.WaterType = waterTypeOfTab().value(list.WaterTypeTab);
    return filter;
}

UploadWeek ReadUploadWeek(Tdm &dm, UploadKind kind, const ExchangeContext &context,
                          const UploadFilter &filter)
{
    OrderListFilter f;
    f.Week = QString::number(filter.Week);
    f.UserId = filter.UserId;
    f.OrderTypeDescr = filter.OrderTypeDescr;
    // Every water type for none (or one the windows have no tab for).
    f.WaterTypeTab = qMax(0, int(waterTypeOfTab().indexOf(filter.WaterType)));
    UploadWeek week{filter.Week, dm.NewQuery()};
    OpenOrderList(*week.Rows,
                  kind == UploadKind::DayNightOrders ? OrderList::DayNight : OrderList::FlowRate,
                  context.SchemeId, context.YearDescr, f);
    return week;
}

} // namespace ovra
