// The week's demand per half-day, headless: for the water bailiff's release
// plan, as a table on standard output, a CSV file or a printed PDF.
#include "commands.h"
#include "session.h"

#include "core/csv.h"
#include "db/_dm.h"
#include "db/week_demand.h"
#include "platform/print/PainterCanvas.h"
#include "printing/order_form_data.h"
#include "printing/pdf_file.h"
#include "printing/week_demand_report.h"

#include <QPrinter>
#include <QTextStream>

#include <cstdio>

namespace {

// The table with its columns padded: titles, sixteen half-days, the week.
void printTable(const WeekDemand &demand, bool weekStartsMonday, const SchemeYear &at)
{
    QList<QStringList> lines{WeekDemandColumnTitles()};
    lines << WeekDemandRows(demand, weekStartsMonday, DemandText::Plain);
    lines << WeekDemandTotalRow(demand, DemandText::Plain);
    std::vector<qsizetype> widths(size_t(lines.first().size()), 0);
    for (const QStringList &line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[size_t(i)] = qMax(widths[size_t(i)], line[i].size());
    }
    QTextStream out(stdout);
    out << "Week demand: " << at.SchemeName << ": " << at.YearDescr << ", week "
        << demand.Week << "\n";
    for (const QStringList &line : lines) {
        QStringList cells;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Half-day and date to the left, the figures to the right.
            const int width = int(widths[size_t(i)]);
            cells << (i < 2 ? line[i].leftJustified(width) : line[i].rightJustified(width));
        }
        out << cells.join(QStringLiteral("  ")).trimmed() << "\n";
    }
}

int demandCommand(const QStringList &arguments)
{
    QStringList args = arguments;
    const QString csvFile = OptionValue(args, QStringLiteral("--csv"));
    const QString pdf = OptionValue(args, QStringLiteral("--pdf"));
    const QString scheme = OptionValue(args, QStringLiteral("--scheme"));
    const QString year = OptionValue(args, QStringLiteral("--year"));
    if (args.size() != 1)
        return Fail(args.isEmpty() ? QStringLiteral("demand takes a WEEK from 1 to 53")
                                   : QStringLiteral("unexpected argument '%1'").arg(args[1]));
    bool ok = false;
    const int week = args.first().toInt(&ok);
    if (!ok || week < 1 || week > 53)
        return Fail(QStringLiteral("'%1' is not a week from 1 to 53").arg(args.first()));
    if (!csvFile.isEmpty() && !pdf.isEmpty())
        return Fail(QStringLiteral("demand writes --csv or --pdf, not both"));

    Session session;
    try {
        if (const QString why = session.openFor(scheme, year); !why.isEmpty())
            return Fail(why);
        const bool monday = dm->SchemeRec.STARTDAY != 0;
        const WeekDemand demand = ReadWeekDemand(*dm, session.at().SchemeId, session.at().YearIndex, week);
        if (!csvFile.isEmpty()) {
            QString why;
            if (!csv::WriteFile(csvFile, WeekDemandColumnTitles(),
                                WeekDemandRows(demand, monday, DemandText::Plain), &why))
                return Fail(why);
            std::printf("Wrote the demand of week %d to %s\n", week, qPrintable(csvFile));
        } else if (!pdf.isEmpty()) {
            PrintPdfFile(pdf, [&](QPrinter &printer) {
                print::PrinterCanvas canvas(printer);
                PrintWeekDemandReport(canvas, demand, monday, session.at().SchemeName,
                                      session.at().YearDescr,
                                      ReportBaseFont());
            });
            std::printf("Printed the demand of week %d to %s\n", week, qPrintable(pdf));
        } else {
            printTable(demand, monday, session.at());
        }
    } catch (const std::exception &e) {
        return Fail(fbsql::ErrorLine(e));
    }
    return 0;
}

// Registered before main reads the list: this file is compiled into the
// program itself, so its static objects are always constructed.
const bool registered = [] {
    ExtraCommands().push_back(
        {QStringLiteral("demand"),
         QStringLiteral("WEEK [--csv FILE|--pdf FILE] [--scheme ID] [--year 2013/2014]"),
         QStringLiteral("the flow rates and volumes that a week's day and night orders ask "
                        "for, per half-day"),
         demandCommand});
    return true;
}();

} // namespace
