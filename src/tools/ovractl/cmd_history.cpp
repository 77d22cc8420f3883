// The history of the changes of a scheme's water year as a CSV file, for
// the counter's questions: who changed an order, when, and what.
#include "commands.h"
#include "session.h"

#include "core/csv.h"
#include "db/_dm.h"
#include "db/history.h"

#include <cstdio>

namespace {

// "14/12/2026" as the windows write dates, or "2026-12-14".
std::optional<QDate> dateOf(const QString &text)
{
    for (const QString &format : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = QDate::fromString(text.trimmed(), format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

int historyCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    const QString file = OptionValue(args, QStringLiteral("--csv"));
    const QString week = OptionValue(args, QStringLiteral("--week"));
    const QString user = OptionValue(args, QStringLiteral("--user"));
    const QString since = OptionValue(args, QStringLiteral("--since"));
    const QString scheme = OptionValue(args, QStringLiteral("--scheme"));
    const QString year = OptionValue(args, QStringLiteral("--year"));
    if (!args.isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1'").arg(args.first()));
    if (file.isEmpty())
        return Fail(QStringLiteral("history needs --csv FILE"));
    HistoryFilter filter;
    if (!week.isEmpty()) {
        bool ok = false;
        const int n = week.toInt(&ok);
        if (!ok || n < 1 || n > 53)
            return Fail(QStringLiteral("--week takes a week from 1 to 53"));
        filter.week = n;
    }
    if (!user.isEmpty()) {
        if (user.size() > 10)
            return Fail(QStringLiteral("--user takes a user id of at most 10 characters"));
        filter.userId = user.toUpper();
    }
    if (!since.isEmpty()) {
        filter.since = dateOf(since);
        if (!filter.since)
            return Fail(QStringLiteral("--since takes a date as 14/12/2026 or 2026-12-14"));
    }

    Session session;
    qsizetype rows = 0;
    try {
        if (const QString why = session.openFor(scheme, year); !why.isEmpty())
            return Fail(why);
        filter.scheme = session.at().SchemeId;
        filter.yr = session.at().YearIndex;
        const QList<HistoryEntry> entries =
            ReadHistory(dm->IBDatabase1, dm->IBTransaction1, filter);
        const bool monday = dm->SchemeRec.STARTDAY != 0;
        QList<QStringList> lines;
        lines.reserve(entries.size());
        for (const HistoryEntry &e : entries)
            lines.append(HistoryCsvRow(e, monday));
        rows = lines.size();
        QString failure;
        if (!csv::WriteFile(file, HistoryCsvHeader(), lines, &failure))
            return Fail(failure);
    } catch (const std::exception &e) {
        return Fail(fbsql::ErrorLine(e));
    }
    std::printf("Exported %lld changes to %s\n", qlonglong(rows), qPrintable(file));
    return 0;
}

const bool registered = [] {
    ExtraCommands().push_back(
        {QStringLiteral("history"),
         QStringLiteral("--csv FILE [--user ID] [--week N] [--since DATE] [--scheme ID] "
                        "[--year 2013/2014]"),
         QStringLiteral("write the changes of the water year (newest first, with who, where "
                        "and what) as a CSV file"),
         historyCommand});
    return true;
}();

} // namespace
