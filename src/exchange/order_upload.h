#pragma once
// Sending one week of orders to the central system: the listed orders become
// a numbered text file in the orders folder, which is stored in the scheme's
// folder on the FTP server. The upload window and ovractl both drive it.

#include "exchange/exchange_session.h"
#include "db/orders_table.h"
#include "exchange/upload_format.h"
#include "platform/fbsql/fbsql.h"

#include <QDateTime>

#include <functional>
#include <map>

namespace ovra {

class OrderUpload {
public:
    OrderUpload(Tdm &dm, UploadKind kind, const ExchangeContext &context, TransferReport &report,
                ftp::FtpClient &client);

    // The time written into each line; the local time unless a test sets it.
    void SetClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Uploads the rows of an open list (V_ORDERS or V_QH, by kind) from its
    // first row to its end; weekText is the week as the week filter shows it.
    // The list is left after its last row. A local file that cannot be
    // written raises an error.
    ExchangeOutcome Run(fbsql::Query &list, const QString &weekText);

    // Names of the last run.
    const QString &FileName() const { return m_fileName; }
    const QString &LocalPath() const { return m_localPath; }
    const QString &RemotePath() const { return m_remotePath; }

    // Orders in the last run's file with slots at a rate that has no letter
    // (more than three flow rates). Once the file is stored, the log names
    // each of them before its last line.
    int OrdersWithoutLetters() const { return int(m_lettersMissing.size()); }

private:
    qint64 WriteLocalFile(fbsql::Query &list);
    ftp::FtpResult Store(qint64 size);
    QString DayNightLine(const OrderRowReader &orders);
    QString FlowRateLine(const fbsql::Query &list);

    Tdm &m_dm; // numbers the files
    UploadKind m_kind;
    const ExchangeContext &m_context;
    TransferReport &m_report;
    FtpSteps m_steps;
    std::function<QDateTime()> m_now;
    QString m_fileName;
    QString m_localPath;
    QString m_remotePath;
    QStringList m_lettersMissing;                  // one log line per order
    std::map<std::pair<QString, int>, int> m_sent; // day and night orders sent by user and week
};

// The filters of an upload that no window lists (ovractl): the week, and
// "*ALL*" or a value for the user, the order type description and the water
// type code (empty for every water type).
struct UploadFilter {
    int Week = 0;
    QString UserId = QStringLiteral("*ALL*");
    QString OrderTypeDescr = QStringLiteral("*ALL*");
    QString WaterType;
};

// Opens the list the orders windows show for these filters: V_ORDERS or V_QH
// of the scheme and water year, ordered by week, user and order type.
void OpenUploadList(fbsql::Query &list, UploadKind kind, const ExchangeContext &context,
                    const UploadFilter &filter);

} // namespace ovra
