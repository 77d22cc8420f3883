#pragma once
// The ruled list reports of the week time table, schemes, users and flow rate
// orders windows. Each prints the rows of the window's open list query, in its
// order and filter, through TPrn on the chosen printer in the chosen font. The
// query is left on its last row; nothing is written.
//
// On every path out the document is ended and the printer is portrait again;
// errors (printer, database, a refused layout) reach the caller's guard.

#include "platform/fbsql/fbsql.h"
#include "platform/print/Canvas.h"

#include <QDateTime>
#include <QFont>
#include <QString>

#include <vector>

class TPrn;

namespace ovra {

// The constants of one report.
struct ListReportLayout {
    print::Orientation Orientation = print::Orientation::Portrait;
    QString Headings;
    QString Headings2;
    std::vector<int> Widths;      // element 0 unused
    std::vector<int> LeftAligned; // column numbers
    int TopLines = 2;
    int BottomLines = 3;
    int LeftLines = 4;
    bool Totals = false;
};

const ListReportLayout &WeeksReportLayout();
const ListReportLayout &SchemesReportLayout();
const ListReportLayout &UsersReportLayout();
const ListReportLayout &FlowRateOrdersReportLayout();

// Base size of the titles, in points.
constexpr int ReportTitleSize = 10;

// Footer text: the moment of printing in the program's date and time formats.
QString ReportTimestamp(const QDateTime &moment);

// Week time table: title "WEEK TIME TABLE: " + the window's year text, the
// scheme name under it, no footer text.
void PrintWeeksReport(print::PageCanvas &printer, fbsql::Query &list, const QFont &font,
                      const QString &yearText, const QString &schemeName);

void PrintSchemesReport(print::PageCanvas &printer, fbsql::Query &list, const QFont &font,
                        const QDateTime &moment = QDateTime::currentDateTime());

// The canals of the scheme named under the title.
void PrintCanalsReport(print::PageCanvas &printer, fbsql::Query &list, const QFont &font,
                       const QString &schemeName,
                       const QDateTime &moment = QDateTime::currentDateTime());

// totals: the users window's totals query, standing on its one row.
void PrintUsersReport(print::PageCanvas &printer, fbsql::Query &list, fbsql::Query &totals,
                      const QFont &font, const QDateTime &moment = QDateTime::currentDateTime());

// totalVolume: the flow rate orders window's total of the listed volumes.
void PrintFlowRateOrdersReport(print::PageCanvas &printer, fbsql::Query &list, qint64 totalVolume,
                               const QFont &font,
                               const QDateTime &moment = QDateTime::currentDateTime());

} // namespace ovra
