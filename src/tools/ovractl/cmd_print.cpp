// Printed lists and application forms as PDF files, for offices that keep
// them: the reports and forms of the windows, over the lists the windows
// read, on the default scheme and water year of the database.
#include "commands.h"
#include "session.h"

#include "core/install_settings.h"
#include "db/_dm.h"
#include "db/list_queries.h"
#include "platform/print/PainterCanvas.h"
#include "printing/listreports.h"
#include "printing/order_form_data.h"
#include "printing/pdf_file.h"
#include "printing/statements.h"

#include <QPrinter>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace {

// "NAME" or "NAME,PIXELS" on top of the base font of the windows.
std::optional<QFont> chosenFont(const QString &text)
{
    QFont font = ReportBaseFont();
    if (text.isEmpty())
        return font;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > 2 || parts.first().trimmed().isEmpty())
        return std::nullopt;
    font.setFamily(parts.first().trimmed());
    if (parts.size() == 2) {
        bool ok = false;
        const int pixels = parts[1].trimmed().toInt(&ok);
        if (!ok || pixels < 4 || pixels > 200)
            return std::nullopt;
        font.setPixelSize(pixels);
    }
    return font;
}

// The order filters that forms and flow rate orders take. Returns an error or nothing.
QString orderFilter(QStringList &args, bool weekRequired, OrderListFilter &filter)
{
    const QString week = OptionValue(args, QStringLiteral("--week"));
    const QString user = OptionValue(args, QStringLiteral("--user"));
    if (!week.isEmpty() || weekRequired) {
        bool ok = false;
        const int n = week.toInt(&ok);
        if (!ok || n < 1 || n > 53)
            return QStringLiteral("--week takes a week from 1 to 53");
        filter.Week = QString::number(n);
    }
    if (!user.isEmpty())
        filter.UserId = user.toUpper();
    return QString();
}

const QStringList Kinds{QStringLiteral("weeks"), QStringLiteral("schemes"),
                        QStringLiteral("users"), QStringLiteral("flowrate"),
                        QStringLiteral("forms"), QStringLiteral("statements")};

// A user id longer than the users' column is no user; it is refused as such.
constexpr int UserIdWidth = 10;

// The statements of the session's scheme and water year: every user's, or
// one user's. Read before the file is begun, so that an unknown user writes
// nothing.
int printStatements(QStringList &args, const QString &pdf, const QString &scheme,
                    const QString &year)
{
    const bool oneUser = args.contains(QStringLiteral("--user"))
                         || args.filter(QRegularExpression(QStringLiteral("^--user="))).size() > 0;
    const QString user = OptionValue(args, QStringLiteral("--user")).trimmed().toUpper();
    if (oneUser && user.isEmpty())
        return Fail(QStringLiteral("--user takes a user id"));
    if (user.size() > UserIdWidth)
        return Fail(QStringLiteral("--user '%1' is longer than a user id (%2 characters)")
                        .arg(user)
                        .arg(UserIdWidth));
    if (!args.isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1'").arg(args.first()));
    if (pdf.isEmpty())
        return Fail(QStringLiteral("print needs --pdf FILE"));

    Session session;
    int pages = 0;
    try {
        if (const QString why = session.openFor(scheme, year); !why.isEmpty())
            return Fail(why);
        const SchemeYear &at = session.at();
        const Statements statements =
            ReadStatements(*dm, at.SchemeId, at.YearIndex,
                           oneUser ? std::optional<QString>(user) : std::nullopt);
        pages = int(statements.Users.size());
        if (pages == 0) {
            return Fail(oneUser ? QStringLiteral("no user '%1' in %2, water year %3")
                                      .arg(user, at.SchemeName, at.YearDescr)
                                : QStringLiteral("no users in %1, water year %2")
                                      .arg(at.SchemeName, at.YearDescr));
        }
        PrintPdfFile(pdf, [&](QPrinter &printer) {
            PrintOrderPages(printer, pages, StatementPages(statements));
        });
    } catch (const std::exception &e) {
        return Fail(fbsql::ErrorLine(e));
    }
    std::printf("Printed %d statement%s to %s\n", pages, pages == 1 ? "" : "s", qPrintable(pdf));
    return 0;
}

int printCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    const QString pdf = OptionValue(args, QStringLiteral("--pdf"));
    const QString scheme = OptionValue(args, QStringLiteral("--scheme"));
    const QString year = OptionValue(args, QStringLiteral("--year"));
    const std::optional<QFont> font = chosenFont(OptionValue(args, QStringLiteral("--font")));
    if (args.isEmpty() || !Kinds.contains(args.first()))
        return Fail(QStringLiteral("print takes weeks, schemes, users, flowrate, forms or statements"));
    const QString kind = args.takeFirst();
    if (kind == QLatin1String("statements"))
        return printStatements(args, pdf, scheme, year);
    OrderListFilter filter;
    if (kind == QLatin1String("forms") || kind == QLatin1String("flowrate")) {
        const QString error = orderFilter(args, kind == QLatin1String("forms"), filter);
        if (!error.isEmpty())
            return Fail(error);
    }
    if (!args.isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1'").arg(args.first()));
    if (pdf.isEmpty())
        return Fail(QStringLiteral("print needs --pdf FILE"));
    if (!font)
        return Fail(QStringLiteral("--font takes NAME or NAME,PIXELS"));

    Session session;
    try {
        if (const QString why = session.openFor(scheme, year); !why.isEmpty())
            return Fail(why);
        auto list = dm->NewQuery();
        const QFont &f = *font;
        const SchemeYear &at = session.at();
        PrintPdfFile(pdf, [&](QPrinter &printer) {
            if (kind == QLatin1String("forms")) {
                OpenOrderList(*list, OrderList::DayNight, at.SchemeId, at.YearDescr, filter);
                const QList<OrderFormRow> rows = OrderFormRowsOf(*list, at);
                PrintOrderPages(printer, OrderFormPageCount(rows),
                                OrderFormPages(OrderFormHeaderOf(*list, at), rows));
                return;
            }
            print::PrinterCanvas canvas(printer);
            if (kind == QLatin1String("weeks")) {
                OpenWeekList(*list, at.SchemeId, at.YearIndex);
                PrintWeeksReport(canvas, *list, f, at.YearDescr, at.SchemeName);
            } else if (kind == QLatin1String("schemes")) {
                OpenSchemeList(*list, QStringLiteral("SCHEME"));
                PrintSchemesReport(canvas, *list, f);
            } else if (kind == QLatin1String("users")) {
                OpenUserList(*list, at.SchemeName, at.YearDescr, QStringLiteral("USERID"));
                PrintUsersList(canvas, *list, f, at);
            } else {
                OpenOrderList(*list, OrderList::FlowRate, at.SchemeId, at.YearDescr, filter);
                auto total = dm->NewQuery();
                const qint64 volume = FlowRateOrderTotal(*total, at.SchemeId, at.YearDescr, filter);
                PrintFlowRateOrdersReport(canvas, *list, volume, f);
            }
        });
    } catch (const std::exception &e) {
        return Fail(fbsql::ErrorLine(e));
    }
    std::printf("Printed %s to %s\n", qPrintable(kind), qPrintable(pdf));
    return 0;
}

// Registered before main reads the list: this file is compiled into the
// program itself, so its static objects are always constructed.
const bool registered = [] {
    ExtraCommands().push_back(
        {QStringLiteral("print"),
         QStringLiteral("weeks|schemes|users|flowrate|forms|statements --pdf FILE [--week N] [--user ID] "
                        "[--scheme ID] [--year 2013/2014] [--font NAME[,PIXELS]]"),
         QStringLiteral("print a list, the application forms of a week or the users' "
                        "statements to a PDF file"),
         printCommand});
    return true;
}();

} // namespace
