// The exchange with the central system for offices that schedule it: the
// same upload and downloads as the windows, on the default scheme and water
// year of the database, with the log on standard output.
#include "commands.h"
#include "platform/fbsql/fbexplain.h"
#include "session.h"

#include "core/install_settings.h"
#include "db/_dm.h"
#include "exchange/order_download.h"
#include "exchange/order_upload.h"
#include "exchange/timetable_download.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

const QString All = QStringLiteral("*ALL*");

// The exit status of an upload that sent an order with slots at a rate
// without a letter (more than three flow rates).
constexpr int SentWithoutLetters = 3;
// The exit status of a download whose import stopped for some users: the rest
// was imported and is kept; the log names each stopped user.
constexpr int ImportsStopped = 4;

// Opens the database, takes --scheme and --year, refuses anything left over,
// and runs the exchange. Its errors end the command with exit code 1.
int runExchange(QStringList args,
                const std::function<int(QStringList &, const Session &, TextReport &)> &body)
{
    const QString scheme = OptionValue(args, QStringLiteral("--scheme"));
    const QString year = OptionValue(args, QStringLiteral("--year"));
    Session session;
    TextReport report(stdout, stderr);
    try {
        if (const QString why = session.openFor(scheme, year); !why.isEmpty())
            return Fail(why);
        const int rc = body(args, session, report);
        // A failed run keeps nothing it did; the session rolls it back.
        if (rc == 0 || rc == SentWithoutLetters || rc == ImportsStopped)
            session.commit();
        return rc;
    } catch (const std::exception &e) {
        report.Flush();
        return Fail(fbsql::ErrorLine(e));
    }
}

// The scheme, water year and folders the session chose.
ExchangeContext contextOf(const Session &session)
{
    return ExchangeContextFor(session.at(), session.programDir());
}

int leftOver(const QStringList &args)
{
    return Fail(QStringLiteral("unexpected argument '%1'").arg(args.first()));
}

int upload(const QStringList &arguments)
{
    return runExchange(arguments, [](QStringList &args, const Session &session, TextReport &report) {
        const QString kindText = OptionValue(args, QStringLiteral("--kind"));
        const QString weekText = OptionValue(args, QStringLiteral("--week"));
        UploadFilter filter;
        const QString user = OptionValue(args, QStringLiteral("--user"));
        const QString orderType = OptionValue(args, QStringLiteral("--order-type"));
        filter.WaterType = OptionValue(args, QStringLiteral("--water-type"));
        if (!args.isEmpty())
            return leftOver(args);
        UploadKind kind = UploadKind::DayNightOrders;
        if (kindText == QLatin1String("flowrate"))
            kind = UploadKind::FlowRateOrders;
        else if (kindText != QLatin1String("daynight"))
            return Fail(QStringLiteral("--kind takes daynight or flowrate"));
        bool ok = false;
        filter.Week = weekText.toInt(&ok);
        if (!ok || filter.Week < 1 || filter.Week > 53)
            return Fail(QStringLiteral("--week takes a week from 1 to 53"));
        if (!user.isEmpty())
            filter.UserId = user.toUpper();
        if (!orderType.isEmpty())
            filter.OrderTypeDescr = orderType;
        if (!filter.WaterType.isEmpty()
            && !QStringList{QStringLiteral("K"), QStringLiteral("E"), QStringLiteral("F")}
                    .contains(filter.WaterType))
            return Fail(QStringLiteral("--water-type takes K, E or F"));

        const ExchangeContext context = contextOf(session);
        auto list = dm->NewQuery();
        OpenUploadList(*list, kind, context, filter);
        ftp::FtpClient client;
        OrderUpload upload(kind, context, report, client);
        const ExchangeOutcome outcome = upload.Run(*list, QString::number(filter.Week));
        if (IsFailure(outcome))
            return 1;
        // Sent, but the central system gets slots it cannot put a rate to.
        return upload.OrdersWithoutLetters() > 0 ? SentWithoutLetters : 0;
    });
}

int downloadOrders(const QStringList &arguments)
{
    return runExchange(arguments, [](QStringList &args, const Session &session, TextReport &report) {
        if (!args.isEmpty())
            return leftOver(args);
        const ExchangeContext context = contextOf(session);
        ftp::FtpClient client;
        DatabaseOrderWriter writer;
        OrderDownload download(context, report, client, writer);
        ExchangeOutcome outcome;
        try {
            outcome = download.Run();
        } catch (const fbsql::DatabaseError &e) {
            if (!fbsql::ConnectionLost(e))
                throw;
            report.Flush();
            return Fail(QStringLiteral("the connection to the database was lost during the "
                                       "import; nothing of the import was kept (%1)")
                            .arg(fbsql::ErrorLine(e)));
        }
        if (IsFailure(outcome))
            return 1;
        if (download.StoppedImports() > 0) {
            report.Flush();
            Fail(QStringLiteral("the import stopped early for %1 user(s)")
                     .arg(download.StoppedImports()));
            return ImportsStopped;
        }
        return 0;
    });
}

int downloadTimetable(const QStringList &arguments)
{
    return runExchange(arguments, [](QStringList &args, const Session &session, TextReport &report) {
        if (!args.isEmpty())
            return leftOver(args);
        const ExchangeContext context = contextOf(session);
        ftp::FtpClient client;
        return IsFailure(TimetableDownload(context, report, client).Run()) ? 1 : 0;
    });
}

// Registered before main reads the list: this file is compiled into the
// program itself, so its static objects are always constructed.
const bool registered = [] {
    const QString where = QStringLiteral(" [--scheme ID] [--year 2013/2014]");
    ExtraCommands().push_back(
        {QStringLiteral("upload"),
         QStringLiteral("--kind daynight|flowrate --week N [--user ID] [--order-type DESCR] "
                        "[--water-type K|E|F]")
             + where,
         QStringLiteral("upload a week of orders to the central system's FTP server; exit "
                        "status %1 when it sent slots without a rate letter")
             .arg(SentWithoutLetters),
         upload});
    ExtraCommands().push_back(
        {QStringLiteral("download-orders"), where.trimmed(),
         QStringLiteral("replace the year's day and night orders by the central system's; "
                        "exit status %1 when the import stopped for some users (the rest "
                        "is kept)")
             .arg(ImportsStopped),
         downloadOrders});
    ExtraCommands().push_back(
        {QStringLiteral("download-timetable"), where.trimmed(),
         QStringLiteral("replace the year's week time table by the central system's"),
         downloadTimetable});
    return true;
}();

} // namespace
