#include "exchange/order_upload.h"

#include "platform/os/whole_file.h"

#include "db/_dm.h"
#include "db/list_queries.h"
#include "db/orders_table.h"
#include "exchange/exchange_text.h"
#include "order_rules/DayNightOrder.h"

#include <QSaveFile>

#include <optional>

namespace ovra {

namespace {

// User, week, order type and water type of a row, as the log names an order.
QStringList rowWords(const fbsql::Query &list)
{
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

OrderUpload::OrderUpload(UploadKind kind, const ExchangeContext &context, TransferReport &report,
                         ftp::FtpClient &client)
    : m_kind(kind),
      m_context(context),
      m_report(report),
      m_steps(context, report, client),
      m_now([] { return QDateTime::currentDateTime(); })
{
}

ExchangeOutcome OrderUpload::Run(fbsql::Query &list, const QString &weekText)
{
    m_report.ClearLog();
    m_fileName.clear();
    m_localPath.clear();
    m_remotePath.clear();
    m_lettersMissing.clear();
    list.first();
    if (!list.isOpen() || list.isEmpty()) {
        m_report.Log(QStringLiteral("No water orders found . . ."));
        return ExchangeOutcome::NothingFound;
    }

    // Every upload that finds orders takes a number, also when the login fails.
    const QString firstUser = list.field(QStringLiteral("USERID")).asString();
    const auto takeNumber = [&] {
        m_fileName = UploadFileName(m_kind, m_context.SchemeId, firstUser, m_context.YearDescr,
                                    weekText, dm->NextUploadCounter());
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
    while (client.fileSize(m_remotePath) >= 0 && !m_steps.StopRequested()) {
        const QString taken = m_fileName;
        takeNumber();
        m_report.Log(QStringLiteral("%1 is already on the server: this upload goes as %2")
                         .arg(taken, m_fileName));
    }
    if (m_steps.StopRequested()) {
        client.logout();
        return ExchangeOutcome::Cancelled;
    }
    m_report.Log(QStringLiteral("Uploading water orders for week ") + weekText
                 + QStringLiteral(" . . ."));

    const qint64 size = WriteLocalFile(list);

    m_report.Log(QStringLiteral("Local file: ") + m_localPath);
    m_report.Log(QStringLiteral("Remote file: ") + m_remotePath);
    m_report.Log(QStringLiteral("Transferring file . . ."));
    const ftp::FtpResult stored = Store(size);
    if (!stored.ok()) {
        m_report.Log(QStringLiteral("Upload failed . . ."));
        m_steps.LogReason(stored);
        client.logout();
        return stored.cancelled() ? ExchangeOutcome::Cancelled : ExchangeOutcome::TransferFailed;
    }
    m_report.Log(QStringLiteral("Uploading complete."));
    client.logout();
    for (const QString &line : std::as_const(m_lettersMissing))
        m_report.Log(line);
    m_report.Log(QStringLiteral("Finished uploading water orders!"));
    return ExchangeOutcome::Finished;
}

// The central system may read a file as soon as it has its final name, so the
// file goes under a temporary name first and takes its name once whole.
ftp::FtpResult OrderUpload::Store(qint64 size)
{
    ftp::FtpClient &client = m_steps.Client();
    const QString temporary = TemporaryRemotePath(m_remotePath);
    const auto storeAs = [&](const QString &remotePath) {
        return m_steps.Transfer(size, [&] { return client.storeFile(m_localPath, remotePath); });
    };
    const ftp::FtpResult stored = storeAs(temporary);
    if (!stored.ok() && stored.reply == 553 && !m_steps.StopRequested()) {
        // 553: a name the server does not allow (pure-ftpd refuses names
        // beginning with a dot); nothing was stored under it.
        m_report.Log(QStringLiteral("The server does not allow the temporary name: storing "
                                    "under the final name . . ."));
        m_steps.LogReason(stored);
        m_report.Log(QStringLiteral("Transferring file . . ."));
        return storeAs(m_remotePath);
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
    m_report.Log(QStringLiteral("The server does not allow renaming: storing under the final "
                                "name . . ."));
    m_steps.LogReason(renamed);
    if (!deleted)
        m_report.Log(QStringLiteral("The temporary file stays on the server: ") + temporary);
    m_report.Log(QStringLiteral("Transferring file . . ."));
    return storeAs(m_remotePath);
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
    }
    QString why;
    if (file.write(bytes) != bytes.size())
        why = file.errorString();
    if (!why.isEmpty() || !platform::CommitWhole(file, bytes.size(), &why))
        throw ExchangeFileError(
            QStringLiteral("Cannot write the file %1: %2").arg(m_localPath, why));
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

void OpenUploadList(fbsql::Query &list, UploadKind kind, const ExchangeContext &context,
                    const UploadFilter &filter)
{
    OrderListFilter f;
    f.Week = QString::number(filter.Week);
    f.UserId = filter.UserId;
    f.OrderTypeDescr = filter.OrderTypeDescr;
    // The windows' water type tabs: 1 Quota, 2 Extra, 3 Flexy.
    f.WaterTypeTab =
        int(QStringList{QStringLiteral("K"), QStringLiteral("E"), QStringLiteral("F")}.indexOf(
            filter.WaterType))
        + 1;
    OpenOrderList(list,
                  kind == UploadKind::DayNightOrders ? OrderList::DayNight : OrderList::FlowRate,
                  context.SchemeId, context.YearDescr, f);
}

} // namespace ovra
