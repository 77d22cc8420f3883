#include "printing/listreports.h"

#include "core/formats.h"
#include "printing/_print.h"

#include <functional>

namespace ovra {

namespace {

using CellsFn = std::function<void(TPrn &prn, const fbsql::Query &row)>;
using TotalsFn = std::function<void(TPrn &prn)>;

struct ReportTexts {
    QString Title;
    QString SubTitle;
    QString Footer;
};

QString FieldText(const fbsql::Query &q, const char *field)
{
    return q.field(QLatin1String(field)).asString();
}

QString FieldNumber(const char *format, const fbsql::Query &q, const char *field)
{
    return FormatFloat(QLatin1String(format), q.field(QLatin1String(field)).asDouble());
}

// The one report routine: layout, head, one ruled line per row, the totals
// line in bold, and the end of the document on every path.
void PrintListReport(print::PageCanvas &printer, const ListReportLayout &layout,
                     const ReportTexts &texts, fbsql::Query &list, const QFont &font,
                     const CellsFn &cells, const TotalsFn &totals)
{
    TPrn prn;
    for (int col : layout.LeftAligned)
        prn.LeftAligned.set(size_t(col));
    prn.Title = texts.Title;
    prn.SubTitle = texts.SubTitle;
    prn.Footer = texts.Footer;
    prn.Headings = layout.Headings;
    prn.Headings2 = layout.Headings2;
    prn.Widths = layout.Widths;
    prn.CheckLimits(); // a refused table prints no page at all

    print::DocumentScope document(printer, layout.Orientation);
    prn.Setup(printer, ReportTitleSize, layout.TopLines, layout.BottomLines, layout.LeftLines,
              font);
    prn.PageHeader(printer);
    list.first();
    while (!list.eof()) {
        cells(prn, list);
        prn.PrintLine(printer, false, true);
        list.next();
    }
    if (totals) {
        totals(prn);
        prn.PrintLine(printer, true, true);
    }
    prn.EndPrint(printer);
}

} // namespace

QString ReportTimestamp(const QDateTime &moment)
{
    return FormatDateTime(QLatin1String(kShortDateFormat) + QLatin1Char(' ')
                              + QLatin1String(kLongTimeFormat),
                          moment);
}

const ListReportLayout &WeeksReportLayout()
{
    static const ListReportLayout layout{print::Orientation::Portrait,
                                         QStringLiteral("Week;From date;To date;Note;"),
                                         {},
                                         {0, 6, 12, 12, 80},
                                         {1, 2, 3, 4},
                                         2,
                                         2,
                                         2,
                                         false};
    return layout;
}

const ListReportLayout &SchemesReportLayout()
{
    static const ListReportLayout layout{
        print::Orientation::Landscape,
        QStringLiteral("Id;Scheme name;Tel no;Fax no;E-mail;Start mont;Start day;Open time;"
                       "FTP remote path;"),
        {},
        {0, 8, 35, 25, 25, 45, 12, 12, 12, 45},
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        2,
        3,
        4,
        false};
    return layout;
}

const ListReportLayout &UsersReportLayout()
{
    static const ListReportLayout layout{
        print::Orientation::Landscape,
        QStringLiteral("User id;Name;Area;Quota;Allocation;Quota used;Quota avail;% Used;"
                       "% Avail;Extra vol;Extra used;Extra avail;Flexy vol;Flexy used;"
                       "Flexy avail;"),
        QStringLiteral(";;(ha);(m3/ha);(m3);(m3);(m3);;;(m3);(m3);(m3);(m3);(m3);(m3);"),
        {0, 10, 35, 10, 10, 12, 12, 12, 8, 8, 12, 12, 12, 12, 12, 12},
        {1, 2},
        2,
        3,
        4,
        true};
    return layout;
}

const ListReportLayout &FlowRateOrdersReportLayout()
{
    static const ListReportLayout layout{
        print::Orientation::Portrait,
        QStringLiteral("User id;Week  ;Order type;Water type;Flow rate (m3/h);Hours;"
                       "Volume (m3)  ;Date & Time;"),
        {},
        {0, 12, 8, 12, 12, 18, 8, 14, 20},
        {1, 3, 4, 8},
        2,
        3,
        4,
        true};
    return layout;
}

void PrintWeeksReport(print::PageCanvas &printer, fbsql::Query &list, const QFont &font,
                      const QString &yearText, const QString &schemeName)
{
    const ReportTexts texts{QStringLiteral("WEEK TIME TABLE: ") + yearText, schemeName, {}};
    PrintListReport(printer, WeeksReportLayout(), texts, list, font,
                    [](TPrn &prn, const fbsql::Query &q) {
                        prn.Cells[1] = FieldText(q, "PERIODE");
                        prn.Cells[2] = FieldText(q, "FROMDTE");
                        prn.Cells[3] = FieldText(q, "TODTE");
                        prn.Cells[4] = FieldText(q, "NOTE");
                    },
                    {});
}

void PrintSchemesReport(print::PageCanvas &printer, fbsql::Query &list, const QFont &font,
                        const QDateTime &moment)
{
    const ReportTexts texts{QStringLiteral("Scheme setup"), {}, ReportTimestamp(moment)};
    PrintListReport(printer, SchemesReportLayout(), texts, list, font,
                    [](TPrn &prn, const fbsql::Query &q) {
                        const char *fields[] = {"SCHEME",        "NAME",     "TELNR",
                                                "FAXNR",         "EMAIL",    "STARTMNTHDESCR",
                                                "STARTDAYDESCR", "OPENTIME", "FTPREMOTEPATH"};
                        int i = 1;
                        for (const char *f : fields)
                            prn.Cells[i++] = FieldText(q, f);
                    },
                    {});
}

void PrintUsersReport(print::PageCanvas &printer, fbsql::Query &list, fbsql::Query &totals,
                      const QFont &font, const QDateTime &moment)
{
    const ReportTexts texts{QStringLiteral("Users"), {}, ReportTimestamp(moment)};
    PrintListReport(
        printer, UsersReportLayout(), texts, list, font,
        [](TPrn &prn, const fbsql::Query &q) {
            prn.Cells[1] = FieldText(q, "USERID");
            prn.Cells[2] = FieldText(q, "NAME");
            prn.Cells[3] = FieldNumber("0.000", q, "AREA");
            prn.Cells[4] = FieldText(q, "QUOTA");
            prn.Cells[5] = FieldNumber("0", q, "QUOTAVOL");
            prn.Cells[6] = FieldText(q, "QUOTAUSED");
            prn.Cells[7] = FieldNumber("0", q, "QUOTAAVAIL");
            prn.Cells[8] = FieldNumber("0.0", q, "QPERCENTUSED");
            prn.Cells[9] = FieldNumber("0.0", q, "QPERCENTAVAIL");
            const char *rest[] = {"EXTRAVOL", "EXTRAUSED", "EXTRAAVAIL",
                                  "FLEXYVOL", "FLEXYUSED", "FLEXYAVAIL"};
            int i = 10;
            for (const char *f : rest)
                prn.Cells[i++] = FieldText(q, f);
        },
        [&totals](TPrn &prn) {
            const fbsql::Query &t = totals;
            prn.Cells[1] = QStringLiteral("Totals");
            prn.Cells[2].clear();
            prn.Cells[3] = FieldNumber("0.000", t, "SUM_AREA");
            prn.Cells[4].clear();
            prn.Cells[5] = FieldNumber("0", t, "SUM_QUOTAVOL");
            prn.Cells[6] = FieldText(t, "SUM_QUOTAUSED");
            prn.Cells[7] = FieldNumber("0", t, "SUM_QUOTAAVAIL");
            prn.Cells[8].clear();
            prn.Cells[9].clear();
            const char *rest[] = {"SUM_EXTRAVOL", "SUM_EXTRAUSED", "SUM_EXTRAAVAIL",
                                  "SUM_FLEXYVOL", "SUM_FLEXYUSED", "SUM_FLEXYAVAIL"};
            int i = 10;
            for (const char *f : rest)
                prn.Cells[i++] = FieldText(t, f);
        });
}

void PrintFlowRateOrdersReport(print::PageCanvas &printer, fbsql::Query &list, qint64 totalVolume,
                               const QFont &font, const QDateTime &moment)
{
    const ReportTexts texts{
        QStringLiteral("Water orders (Flow rate & Hours)"), {}, ReportTimestamp(moment)};
    const QString twoSpaces = QStringLiteral("  ");
    PrintListReport(
        printer, FlowRateOrdersReportLayout(), texts, list, font,
        [&](TPrn &prn, const fbsql::Query &q) {
            prn.Cells[1] = FieldText(q, "USERID");
            prn.Cells[2] = FieldText(q, "WEEKNO") + twoSpaces;
            prn.Cells[3] = FieldText(q, "ORDERTYPEDESCR");
            prn.Cells[4] = FieldText(q, "WATERTYPEDESCR");
            prn.Cells[5] = FieldText(q, "Q");
            prn.Cells[6] = FieldText(q, "H");
            prn.Cells[7] = FieldText(q, "VOLUME") + twoSpaces;
            prn.Cells[8] = FieldText(q, "TIMEVAL");
        },
        [&](TPrn &prn) {
            prn.Cells.fill(QString());
            prn.Cells[1] = QStringLiteral("Total");
            prn.Cells[7] = QString::number(totalVolume) + twoSpaces;
        });
}

} // namespace ovra
