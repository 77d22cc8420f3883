// The exchange with the central system for offices that schedule it: the
// same upload and downloads as the windows, on the default scheme and water
// year of the database, with the log on standard output.
#include "command.h"
#include "platform/fbsql/fbexplain.h"
#include "session.h"

#include "core/install_settings.h"
#include "db/_dm.h"
#include "exchange/order_download.h"
#include "exchange/order_upload.h"
#include "exchange/timetable_download.h"

#include <cstdio>

using namespace ovra;

namespace {

// The exit status of an upload that sent an order with slots at a rate
// without a letter (more than three flow rates).
constexpr int SentWithoutLetters = 3;
// The exit status of a download whose import stopped for some users: the rest
// was imported and is kept; the log names each stopped user.
constexpr int ImportsStopped = 4;
// The exit status of an upload that broke and left part of its file on the
// server under the final name, which could not be removed; the log names it.
constexpr int PartialFileOnServer = 5;

// An exchange on the session's scheme and water year. What it did is kept
// for the exit codes that say it ran; a failed run keeps nothing, the session
// rolls it back.
class Exchange : public Command {
public:
    using Command::Command;

    // There are no options but the shared ones.
    void check(const Arguments &args) override { RefuseBeyond(args.rest()); }

    int run(const Arguments &, Session *session) override
    {
        TextReport report(stdout, stderr);
        Tdm &dm = session->data();
        const ExchangeContext context = ExchangeContextFor(dm, session->at(),
                                                           session->programDir());
        const int rc = exchange(dm, context, report);
        if (rc == 0 || rc == SentWithoutLetters || rc == ImportsStopped)
            session->commit();
        return rc;
    }

protected:
    virtual int exchange(Tdm &dm, const ExchangeContext &context, TextReport &report) = 0;
};

class Upload final : public Exchange {
public:
    Upload()
        : Exchange(QStringLiteral("upload"),
                   QStringLiteral("upload a week of orders to the central system's FTP server; "
                                  "exit status %1 when it sent slots without a rate letter, %2 "
                                  "when it broke and left part of its file on the server")
                       .arg(SentWithoutLetters)
                       .arg(PartialFileOnServer),
                   Needs::SchemeAndYear)
    {
        addOption(QStringLiteral("kind"), QStringLiteral("daynight|flowrate"),
                  QStringLiteral("the day and night orders or the flow rate orders"), true);
        addOption(QStringLiteral("week"), QStringLiteral("N"),
                  QStringLiteral("the week of the water year, 1 to 53"), true);
        addOption(QStringLiteral("user"), QStringLiteral("ID"),
                  QStringLiteral("only this user's orders"));
        addOption(QStringLiteral("order-type"), QStringLiteral("DESCR"),
                  QStringLiteral("only orders of this order type"));
        addOption(QStringLiteral("water-type"), QStringLiteral("K|E|F"),
                  QStringLiteral("only orders of this water type"));
    }

    void check(const Arguments &args) override
    {
        Exchange::check(args);
        const QString kind = args.value(QStringLiteral("kind"));
        if (kind == QLatin1String("flowrate"))
            m_kind = UploadKind::FlowRateOrders;
        else if (kind != QLatin1String("daynight"))
            throw Refusal{QStringLiteral("--kind takes daynight or flowrate")};
        m_filter.Week = WeekOf(args.value(QStringLiteral("week")));
        if (const QString user = args.value(QStringLiteral("user")); !user.isEmpty())
            m_filter.UserId = user.toUpper();
        if (const QString orderType = args.value(QStringLiteral("order-type"));
            !orderType.isEmpty())
            m_filter.OrderTypeDescr = orderType;
        m_filter.WaterType = args.value(QStringLiteral("water-type"));
        if (!m_filter.WaterType.isEmpty()
            && !QStringList{QStringLiteral("K"), QStringLiteral("E"), QStringLiteral("F")}.contains(
                m_filter.WaterType))
            throw Refusal{QStringLiteral("--water-type takes K, E or F")};
    }

protected:
    int exchange(Tdm &dm, const ExchangeContext &context, TextReport &report) override
    {
        UploadWeek week = ReadUploadWeek(dm, m_kind, context, m_filter);
        ftp::FtpClient client;
        OrderUpload upload(dm, m_kind, context, report, client);
        const ExchangeOutcome outcome = upload.Run(week);
        if (upload.PartialFileLeft())
            return PartialFileOnServer;
        if (IsFailure(outcome))
            return 1;
        // Sent, but the central system gets slots it cannot put a rate to.
        return upload.OrdersWithoutLetters() > 0 ? SentWithoutLetters : 0;
    }

private:
    UploadKind m_kind = UploadKind::DayNightOrders;
    UploadFilter m_filter;
};

class DownloadOrders final : public Exchange {
public:
    DownloadOrders()
        : Exchange(QStringLiteral("download-orders"),
                   QStringLiteral("replace the year's day and night orders by the central "
                                  "system's; exit status %1 when the import stopped for some "
                                  "users (the rest is kept)")
                       .arg(ImportsStopped),
                   Needs::SchemeAndYear)
    {
        addFlag(QStringLiteral("replace-local"),
                QStringLiteral("also replace orders changed here since they were last uploaded"));
    }

    void check(const Arguments &args) override
    {
        Exchange::check(args);
        m_replaceLocal = args.given(QStringLiteral("replace-local"));
    }

protected:
    int exchange(Tdm &dm, const ExchangeContext &context, TextReport &report) override
    {
        ftp::FtpClient client;
        DatabaseOrderWriter writer(dm);
        OrderDownload download(dm, context, report, client, writer);
        download.SetReplaceLocal([this](const QString &) { return m_replaceLocal; });
        ExchangeOutcome outcome;
        try {
            outcome = download.Run();
        } catch (const fbsql::DatabaseError &e) {
            if (!fbsql::ConnectionLost(e))
                throw;
            // The report's lines come out before the refusal as it unwinds.
            throw Refusal{QStringLiteral("the connection to the database was lost during the "
                                         "import; nothing of the import was kept (%1)")
                              .arg(fbsql::ErrorLine(e))};
        }
        if (download.KeptLocalChanges())
            throw Refusal{QStringLiteral("nothing was imported: orders changed here since they "
                                         "were last uploaded would be replaced; --replace-local "
                                         "replaces them")};
        if (IsFailure(outcome))
            return 1;
        if (download.StoppedImports() > 0) {
            report.Flush();
            Fail(QStringLiteral("the import stopped early for %1 user(s)")
                     .arg(download.StoppedImports()));
            return ImportsStopped;
        }
        return 0;
    }

private:
    bool m_replaceLocal = false;
};

class DownloadTimetable final : public Exchange {
public:
    DownloadTimetable()
        : Exchange(QStringLiteral("download-timetable"),
                   QStringLiteral("replace the year's week time table by the central system's"),
                   Needs::SchemeAndYear)
    {
    }

protected:
    int exchange(Tdm &dm, const ExchangeContext &context, TextReport &report) override
    {
        ftp::FtpClient client;
        return IsFailure(TimetableDownload(dm, context, report, client).Run()) ? 1 : 0;
    }
};

} // namespace

std::unique_ptr<Command> UploadCommand()
{
    return std::make_unique<Upload>();
}

std::unique_ptr<Command> DownloadOrdersCommand()
{
    return std::make_unique<DownloadOrders>();
}

std::unique_ptr<Command> DownloadTimetableCommand()
{
    return std::make_unique<DownloadTimetable>();
}
