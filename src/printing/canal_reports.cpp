/*
 * Prints a week's canal loads as one table, and the gate changes of each canal as its own run of
 * pages, both through TPrn. Each report fills in titles, headings and widths, calls CheckLimits
 * before it opens the document, then runs Setup, PageHeader, the lines and EndPrint. The column
 * count comes from the semicolons in Headings, so headings, widths and row cells have to keep the
 * same order.
 */
#include "printing/canal_reports.h"

#include "core/formats.h"
#include "printing/_print.h"
#include "printing/listreports.h"

namespace ovra {

namespace {

// The second date is seven days after the first, so 3 June is followed by 10 June. Without a valid
// first date only the week number is shown.
QString weekLine(const WeekByCanal &week)
{
    QString line = QStringLiteral("Week %1").arg(week.Week);
    if (week.FirstDate.isValid())
        line += QStringLiteral(": ") + FormatShortDate(week.FirstDate) + QStringLiteral(" to ")
                + FormatShortDate(week.FirstDate.addDays(7));
    return line;
}

QString canalWords(const CanalLoad &load)
{
    if (load.Sums.CANAL.isEmpty())
        return load.Sums.NAME;
    QString words = QStringLiteral("Canal ") + load.Sums.CANAL;
    if (!load.Sums.NAME.isEmpty())
        words += QStringLiteral(" ") + load.Sums.NAME;
    // arg applies to this literal alone, so a "%1" inside CANAL or NAME is left as it is.
    return words + QStringLiteral(", capacity %1 m3/h").arg(load.Sums.CAPACITY);
}

void printCells(TPrn &prn, print::PageCanvas &printer, const QStringList &cells, bool bold)
{
    for (int i = 0; i < cells.size(); ++i)
        prn.Cells[size_t(i + 1)] = cells[i];
    prn.PrintLine(printer, bold, true);
}

} // namespace

void PrintCanalWeekReport(print::PageCanvas &printer, const WeekByCanal &week,
                          bool weekStartsMonday, const QString &schemeName,
                          const QString &yearDescr, const QFont &font, const QDateTime &moment)
{
    TPrn prn;
    prn.LeftAligned.set(1);
    prn.LeftAligned.set(2);
    prn.Title = QStringLiteral("Week by canal");
    prn.SubTitle = schemeName + QStringLiteral(": ") + yearDescr;
    prn.SubTitle2 = weekLine(week);
    // Under the grid of every page: which slots ask more than their canal carries.
    prn.Footer = CanalWeekOverLine(week, weekStartsMonday) + QStringLiteral("   ")
                 + ReportTimestamp(moment);
    const QStringList titles = CanalWeekTitles(week, weekStartsMonday);
    QString headings;
    QString headings2;
    for (const QString &t : titles) {
        // A half-day's title and its date on two lines.
        headings += t.section(u' ', 0, 1) + u';';
        // A title such as "Mon am 3 June" would put "Mon am" in the first row and "3 June" in the
        // second. A title of two words adds a bare ";", which keeps the two rows in step.
        headings2 += t.section(u' ', 2) + u';';
    }
    prn.Headings = headings;
    prn.Headings2 = headings2;
    prn.Widths = {0, 8, 14};
    // With the two columns before and the one after, there are widths for SlotCount + 3 columns;
    // CheckLimits refuses the table if there are more titles than that.
    for (int k = 0; k < SlotCount; ++k)
        prn.Widths.push_back(6);
    prn.Widths.push_back(8);
    prn.CheckLimits();

    print::DocumentScope document(printer, print::Orientation::Landscape);
    prn.Setup(printer, ReportTitleSize, 2, 3, 4, font);
    prn.PageHeader(printer);
    for (const QStringList &row : CanalWeekRows(week))
        printCells(prn, printer, row, false);
    prn.EndPrint(printer);
}

void PrintGateScheduleReport(print::PageCanvas &printer, const WeekByCanal &week,
                             bool weekStartsMonday, const QString &schemeName,
                             const QString &yearDescr, const QFont &font, const QDateTime &moment)
{
    TPrn prn;
    for (int col : {1, 2, 3, 4, 5, 6})
        prn.LeftAligned.set(size_t(col));
    prn.Title = QStringLiteral("Gate changes");
    prn.SubTitle = schemeName + QStringLiteral(": ") + yearDescr;
    prn.Footer = ReportTimestamp(moment);
    prn.Headings = QStringLiteral("Date;Time;Half-day;Turnout;User;Name;From;To;Canal;");
    prn.Headings2 = QStringLiteral(";;;;;;(m3/h);(m3/h);(m3/h);");
    prn.Widths = {0, 10, 6, 8, 10, 10, 26, 8, 8, 8};
    prn.CheckLimits();

    print::DocumentScope document(printer, print::Orientation::Portrait);
    bool first = true;
    for (const CanalLoad &load : week.Loads) {
        // Set before either branch because PageHeader prints it, also on page breaks within the
        // canal.
        prn.SubTitle2 = canalWords(load) + QStringLiteral(" - ") + weekLine(week);
        if (first) {
            // Setup uses up the headings, so it runs once; NewPageSet keeps its columns and font
            // for the later canals.
            prn.Setup(printer, ReportTitleSize, 2, 3, 4, font);
            prn.PageHeader(printer);
            first = false;
        } else {
            prn.NewPageSet(printer);
        }
        const QList<GateChange> changes = GateSchedule(load.Sums.CANAL, load.Turnouts,
                                                       week.FirstDate);
        if (changes.isEmpty())
            printCells(prn, printer, {QStringLiteral("No gate changes this week")}, false);
        for (const GateChange &c : changes) {
            // mid(1) drops the row's first cell, which makes cells[0] the Date column. A valid Due
            // replaces the text there with its short date.
            QStringList cells = GateScheduleRow(c, weekStartsMonday).mid(1);
            if (c.Due.isValid())
                cells[0] = FormatShortDate(c.Due.date());
            printCells(prn, printer, cells, false);
        }
    }
    if (first) { // a scheme without canals: one page that says so
        // Neither Setup nor PageHeader has run on this path, and EndPrint needs the positions and
        // GridTop they set.
        prn.SubTitle2 = weekLine(week);
        prn.Setup(printer, ReportTitleSize, 2, 3, 4, font);
        prn.PageHeader(printer);
        printCells(prn, printer, {QStringLiteral("No canals")}, false);
    }
    prn.EndPrint(printer);
}

} // namespace ovra
