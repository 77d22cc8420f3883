#pragma once
// Replacing the day and night orders of the scheme and water year by those
// the central system holds: fetch the scheme's archive, extract it into the
// orders folder, and only when its order file is there delete the year's
// orders and import the file per user. The download window and ovractl both
// drive it.

#include "exchange/exchange_session.h"
#include "exchange/import_format.h"
#include "db/history.h"
#include "db/orders_table.h"
#include "db/savepoint.h"
#include "order_rules/DayNightOrder.h"
#include "platform/fbsql/fbsql.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <functional>
#include <memory>

namespace ovra {

// Stores one imported order: an insert, or else an update of the stored order
// with the same key. Raises the error when both fail.
class OrderWriter {
public:
    virtual ~OrderWriter() = default;
    virtual void Write(const DayNightOrder &order) = 0;
};

// Straight into T_ORDERS on the program's transaction, for runs without an
// orders window (ovractl): the statements of the orders window's write
// routine, prepared once. The water used is recalculated by the import, once
// per user.
class DatabaseOrderWriter : public OrderWriter {
public:
    explicit DatabaseOrderWriter(Tdm &dm);
    void Write(const DayNightOrder &order) override;

private:
    OrdersTable m_table;
};

// "The download replaces 3 local order(s) that were changed since they were
// last uploaded (week 14: 1, week 15: 2)"
QString LocalChangesText(const QList<LocalChanges> &changes);

class OrderDownload {
public:
    OrderDownload(Tdm &dm, const ExchangeContext &context, TransferReport &report,
                  ftp::FtpClient &client, OrderWriter &writer);

    ExchangeOutcome Run();

    // Asked before the import replaces orders that were changed here since
    // they were last uploaded or downloaded, with the text that says how
    // many of which weeks; true replaces them. Unasked, or on false, nothing
    // is replaced and the run ends NotImported.
    void SetReplaceLocal(std::function<bool(const QString &question)> ask)
    {
        m_replaceLocal = std::move(ask);
    }
    // The last run kept the local orders because they had changes unsent.
    bool KeptLocalChanges() const { return m_keptLocal; }

    // The import alone: deletes the year's orders, then writes the lines of
    // every user of the scheme and year, in the order of the user list. An
    // error ends only that user's import. Logs from "Deleting water orders".
    void Import(const OrderFileIndex &orders);

    // Users of the last run whose import an error ended early.
    int StoppedImports() const { return m_stoppedImports; }

    // Names of the last run.
    const QString &ArchiveName() const { return m_archiveName; }
    const QString &ArchivePath() const { return m_archivePath; }
    const QString &OrderFilePath() const { return m_orderFilePath; }
    const QString &RemotePath() const { return m_remotePath; }

private:
    bool Fetch();
    bool Extract();
    bool MayReplaceLocalChanges();
    bool RemoveEarlierOrderFile();
    // What each user's import reuses: the kept deletion, the savepoint and
    // the history's entry of a user's import.
    // The order file's name and date are read once for every entry.
    struct UserImport {
        OrdersTable orders;
        RepeatedSavepoint savepoint;
        OrderImportHistory history;
        QString fileName;
        QDateTime fileDate;
    };
    void ImportUser(UserImport &each, const QString &userId, const QStringList &lines,
                    bool withWaterUsed);
    void stopped(const QString &userId, const std::exception &e);
    void LogKept();

    Tdm &m_dm;
    const ExchangeContext &m_context;
    TransferReport &m_report;
    FtpSteps m_steps;
    OrderWriter &m_writer;
    ExchangeOutcome m_outcome = ExchangeOutcome::Finished;
    int m_stoppedImports = 0;
    std::function<bool(const QString &)> m_replaceLocal;
    bool m_keptLocal = false;
    QString m_archiveName;
    QString m_archivePath;
    QString m_orderFilePath;
    QString m_remotePath;
};

} // namespace ovra
