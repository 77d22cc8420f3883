#pragma once
// Sending one week of orders to the central system: the listed orders become
// a numbered text file in the orders folder, which is stored in the scheme's
// folder on the FTP server. The upload window and ovractl both drive it.

#include "exchange/exchange_session.h"
#include "db/list_queries.h"
#include "db/orders_table.h"
#include "exchange/upload_format.h"
#include "platform/fbsql/fbsql.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <memory>

namespace ovra {

// The filters of an upload: the week, and "*ALL*" or a value for the user,
// the order type description and the water type code (empty for every water
// type).
struct UploadFilter {
    int Week = 0;
    QString UserId = QStringLiteral("*ALL*");
    QString OrderTypeDescr = QStringLiteral("*ALL*");
    QString WaterType;
};

// The upload's filters of an orders window's list; the week is 0 while the
// list shows every week.
UploadFilter UploadFilterOf(const OrderListFilter &list);

// What an upload sends: the week, and its rows read for that week (V_ORDERS
// or V_QH by kind, of the scheme and water year, ordered by week, user and
// order type), as the orders windows list them.
struct UploadWeek {
    int Week = 0;
    std::unique_ptr<fbsql::Query> Rows;
};

UploadWeek ReadUploadWeek(Tdm &dm, UploadKind kind, const ExchangeContext &context,
                          const UploadFilter &filter);

class OrderUpload {
public:
    OrderUpload(Tdm &dm, UploadKind kind, const ExchangeContext &context, TransferReport &report,
                ftp::FtpClient &client);

    // The time written into each line; the local time unless a test sets it.
    void SetClock(std::function<QDateTime()> now) { m_clock = std::move(now); }

    // The local time as an upload stamps its lines: the zone's offset from
    // UTC worked out once, when made, then the system clock moved by it.
    static std::function<QDateTime()> LocalClock();

    // Uploads the week's rows from the first to the last; the rows are left
    // after the last. A local file that cannot be written raises an error.
    ExchangeOutcome Run(UploadWeek &week);

    // Names of the last run.
    const QString &FileName() const { return m_fileName; }
    const QString &LocalPath() const { return m_localPath; }
    const QString &RemotePath() const { return m_remotePath; }

    // Orders in the last run's file with slots at a rate that has no letter
    // (more than three flow rates). Once the file is stored, the log names
    // each of them before its last line.
    int OrdersWithoutLetters() const { return int(m_lettersMissing.size()); }

    // The last run left part of its file on the server under the final name
    // (the connection broke, and the part could not be removed); the log
    // names it.
    bool PartialFileLeft() const { return m_partialLeft; }

    // How many numbers an upload takes at most when a server that refuses
    // to replace files refuses its names.
    static constexpr int MaxTakenNames = 10;

private:
    qint64 WriteLocalFile(fbsql::Query &list);
    ftp::FtpResult Store(qint64 size, bool mayBeTaken);
    ftp::FtpResult StoreAs(const QString &remotePath, qint64 size);
    ftp::FtpResult StoreFinal(qint64 size, bool mayBeTaken, const QString &folder);
    QString DayNightLine(const OrderRowReader &orders);
    QString FlowRateLine(const fbsql::Query &list);

    Tdm &m_dm; // numbers the files
    UploadKind m_kind;
    const ExchangeContext &m_context;
    TransferReport &m_report;
    FtpSteps m_steps;
    std::function<QDateTime()> m_clock; // a test's; else LocalClock() at each run
    std::function<QDateTime()> m_now;   // the clock of the running upload
    QString m_fileName;
    QString m_localPath;
    QString m_remotePath;
    QStringList m_lettersMissing; // one log line per order
    bool m_nameTaken = false;     // the last store was refused for a name in use
    bool m_partialLeft = false;
    std::map<std::pair<QString, int>, int> m_sent; // day and night orders sent by user and week
};

} // namespace ovra
