#include "db/week_demand.h"

#include "db/_dm.h"
#include "core/formats.h"
#include "order_rules/DayNightOrder.h"

namespace {

// The water types in the order of the demand's columns.
const QLatin1StringView DemandCodes[DemandWaterTypes] = {WaterType::Quota, WaterType::Extra,
                                                          WaterType::Flexy};

// Per slot k, the flow rate it runs (only with hours) as Fk and |Q x H| as
// Vk, summed over the orders of one water type and order type.
QString slotSums()
{
    QString text;
    for (int k = 0; k < SlotCount; ++k) {
        const SlotColumns &c = SlotColumnNames[size_t(k)];
        text += QStringLiteral(",\n       COALESCE(SUM(IIF(O.%2 > 0, ABS(O.%1), 0)), 0) AS F%3,"
                               " COALESCE(SUM(ABS(CAST(O.%1 AS BIGINT) * O.%2)), 0) AS V%3")
                    .arg(QLatin1String(c.Q), QLatin1String(c.H))
                    .arg(k + 1);
    }
    return text;
}

int demandColumn(const QString &waterType)
{
    for (int t = 0; t < DemandWaterTypes; ++t)
        if (waterType == DemandCodes[t])
            return t;
    return -1;
}

QDate weekFirstDate(Tdm &dm, int scheme, int yr, int week)
{
    auto q = dm.NewQuery();
    q->add(QStringLiteral("SELECT FROMDTE FROM T_WEEKS WHERE SKEMA = :SCHEME AND JAAR = :YR "
                          "AND PERIODE = :WEEKNO"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr);
    q->setInt(QStringLiteral("WEEKNO"), week);
    q->open();
    const QDate first = q->eof() ? QDate() : q->field(QStringLiteral("FROMDTE")).asDate();
    q->close();
    return first;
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
    WeekDemand demand;
    demand.Week = week;
    const QDate first = weekFirstDate(dm, scheme, yr, week);
    for (int k = 0; k < SlotCount; ++k) {
        HalfDayDemand &h = demand.HalfDays[size_t(k)];
        h.Slot = k + 1;
        h.Date = first.isValid() ? first.addDays(k / 2) : QDate();
    }

    // One pass over the week's orders: a row per water type and order type.
    auto q = dm.NewQuery();
    q->add(QStringLiteral("SELECT O.WATERTYPE, O.ORDERTYPE") + slotSums());
    q->add(QStringLiteral("  FROM T_ORDERS O"));
    q->add(QStringLiteral(" WHERE O.SCHEME = :SCHEME AND O.YR = :YR AND O.WEEKNO = :WEEKNO"));
    q->add(QStringLiteral(" GROUP BY O.WATERTYPE, O.ORDERTYPE"));
    q->setInt(QStringLiteral("SCHEME"), scheme);
    q->setInt(QStringLiteral("YR"), yr);
    q->setInt(QStringLiteral("WEEKNO"), week);
    q->open();
    for (; !q->eof(); q->next()) {
        // A cancel order takes its flow and volume off; its rates may be
        // stored with either sign.
        const qint64 sign =
            q->field(QStringLiteral("ORDERTYPE")).asString() == OrderType::Cancel ? -1 : 1;
        const int t = demandColumn(q->field(QStringLiteral("WATERTYPE")).asString());
        for (int k = 0; k < SlotCount; ++k) {
            HalfDayDemand &h = demand.HalfDays[size_t(k)];
            const qint64 flow = sign * q->field(QStringLiteral("F%1").arg(k + 1)).asInt64();
            const qint64 volume = sign * q->field(QStringLiteral("V%1").arg(k + 1)).asInt64();
            if (t >= 0) {
                h.Flow[size_t(t)] += flow;
                h.Volume[size_t(t)] += volume;
            }
            h.FlowTotal += flow;
            h.VolumeTotal += volume;
        }
    }
    q->close();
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
