#include "db/week_demand.h"

#include "db/_dm.h"
#include "core/formats.h"
#include "order_rules/DayNightOrder.h"

namespace {

// The water types in the order of the demand's columns.
const QLatin1StringView DemandCodes[DemandWaterTypes] = {WaterType::Quota, WaterType::Extra,
                                                          WaterType::Flexy};

// DECODE(S.SLOT, 1, O.SOD1Q, 2, O.SON1Q, ...): the Q or H column of the slot
// that row S stands for.
QString slotColumn(bool hours)
{
    QString text = QStringLiteral("DECODE(S.SLOT");
    for (int k = 0; k < SlotCount; ++k) {
        const SlotColumns &c = SlotColumnNames[size_t(k)];
        text += QStringLiteral(", %1, O.%2").arg(k + 1).arg(hours ? c.H : c.Q);
    }
    return text + QLatin1Char(')');
}

// The sums of one measure: per water type, then over every order.
QString sums(const QString &measure, const QString &name)
{
    QString text;
    for (const QLatin1StringView code : DemandCodes) {
        text += QStringLiteral("       COALESCE(SUM(IIF(P.WATERTYPE = '%1', %2, 0)), 0) AS %3%1,")
                    .arg(code, measure, name);
    }
    return text + QStringLiteral("       COALESCE(SUM(%1), 0) AS %2ALL").arg(measure, name);
}

QString demandNumber(qint64 value, DemandText style)
{
    return style == DemandText::Display ? FormatFloat(QStringLiteral("### ### ### ##0"), value)
                                        : QString::number(value);
}

} // namespace

qint64 WeekDemand::WeekVolume(int waterType) const
{
    qint64 total = 0;
    for (const HalfDayDemand &h : HalfDays)
        total += waterType < DemandWaterTypes ? h.Volume[size_t(waterType)] : h.VolumeTotal;
    return total;
}

WeekDemand ReadWeekDemand(Tdm &dm, int scheme, int yr, int week)
{
    // Sixteen slot rows, each joined to the week's dates and to every order
    // of the week; a week without orders still gives its sixteen rows.
    auto q = dm.NewQuery();
    q->add(QStringLiteral("WITH RECURSIVE S AS ("));
    q->add(QStringLiteral("  SELECT 1 AS SLOT FROM RDB$DATABASE"));
    q->add(QStringLiteral("  UNION ALL SELECT S.SLOT + 1 FROM S WHERE S.SLOT < 16)"));
    q->add(QStringLiteral("SELECT P.SLOT, DATEADD(DAY, (P.SLOT - 1) / 2, P.FROMDTE) AS SLOTDATE,"));
    // A cancel order takes its flow and volume off; its rates may be stored
    // with either sign. A slot runs its flow only when it has hours.
    q->add(sums(QStringLiteral("IIF(P.ORDERTYPE = 'K', -1, 1) * IIF(P.H > 0, ABS(P.Q), 0)"),
                QStringLiteral("FLOW")) + QLatin1Char(','));
    q->add(sums(QStringLiteral("IIF(P.ORDERTYPE = 'K', -1, 1) * ABS(CAST(P.Q AS BIGINT) * P.H)"),
                QStringLiteral("VOL")));
    q->add(QStringLiteral("  FROM (SELECT S.SLOT, W.FROMDTE, O.ORDERTYPE, O.WATERTYPE,"));
    q->add(QStringLiteral("               ") + slotColumn(false) + QStringLiteral(" AS Q,"));
    q->add(QStringLiteral("               ") + slotColumn(true) + QStringLiteral(" AS H"));
    q->add(QStringLiteral("          FROM S"));
    q->add(QStringLiteral("          LEFT JOIN T_WEEKS W ON W.SKEMA = :SCHEME AND W.JAAR = :YR "
                          "AND W.PERIODE = :WEEKNO"));
    q->add(QStringLiteral("          LEFT JOIN T_ORDERS O ON O.SCHEME = :SCHEME AND O.YR = :YR "
                          "AND O.WEEKNO = :WEEKNO) P"));
    q->add(QStringLiteral(" GROUP BY P.SLOT, P.FROMDTE"));
    q->add(QStringLiteral(" ORDER BY P.SLOT"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr);
    q->setInt(QStringLiteral("WEEKNO"), week);
    q->open();

    WeekDemand demand;
    demand.Week = week;
    for (; !q->eof(); q->next()) {
        const int slot = q->field(QStringLiteral("SLOT")).asInt();
        if (slot < 1 || slot > SlotCount)
            continue;
        HalfDayDemand &h = demand.HalfDays[size_t(slot - 1)];
        h.Date = q->field(QStringLiteral("SLOTDATE")).asDate();
        for (int t = 0; t < DemandWaterTypes; ++t) {
            h.Flow[size_t(t)] = q->field(QStringLiteral("FLOW") + DemandCodes[t]).asInt64();
            h.Volume[size_t(t)] = q->field(QStringLiteral("VOL") + DemandCodes[t]).asInt64();
        }
        h.FlowTotal = q->field(QStringLiteral("FLOWALL")).asInt64();
        h.VolumeTotal = q->field(QStringLiteral("VOLALL")).asInt64();
    }
    q->close();
    for (int k = 0; k < SlotCount; ++k)
        demand.HalfDays[size_t(k)].Slot = k + 1;
    return demand;
}

QStringList WeekDemandColumnTitles()
{
    return {QStringLiteral("Half-day"),          QStringLiteral("Date"),
            QStringLiteral("Quota (m3/h)"),      QStringLiteral("Extra (m3/h)"),
            QStringLiteral("Flexy (m3/h)"),      QStringLiteral("Total (m3/h)"),
            QStringLiteral("Quota (m3)"),        QStringLiteral("Extra (m3)"),
            QStringLiteral("Flexy (m3)"),        QStringLiteral("Total (m3)")};
}

QList<QStringList> WeekDemandRows(const WeekDemand &demand, bool weekStartsMonday,
                                  DemandText style)
{
    const QStringList titles = HalfDayTitles(weekStartsMonday);
    QList<QStringList> rows;
    for (const HalfDayDemand &h : demand.HalfDays) {
        QStringList row{titles.value(h.Slot - 1),
                        style == DemandText::Plain ? h.Date.toString(Qt::ISODate)
                                                   : FormatShortDate(h.Date)};
        for (qint64 flow : h.Flow)
            row << demandNumber(flow, style);
        row << demandNumber(h.FlowTotal, style);
        for (qint64 volume : h.Volume)
            row << demandNumber(volume, style);
        row << demandNumber(h.VolumeTotal, style);
        rows << row;
    }
    return rows;
}

QStringList WeekDemandTotalRow(const WeekDemand &demand, DemandText style)
{
    QStringList row{QStringLiteral("Week"), QString(), QString(), QString(), QString(),
                    QString()};
    for (int t = 0; t <= DemandWaterTypes; ++t)
        row << demandNumber(demand.WeekVolume(t), style);
    return row;
}
