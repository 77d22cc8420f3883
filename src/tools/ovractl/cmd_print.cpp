// Printed lists and application forms as PDF files, for offices that keep
// them: the reports and forms of the windows, over the lists the windows
// read, on the default scheme and water year of the database.
#include "commands.h"
#include "session.h"

#include "core/State.h"
#include "core/install_settings.h"
#include "db/_dm.h"
#include "db/list_queries.h"
#include "platform/print/PainterCanvas.h"
#include "printing/listreports.h"
#include "printing/order_form_data.h"
#include "printing/pdf_file.h"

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
                        QStringLiteral("forms")};

int printCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    const QString pdf = OptionValue(args, QStringLiteral("--pdf"));
    const QString scheme = OptionValue(args, QStringLiteral("--scheme"));
    const QString year = OptionValue(args, QStringLiteral("--year"));
    const std::optional<QFont> font = chosenFont(OptionValue(args, QStringLiteral("--font")));
    if (args.isEmpty() || !Kinds.contains(args.first()))
        return Fail(QStringLiteral("print takes weeks, schemes, users, flowrate or forms"));
    const QString kind = args.takeFirst();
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
        PrintPdfFile(pdf, [&](QPrinter &printer) {
            if (kind == QLatin1String("forms")) {
                OpenOrderList(*list, OrderList::DayNight, State.SchemeId, State.YearDescr, filter);
                const QList<OrderFormRow> rows = OrderFormRowsOf(*list);
                PrintOrderPages(printer, OrderFormPageCount(rows),
                                OrderFormPages(OrderFormHeaderOf(*list), rows));
                return;
            }
            print::PrinterCanvas canvas(printer);
            if (kind == QLatin1String("weeks")) {
                OpenWeekList(*list, State.SchemeId, State.YearIndex);
                PrintWeeksReport(canvas, *list, f, State.YearDescr, State.SchemeName);
            } else if (kind == QLatin1String("schemes")) {
                OpenSchemeList(*list, QStringLiteral("SCHEME"));
                PrintSchemesReport(canvas, *list, f);
            } else if (kind == QLatin1String("users")) {
                OpenUserList(*list, State.SchemeName, State.YearDescr, QStringLiteral("USERID"));
                PrintUsersList(canvas, *list, f);
            } else {
                OpenOrderList(*list, OrderList::FlowRate, State.SchemeId, State.YearDescr, filter);
                auto total = dm->NewQuery();
                const qint64 volume =
                    FlowRateOrderTotal(*total, State.SchemeId, State.YearDescr, filter);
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
         QStringLiteral("weeks|schemes|users|flowrate|forms --pdf FILE [--week N] [--user ID] "
                        "[--scheme ID] [--year 2013/2014] [--font NAME[,PIXELS]]"),
         QStringLiteral("print a list or the application forms of a week to a PDF file"),
         printCommand});
    return true;
}();

} // namespace
