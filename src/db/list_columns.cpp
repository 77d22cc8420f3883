/*
 * Describes the columns of each list as data: field, title, format, shade, width, total and, where
 * the column is also printed, a report part. ColumnsOf picks the list, and small builder functions
 * wrap one another to fill in a column, each adding one aspect to a copy and returning it.
 * PrintedColumns then takes the columns that have a report part and puts them in the order of the
 * report, while ColumnIndex finds a column by its field.
 */
#include "db/list_columns.h"

#include "order_rules/DayNightOrder.h"

#include <algorithm>

namespace ovra {

namespace {

using Shade = ColumnShade;

// Shared by the volume columns and by the totals, so that both are written the same way.
QString volume()
{
    return QStringLiteral("### ### ### ##0");
}

// The start of every column. It has no total and no report part until totalled or printed adds
// one.
ListColumn column(const char *field, const char *title, const QString &format, Shade shade,
                  int width)
{
    ListColumn c;
    c.field = QLatin1String(field);
    c.title = QLatin1String(title);
    c.format = format;
    c.shade = shade;
    c.width = width;
    return c;
}

// Having a report part is what makes a column printed, so a column that never passes through here
// stays on the screen only. The place is set to 0, which leaves the report in the order of the
// list unless a caller changes it. The braces fill ReportColumn by position and must follow its
// fields.
ListColumn printed(ListColumn c, const char *title, const char *title2, int width,
                   const QString &format = QString(), bool left = false)
{
    c.report =
        ReportColumn{QLatin1String(title), QLatin1String(title2), width, format, left, 0, {}};
    return c;
}

// The total is named by a field of its own, with its own format. Unless one is given that is the
// volume format, even where the column differs: QUOTAUSED has "0" for its rows and grouped digits
// for its total.
ListColumn totalled(ListColumn c, const char *total, const QString &format = volume())
{
    c.total = QLatin1String(total);
    c.totalFormat = format;
    return c;
}

// Leaves the width at 0 and gives a sample text in its place, for columns whose width depends on
// the font.
ListColumn fitting(const char *field, const char *title, const QString &fits,
                   Shade shade = Shade::None)
{
    ListColumn c = column(field, title, QString(), shade, 0);
    c.fits = fits;
    return c;
}

ListColumns schemes()
{
    // Title and width are given twice because the screen and the report have their own. All the
    // columns of this list are white and printed to the left.
    const auto c = [](const char *field, const char *title, int width, const char *printedTitle,
                      int printedWidth) {
        return printed(column(field, title, QString(), Shade::White, width), printedTitle, "",
                       printedWidth, QString(), true);
    };
    return {c("SCHEME", "Id", 45, "Id", 8),
            c("NAME", "Scheme name", 200, "Scheme name", 35),
            c("TELNR", "Tel no", 100, "Tel no", 25),
            c("FAXNR", "Fax no", 100, "Fax no", 25),
            c("EMAIL", "E-mail", 180, "E-mail", 45),
            c("STARTMNTHDESCR", "Start month", 85, "Start mont", 12),
            c("STARTDAYDESCR", "Start day", 70, "Start day", 12),
            c("OPENTIME", "Open time", 70, "Open time", 12),
            c("FTPREMOTEPATH", "FTP Remote path", 120, "FTP remote path", 45)};
}

// The wrappers nest from the inside out: c makes the column, totalled adds its sum, and p or
// printed adds the report part. The format given to p is for paper only, so AREA has grouped
// digits on the screen and plain "0.000" in the report.
ListColumns users()
{
    const QString area = QStringLiteral("### ### ### ##0.000");
    const QString tenth = QStringLiteral("### ### ### ##0.0");
    const QString m3 = QStringLiteral("(m3)");
    const auto c = [](const char *field, const char *title, const QString &format, Shade shade,
                      int width) { return column(field, title, format, shade, width); };
    const auto p = [](ListColumn col, const char *title, const char *title2, int width,
                      const char *format = "") {
        return printed(std::move(col), title, title2, width, QLatin1String(format));
    };
    // INDQUOTAVOL is the one column here without a report part. Texts are printed to the left
    // through printed, while p leaves numbers to the right.
    return {
        printed(c("USERID", "User id", {}, Shade::White, 60), "User id", "", 10, {}, true),
        printed(c("NAME", "Name", {}, Shade::White, 170), "Name", "", 28, {}, true),
        p(totalled(c("AREA", "Area(ha)", area, Shade::Button, 70), "SUM_AREA", area), "Area",
          "(ha)", 10, "0.000"),
        p(c("QUOTA", "Quota(m3/ha)", {}, Shade::Button, 80), "Quota", "(m3/ha)", 10),
        totalled(c("INDQUOTAVOL", "Industrial (m3)", volume(), Shade::Button, 85),
                 "SUM_INDQUOTAVOL"),
        p(totalled(c("QUOTAVOL", "Allocation (m3)", volume(), Shade::Button, 90), "SUM_QUOTAVOL"),
          "Allocation", "(m3)", 12, "0"),
        p(totalled(c("QUOTAUSED", "Quota used (m3)", QStringLiteral("0"), Shade::Button, 95),
                   "SUM_QUOTAUSED"),
          "Quota used", "(m3)", 12),
        p(totalled(c("QUOTAAVAIL", "Quota avail (m3)", volume(), Shade::Button, 95),
                   "SUM_QUOTAAVAIL"),
          "Quota avail", "(m3)", 12, "0"),
        p(c("QPERCENTUSED", "% Used", tenth, Shade::Button, 55), "% Used", "", 8, "0.0"),
        p(c("QPERCENTAVAIL", "Quota avail (%)", tenth, Shade::Button, 90), "% Avail", "", 8, "0.0"),
        p(totalled(c("EXTRAVOL", "Extra vol (m3)", {}, Shade::Extra, 85), "SUM_EXTRAVOL"),
          "Extra vol", "(m3)", 12),
        p(totalled(c("EXTRAUSED", "Extra used (m3)", {}, Shade::Extra, 90), "SUM_EXTRAUSED"),
          "Extra used", "(m3)", 12),
        p(totalled(c("EXTRAAVAIL", "Extra avail (m3)", tenth, Shade::Extra, 95), "SUM_EXTRAAVAIL"),
          "Extra avail", "(m3)", 12),
        p(totalled(c("FLEXYVOL", "Flexy vol (m3)", {}, Shade::Flexy, 85), "SUM_FLEXYVOL"),
          "Flexy vol", "(m3)", 12),
        p(totalled(c("FLEXYUSED", "Flexy used (m3)", {}, Shade::Flexy, 90), "SUM_FLEXYUSED"),
          "Flexy used", "(m3)", 12),
        p(totalled(c("FLEXYAVAIL", "Flexy avail (m3)", volume(), Shade::Flexy, 95),
                   "SUM_FLEXYAVAIL"),
          "Flexy avail", "(m3)", 12),
        // Where the water goes: the canal, the gate and the bailiff's round.
        printed(c("CANAL", "Canal", {}, Shade::White, 60), "Canal", "", 6, {}, true),
        printed(c("TURNOUT", "Turnout", {}, Shade::White, 60), "Turnout", "", 7, {}, true),
        p(c("ROUTEPOS", "Route", {}, Shade::White, 45), "Route", "", 5),
    };
}

ListColumns canals()
{
    // The same title serves the screen and the report, and the two widths differ. CAPACITY is the
    // only column not set to the left, being a number.
    const auto c = [](const char *field, const char *title, int width, int printedWidth,
                      bool left) {
        return printed(column(field, title, QString(), Shade::White, width), title, "",
                       printedWidth, QString(), left);
    };
    return {c("CANAL", "Canal", 70, 10, true), c("NAME", "Name", 200, 35, true),
            c("CAPACITY", "Capacity (m3/h)", 100, 12, false), c("NOTE", "Note", 300, 50, true)};
}

ListColumns weeks()
{
    const QString date = QStringLiteral("dd/mm/yyyy");
    const auto p = [](ListColumn c, int width) {
        // The title is copied first because the column is moved into the same call that needs its
        // title as a plain C string. The copy also keeps that string alive until the call is over.
        const QByteArray title = c.title.toLatin1();
        return printed(std::move(c), title.constData(), "", width, QString(), true);
    };
    // The first four columns are printed; the post date, month and year are for the screen only.
    return {p(column("PERIODE", "Week", {}, Shade::Button, 50), 6),
            p(column("FROMDTE", "From date", date, Shade::White, 90), 12),
            p(column("TODTE", "To date", date, Shade::White, 90), 12),
            p(column("NOTE", "Note", {}, Shade::White, 200), 80),
            column("POSTDTE", "Post date", date, Shade::Button, 90),
            column("MNTHDESCR", "Month", {}, Shade::Button, 60),
            column("YR", "Year", {}, Shade::Button, 55)};
}

// Five columns come first, then a pair for each half day, then volume, hours and note. Slot k
// therefore has its flow rate at index 5 + 2k and its hours at 6 + 2k, which makes 11 and 12 for
// slot 3. No column has a report part, so PrintedColumns gives an empty list for these.
ListColumns orders(bool weekStartsMonday)
{
    ListColumns columns{fitting("WEEKNO", "Week", QStringLiteral("Week")),
                        fitting("USERID", "User id", QStringLiteral("WWWWWWW")),
                        fitting("ORDERTYPEDESCR", "Type", QStringLiteral("Additional")),
                        fitting("WATERTYPEDESCR", "Water", QStringLiteral("Quota")),
                        fitting("OPENTIME", "Open", QStringLiteral("00:00"))};
    // Slots are 40 pixels wide, their hours 20; the header fits the titles in.
    const QStringList titles = HalfDayTitles(weekStartsMonday);
    for (int k = 0; k < SlotCount; ++k) {
        // The field names come from the same table that history.cpp uses to name the slots, so
        // they are set after the column is made with empty ones.
        const SlotColumns &s = SlotColumnNames[size_t(k)];
        ListColumn q = column("", "", QString(), Shade::None, 40);
        q.field = QString(s.Q);
        q.title = titles[k];
        columns.push_back(q);
        ListColumn h = column("", "hrs", QString(), Shade::ToolTip, 20);
        h.field = QString(s.H);
        columns.push_back(h);
    }
    columns.push_back(fitting("TOTALQ", "Volume (m3)", QStringLiteral("Volume (m3)"),
                              Shade::Computed));
    columns.push_back(fitting("TOTALH", "Hours", QStringLiteral("Hours"), Shade::Computed));
    // Twenty letters of middling width stand for a note, whose real length is not known here.
    columns.push_back(fitting("NOTE", "Note", QString(20, QLatin1Char('n'))));
    return columns;
}

ListColumns flowRate()
{
    // The report leads with the user, and keeps the week and volume off the rule.
    const auto p = [](ListColumn c, const char *title, int width, int place, bool left,
                      const char *suffix = "") {
        c = printed(std::move(c), title, "", width, QString(), left);
        // The report part is there to be written to because printed has just made it.
        c.report->place = place;
        c.report->suffix = QLatin1String(suffix);
        return c;
    };
    ListColumn volumeColumn = column("VOLUME", "Volume (m3)", volume(), Shade::Computed, 120);
    // Sets the name of the total directly, without totalled, so the total's format keeps its
    // default.
    volumeColumn.total = QStringLiteral("TOTALVOL");
    // The fourth argument of p is the place on paper. The screen starts with week, user, water,
    // type, and the report with user, week, order type, water type.
    return {p(column("WEEKNO", "Week", {}, Shade::None, 50), "Week  ", 8, 2, false, "  "),
            p(column("USERID", "User id", {}, Shade::None, 90), "User id", 12, 1, true),
            p(column("WATERTYPEDESCR", "Water", {}, Shade::None, 80), "Water type", 12, 4, true),
            p(column("ORDERTYPEDESCR", "Type", {}, Shade::None, 90), "Order type", 12, 3, true),
            p(column("Q", "Flow rate (m3/hour)", {}, Shade::None, 130), "Flow rate (m3/h)", 18, 5,
              false),
            p(column("H", "Hours", {}, Shade::None, 60), "Hours", 8, 6, false),
            p(volumeColumn, "Volume (m3)  ", 14, 7, false, "  "),
            p(column("TIMEVAL", "Date & Time", QStringLiteral("dd.mm.yyyy hh:mm"), Shade::Computed,
                     130),
              "Date & Time", 20, 8, true)};
}

ListColumns lookups()
{
    return {column("GRP", "Group", {}, Shade::None, 140),
            column("IDSTR", "Id", {}, Shade::None, 140),
            column("DESCR", "Description", {}, Shade::None, 220)};
}

// The week picker: the week itself is the look-up key, so it is tinted.
ListColumns weekPick()
{
    // The day of the week is part of the format here, unlike in the list of weeks, and these
    // columns have no report part.
    const QString date = QStringLiteral("ddd dd mmm yyyy");
    return {column("PERIODE", "Week", {}, Shade::Computed, 50),
            column("FROMDTE", "From date", date, Shade::None, 130),
            column("TODTE", "To date", date, Shade::None, 130)};
}

} // namespace

// Builds the list anew at each call and hands it over by value. The start of the week matters only
// to the orders, whose slot titles depend on it.
ListColumns ColumnsOf(ListKind kind, bool weekStartsMonday)
{
    // There is no default, so a compiler that checks switches over an enum can point out a new
    // kind that was forgotten. The empty list below is for a value outside the enum.
    switch (kind) {
    case ListKind::Schemes:
        return schemes();
    case ListKind::Users:
        return users();
    case ListKind::Weeks:
        return weeks();
    case ListKind::Orders:
        return orders(weekStartsMonday);
    case ListKind::FlowRate:
        return flowRate();
    case ListKind::Lookups:
        return lookups();
    case ListKind::WeekPick:
        return weekPick();
    case ListKind::Canals:
        return canals();
    }
    return {};
}

// The pointers lead into the list that was passed in, so the caller must keep that list,
// unchanged, for as long as it uses them. A temporary from ColumnsOf would be gone too early.
std::vector<const ListColumn *> PrintedColumns(const ListColumns &columns)
{
    std::vector<const ListColumn *> printed;
    for (const ListColumn &c : columns) {
        if (c.report)
            printed.push_back(&c);
    }
    // The sort must be stable: in most lists every place is 0, and only then do the columns keep
    // their order. In the flow rate list, places 2, 1, 4, 3 put the user before the week and the
    // order type before the water type.
    std::stable_sort(printed.begin(), printed.end(), [](const ListColumn *a, const ListColumn *b) {
        return a->report->place < b->report->place;
    });
    return printed;
}

// Compares the field exactly, capitals included, and returns the first match. The caller must
// check for -1 before using the result as an index.
int ColumnIndex(const ListColumns &columns, const QString &field)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].field == field)
            return int(i);
    }
    return -1;
}

} // namespace ovra
