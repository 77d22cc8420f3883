// The lists as CSV files, for offices that take them into a spreadsheet:
// the rows and columns the windows show, on the scheme and water year given
// (else the database's defaults).
#include "commands.h"
#include "session.h"

#include "db/_dm.h"
#include "db/list_export.h"
#include "db/list_queries.h"

#include <cstdio>

namespace {

struct Kind {
    const char *name;
    ExportKind kind;
    bool ordersFilter;   // takes --week and --user
};

const Kind Kinds[] = {
    {"schemes", ExportKind::Schemes, false}, {"users", ExportKind::Users, false},
    {"weeks", ExportKind::Weeks, false},     {"orders", ExportKind::Orders, true},
    {"flowrate", ExportKind::FlowRate, true},
};

// The list a window of that kind shows first, with the filters given.
void OpenKind(fbsql::Query &list, ExportKind kind, const SchemeYear &at,
              const OrderListFilter &filter)
{
    switch (kind) {
    case ExportKind::Schemes:
        OpenSchemeList(list, QStringLiteral("SCHEME"));
        break;
    case ExportKind::Users:
        OpenUserList(list, at.SchemeName, at.YearDescr, QStringLiteral("USERID"));
        break;
    case ExportKind::Weeks:
        OpenWeekList(list, at.SchemeId, at.YearIndex);
        break;
    case ExportKind::Orders:
        OpenOrderList(list, OrderList::DayNight, at.SchemeId, at.YearDescr, filter);
        break;
    case ExportKind::FlowRate:
        OpenOrderList(list, OrderList::FlowRate, at.SchemeId, at.YearDescr, filter);
        break;
    }
}

int exportCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    const QString file = OptionValue(args, QStringLiteral("--csv"));
    const QString week = OptionValue(args, QStringLiteral("--week"));
    const QString user = OptionValue(args, QStringLiteral("--user"));
    const QString scheme = OptionValue(args, QStringLiteral("--scheme"));
    const QString year = OptionValue(args, QStringLiteral("--year"));
    const Kind *kind = nullptr;
    for (const Kind &k : Kinds) {
        if (!args.isEmpty() && args.first() == QLatin1String(k.name))
            kind = &k;
    }
    if (!kind)
        return Fail(QStringLiteral("export takes schemes, users, weeks, orders or flowrate"));
    args.removeFirst();
    if (!args.isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1'").arg(args.first()));
    if (file.isEmpty())
        return Fail(QStringLiteral("export needs --csv FILE"));
    OrderListFilter filter;
    if ((!week.isEmpty() || !user.isEmpty()) && !kind->ordersFilter)
        return Fail(QStringLiteral("--week and --user go with orders and flowrate"));
    if (!week.isEmpty()) {
        bool ok = false;
        const int n = week.toInt(&ok);
        if (!ok || n < 1 || n > 53)
            return Fail(QStringLiteral("--week takes a week from 1 to 53"));
        filter.Week = QString::number(n);
    }
    if (!user.isEmpty())
        filter.UserId = user.toUpper();

    Session session;
    int rows = 0;
    try {
        if (const QString why = session.openFor(scheme, year); !why.isEmpty())
            return Fail(why);
        auto list = dm->NewQuery();
        OpenKind(*list, kind->kind, session.at(), filter);
        rows = list->rowCount();
        QString failure;
        if (!ExportList(*list, ExportColumns(kind->kind, dm->SchemeRec.STARTDAY != 0), file,
                        &failure))
            return Fail(failure);
    } catch (const std::exception &e) {
        return Fail(fbsql::ErrorLine(e));
    }
    std::printf("Exported %d %s to %s\n", rows, kind->name, qPrintable(file));
    return 0;
}

// Registered before main reads the list, as the other commands are.
const bool registered = [] {
    ExtraCommands().push_back(
        {QStringLiteral("export"),
         QStringLiteral("schemes|users|weeks|orders|flowrate --csv FILE [--week N] [--user ID] "
                        "[--scheme ID] [--year 2013/2014]"),
         QStringLiteral("write a list as a CSV file (UTF-8, as the window's Export writes it)"),
         exportCommand});
    return true;
}();

} // namespace
