// The week by canal, the bailiffs' gate-change schedule and the restrictions
// of a canal's orders, headless: tables on standard output, CSV files or
// printed PDFs, and the restrictions committed as one step each.
#include "command.h"
#include "session.h"

#include "core/csv.h"
#include "db/_dm.h"
#include "db/canals.h"
#include "platform/print/PainterCanvas.h"
#include "printing/canal_reports.h"
#include "printing/order_form_data.h"
#include "printing/pdf_file.h"

#include <QPrinter>

using namespace ovra;

namespace {

// Titles first, the columns padded; text to the left, figures to the right.
void printTable(const QList<QStringList> &lines, int textColumns)
{
    // The widths are taken over all lines before the first one is written, because a figure
    // further down may be wider than its title. The vector gets one entry per cell of the first
    // line, so the list must not be empty and no later line may have more cells than the first.
    // With titles "Canal" and "Q" above a row "A" and "120", the widths come out as 5 and 3.
    std::vector<qsizetype> widths(size_t(lines.first().size()), 0);
    for (const QStringList &line : lines)
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[size_t(i)] = qMax(widths[size_t(i)], line[i].size());
    for (const QStringList &line : lines) {
        QStringList cells;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const int width = int(widths[size_t(i)]);
            // Padding never shortens a cell, since no width is smaller than its longest cell. With
            // widths 5 and 3 and one text column, "A" gets four spaces behind it and "Q" two in
            // front, so "Q" ends above the last digit of "120".
            cells << (i < textColumns ? line[i].leftJustified(width)
                                      : line[i].rightJustified(width));
        }
        Out() << cells.join(QStringLiteral("  ")).trimmed() << "\n";
    }
}

// --week N [--canal C] [--csv FILE] [--pdf FILE]: what both reports take.
class CanalReport : public Command {
public:
    // The flag is kept as well as used here, because check() has to know later whether --canal was
    // declared before it asks for its value.
    CanalReport(const QString &name, const QString &summary, bool canalOption)
        : Command(name, summary, Needs::SchemeAndYear), m_canalOption(canalOption)
    {
        paints = true; // --pdf draws its pages
        // The closing true stands on the options that check() refuses to do without; --canal,
        // --csv and --pdf leave it out.
        addOption(QStringLiteral("week"), QStringLiteral("N"),
                  QStringLiteral("the week of the water year, 1 to 53"), true);
        if (canalOption)
            addOption(QStringLiteral("canal"), QStringLiteral("C"),
                      QStringLiteral("one canal only (else every canal)"));
        addOption(QStringLiteral("csv"), QStringLiteral("FILE"),
                  QStringLiteral("a CSV file instead of the table on standard output"));
        addOption(QStringLiteral("pdf"), QStringLiteral("FILE"),
                  QStringLiteral("a printed PDF file instead (not with --csv)"));
    }

    void check(const Arguments &args) override
    {
        // No words are taken beside the options, so a stray one is refused before anything is read
        // from the database.
        RefuseBeyond(args.rest());
        if (!args.given(QStringLiteral("week")))
            throw Refusal{name + QStringLiteral(" takes --week N, from 1 to 53")};
        // The values are kept in members because run() ignores its Arguments; check() must
        // therefore have gone through first.
        m_week = WeekOf(args.value(QStringLiteral("week")));
        // For a report without --canal the member stays empty, which run() takes to mean every
        // canal.
        if (m_canalOption)
            m_canal = args.value(QStringLiteral("canal")).trimmed();
        m_csv = args.value(QStringLiteral("csv"));
        m_pdf = args.value(QStringLiteral("pdf"));
        // run() tests --csv first, so without this refusal a --pdf given beside it would be
        // dropped silently.
        if (!m_csv.isEmpty() && !m_pdf.isEmpty())
            throw Refusal{name + QStringLiteral(" writes --csv or --pdf, not both")};
    }

    int run(const Arguments &, Session *session) override
    {
        const SchemeYear &at = session->at();
        Tdm &dm = session->data();
        // Any STARTDAY other than 0 counts as a week that starts on Monday; the flag goes on to
        // the titles, rows, footer and printed pages so that they agree on the weekdays.
        const bool monday = dm.SchemeRec().STARTDAY != 0;
        // A canal that was named must exist in the scheme, so a misspelt name ends in a refusal
        // that quotes it and not in a report. An empty name skips the lookup.
        if (!m_canal.isEmpty() && !CanalsTable(dm).Find(at.SchemeId, m_canal))
            throw Refusal{QStringLiteral("%1 has no canal %2").arg(at.SchemeName, m_canal)};
        // The week is read once, and the table, the CSV file and the PDF are all made from this
        // one result. Nothing here changes the database, so there is no commit.
        const WeekByCanal week = ReadWeekByCanal(dm, at.SchemeId, at.YearIndex, m_week, m_canal);
        if (!m_csv.isEmpty()) {
            QString why;
            // A failed write leaves through the Refusal with the reason that WriteFile put in why,
            // so the "Wrote" line below appears only after a success.
            if (!csv::WriteFile(m_csv, titles(week, monday), rows(week, monday), &why))
                throw Refusal{why};
            Out() << "Wrote " << what() << " of week " << m_week << " to " << m_csv << "\n";
        } else if (!m_pdf.isEmpty()) {
            // The lambda captures the locals of run() by reference, so it may be called only while
            // run() is still active.
            PrintPdfFile(m_pdf, [&](QPrinter &printer) {
                print::PrinterCanvas canvas(printer);
                // This calls the virtual print() of the derived report. In the line above, print::
                // is the namespace, because a name before :: is not looked up among functions.
                print(canvas, week, monday, at);
            });
            Out() << "Printed " << what() << " of week " << m_week << " to " << m_pdf << "\n";
        } else {
            Out() << heading() << ": " << at.SchemeName << ": " << at.YearDescr << ", week "
                  << m_week << "\n";
            QList<QStringList> lines{titles(week, monday)};
            // Appending a list to a list adds its rows one by one behind the titles, which gives
            // printTable() the title line it expects first. A week without rows still prints its
            // titles.
            lines << rows(week, monday);
            printTable(lines, textColumns());
            footer(week, monday);
        }
        Out().flush();
        return 0;
    }

protected:
    // The wording used after "Wrote" and "Printed"; heading() is the title above the table on
    // standard output.
    virtual QString what() const = 0;
    virtual QString heading() const = 0;
    // The number of leading columns that printTable() aligns to the left. It has to follow the
    // column order of titles() and rows().
    virtual int textColumns() const = 0;
    virtual QStringList titles(const WeekByCanal &week, bool monday) const = 0;
    virtual QList<QStringList> rows(const WeekByCanal &week, bool monday) const = 0;
    virtual void print(print::PageCanvas &canvas, const WeekByCanal &week, bool monday,
                       const SchemeYear &at) const = 0;
    // Called after the table on standard output only, so whatever a report adds here is missing
    // from its CSV file. The default adds nothing.
    virtual void footer(const WeekByCanal &, bool) const {}

private:
    bool m_canalOption;
    int m_week = 0;
    // Empty stands for every canal.
    QString m_canal;
    // At most one of the two file names is set once check() has passed; with both empty the table
    // goes to standard output.
    QString m_csv;
    QString m_pdf;
};

// Supplies the canal-week texts and formatting, while the base class does the reading and chooses
// the output. It passes false for canalOption, so the week is read for every canal.
class CanalWeekReport final : public CanalReport {
public:
    CanalWeekReport()
        : CanalReport(QStringLiteral("canal-week"),
                      QStringLiteral("the flow rates each canal carries in each half-day of a "
                                     "week, beside its capacity"),
                      false)
    {
    }

protected:
    QString what() const override { return QStringLiteral("the week by canal"); }
    QString heading() const override { return QStringLiteral("Week by canal"); }
    int textColumns() const override { return 2; }
    QStringList titles(const WeekByCanal &week, bool monday) const override
    {
        return CanalWeekTitles(week, monday);
    }
    QList<QStringList> rows(const WeekByCanal &week, bool) const override
    {
        return CanalWeekRows(week);
    }
    void print(print::PageCanvas &canvas, const WeekByCanal &week, bool monday,
               const SchemeYear &at) const override
    {
        PrintCanalWeekReport(canvas, week, monday, at.SchemeName, at.YearDescr, ReportBaseFont());
    }
    void footer(const WeekByCanal &week, bool monday) const override
    {
        // The closing line is built from the same week as the rows, with the weekday flag so that
        // it can name half-days as the titles do.
        Out() << CanalWeekOverLine(week, monday) << "\n";
    }
};

// Derives the gate changes from the week the base class has read, so a canal chosen with --canal
// narrows the schedule as well.
class ScheduleReport final : public CanalReport {
public:
    ScheduleReport()
        : CanalReport(QStringLiteral("schedule"),
                      QStringLiteral("the bailiffs' gate changes of a week, in the order they "
                                     "fall due"),
                      true)
    {
    }

protected:
    QString what() const override { return QStringLiteral("the gate changes"); }
    QString heading() const override { return QStringLiteral("Gate changes"); }
    int textColumns() const override { return 7; }
    // The titles need neither the week nor its first day; here the flag goes into the rows
    // instead.
    QStringList titles(const WeekByCanal &, bool) const override { return GateScheduleTitles(); }
    QList<QStringList> rows(const WeekByCanal &week, bool monday) const override
    {
        QList<QStringList> lines;
        // The rows keep the order in which ReadGateSchedule() returns the changes; nothing is
        // sorted here.
        for (const GateChange &c : ReadGateSchedule(week))
            lines << GateScheduleRow(c, monday);
        return lines;
    }
    void print(print::PageCanvas &canvas, const WeekByCanal &week, bool monday,
               const SchemeYear &at) const override
    {
        PrintGateScheduleReport(canvas, week, monday, at.SchemeName, at.YearDescr,
                                ReportBaseFont());
    }
};

// "3-6" or "3": half-days from and to.
std::pair<int, int> slotRange(const QString &text)
{
    // "3-6" splits into two parts and gives 3 and 6, while "3" has one part and gives 3 and 3.
    // "-3" has an empty first part and "3-" an empty second one; neither converts to a number, so
    // both are refused.
    const QStringList parts = text.trimmed().split(u'-');
    bool okFrom = false;
    bool okTo = false;
    const int from = parts.value(0).trimmed().toInt(&okFrom);
    const int to = parts.size() == 2 ? parts[1].trimmed().toInt(&okTo) : from;
    // okTo counts only when there are two parts, since it stays false for a single number. The
    // range test also turns down "0-4", "6-3" and an end beyond SlotCount, so callers get 1 <=
    // from <= to <= SlotCount.
    if (parts.size() > 2 || !okFrom || (parts.size() == 2 && !okTo) || from < 1 || to > SlotCount
        || from > to)
        throw Refusal{QStringLiteral("--slots wants FROM-TO, half-days from 1 to 16, "
                                     "not '%1'")
                          .arg(text)};
    return {from, to};
}

// Builds one RestrictRequest in two steps: check() fills in what the command line says, run() adds
// the scheme and year of the session and hands it to Restrict().
class RestrictCommand final : public Command {
public:
    RestrictCommand()
        : Command(QStringLiteral("restrict"),
                  QStringLiteral("cuts a canal's day and night orders to its capacity in the "
                                 "half-days where they ask more"),
                  Needs::SchemeAndYear)
    {
        addOption(QStringLiteral("week"), QStringLiteral("N"),
                  QStringLiteral("the week of the water year, 1 to 53"), true);
        addOption(QStringLiteral("canal"), QStringLiteral("C"), QStringLiteral("the canal"), true);
        addOption(QStringLiteral("slots"), QStringLiteral("FROM-TO"),
                  QStringLiteral("the half-days, 1 to 16 (1-16: the whole week)"), true);
        addOption(QStringLiteral("method"), QStringLiteral("prorata|area"),
                  QStringLiteral("prorata: each rate in proportion; area: shares by the "
                                 "users' areas"),
                  true);
        addOption(QStringLiteral("capacity"), QStringLiteral("Q"),
                  QStringLiteral("m3/h to hold the canal to (else its capacity)"));
    }

    void check(const Arguments &args) override
    {
        RefuseBeyond(args.rest());
        // A missing option and a blank one are treated alike, and one message names all four, so
        // the user sees the full form at once.
        for (const char *o : {"week", "canal", "slots", "method"})
            if (args.value(QLatin1String(o)).trimmed().isEmpty())
                throw Refusal{QStringLiteral("restrict takes --week N --canal C --slots "
                                             "FROM-TO --method prorata|area")};
        m_request.week = WeekOf(args.value(QStringLiteral("week")));
        m_request.canal = args.value(QStringLiteral("canal")).trimmed();
        // std::tie assigns both halves of the returned pair straight to the two fields of the
        // request.
        std::tie(m_request.slotFrom,
                 m_request.slotTo) = slotRange(args.value(QStringLiteral("slots")));
        const std::optional<RestrictMethod> method =
            ParseRestrictMethod(args.value(QStringLiteral("method")));
        if (!method)
            throw Refusal{QStringLiteral("--method is prorata or area, not '%1'")
                              .arg(args.value(QStringLiteral("method")))};
        m_request.method = *method;
        // given() is asked here and not whether the value is empty, so an empty --capacity is
        // refused as no number instead of passing for an absent one. Without the option the field
        // keeps its default.
        if (args.given(QStringLiteral("capacity"))) {
            bool ok = false;
            // Parsing in 64 bits lets the range test see a figure too large for 32 bits:
            // 3000000000 converts, then fails against 2147483647. 0 is accepted; "1.5" does not
            // convert.
            const qint64 q = args.value(QStringLiteral("capacity")).trimmed().toLongLong(&ok);
            if (!ok || q < 0 || q > std::numeric_limits<qint32>::max())
                throw Refusal{QStringLiteral("--capacity wants whole m3/h, 0 or more, not '%1'")
                                  .arg(args.value(QStringLiteral("capacity")))};
            m_request.capacity = q;
        }
    }

    int run(const Arguments &, Session *session) override
    {
        const SchemeYear &at = session->at();
        m_request.scheme = at.SchemeId;
        m_request.yr = at.YearIndex;
        Tdm &dm = session->data();
        const RestrictOutcome out = Restrict(dm, m_request);
        // An id of 0 means that no restriction was made. That is a normal result with exit status
        // 0, and the session is left uncommitted.
        if (out.id == 0) {
            Out() << "Canal " << m_request.canal << " carries its orders of week " << m_request.week
                  << " within " << out.capacity << " m3/h: nothing was restricted\n";
            Out().flush();
            return 0;
        }
        // The commit comes before the report, so a commit that throws leaves no line claiming a
        // restriction.
        session->commit();
        const bool monday = dm.SchemeRec().STARTDAY != 0;
        const QStringList halfDays = HalfDayTitles(monday);
        QStringList cut;
        // Half-days count from 1 and the titles from 0, so half-day 3 takes halfDays[2].
        for (int s : out.slotsCut)
            cut << halfDays[s - 1];
        // The capacity printed is the one in the outcome, because the request holds a figure only
        // when --capacity was given.
        Out() << "Restriction " << out.id << ": canal " << m_request.canal << ", week "
              << m_request.week << ", " << RestrictMethodName(m_request.method) << " to "
              << out.capacity << " m3/h; " << out.ordersChanged << " orders cut in "
              << cut.join(QStringLiteral(", ")) << "\n";
        Out().flush();
        return 0;
    }

private:
    RestrictRequest m_request;
};

class LiftRestrictionCommand final : public Command {
public:
    LiftRestrictionCommand()
        : Command(QStringLiteral("lift-restriction"),
                  QStringLiteral("puts back the rates a week's restrictions of a canal cut"),
                  Needs::SchemeAndYear)
    {
        addOption(QStringLiteral("week"), QStringLiteral("N"),
                  QStringLiteral("the week of the water year, 1 to 53"), true);
        addOption(QStringLiteral("canal"), QStringLiteral("C"), QStringLiteral("the canal"), true);
    }

    void check(const Arguments &args) override
    {
        RefuseBeyond(args.rest());
        // Both options are tested before WeekOf() sees the week, so leaving one out brings up the
        // command's own form.
        if (args.value(QStringLiteral("week")).isEmpty()
            || args.value(QStringLiteral("canal")).trimmed().isEmpty())
            throw Refusal{QStringLiteral("lift-restriction takes --week N --canal C")};
        m_week = WeekOf(args.value(QStringLiteral("week")));
        m_canal = args.value(QStringLiteral("canal")).trimmed();
    }

    int run(const Arguments &, Session *session) override
    {
        const SchemeYear &at = session->at();
        const LiftOutcome out = LiftRestrictions(session->data(), at.SchemeId, at.YearIndex, m_week,
                                                 m_canal);
        // Having nothing to lift is no error: the command says so and ends with 0, without a
        // commit.
        if (out.lifted.isEmpty()) {
            Out() << "Week " << m_week << " of canal " << m_canal
                  << " has no restriction in force\n";
            Out().flush();
            return 0;
        }
        // Committed before anything is reported, as in restrict. One call may lift several
        // restrictions, and they are kept together.
        session->commit();
        QStringList ids;
        for (int id : out.lifted)
            ids << QString::number(id);
        Out() << "Lifted restriction " << ids.join(QStringLiteral(", ")) << ": "
              << out.slotsRestored << " half-days back as ordered\n";
        // Half-days changed since the cut are not overwritten, so the count of those restored can
        // fall short of those once cut; this line accounts for the difference.
        if (out.slotsLeft > 0)
            Out() << out.slotsLeft
                  << " half-days were changed since they were cut and stay as they are\n";
        Out().flush();
        return 0;
    }

private:
    int m_week = 0;
    QString m_canal;
};

} // namespace

// The classes above are local to this file, so these functions are how other code gets at them.
// The caller owns the command returned.
std::unique_ptr<Command> CanalWeekCommand()
{
    return std::make_unique<CanalWeekReport>();
}

std::unique_ptr<Command> ScheduleCommand()
{
    return std::make_unique<ScheduleReport>();
}

std::unique_ptr<Command> RestrictCanalCommand()
{
    return std::make_unique<RestrictCommand>();
}

std::unique_ptr<Command> LiftRestrictionCanalCommand()
{
    return std::make_unique<LiftRestrictionCommand>();
}
