#include "db/list_export.h"

#include "core/csv.h"
#include "core/formats.h"
#include "order_rules/DayNightOrder.h"

namespace ovra {

using fbsql::Value;

QString ExportText(const Value &value, int decimals)
{
    switch (value.type()) {
    case Value::Type::Null:
        return QString();
    case Value::Type::Int16:
    case Value::Type::Int32:
    case Value::Type::Int64:
        return csv::Text(value.asInt64());
    case Value::Type::Double:
        if (decimals >= 0)
            return FormatFloat(decimals == 0 ? QStringLiteral("0")
                                             : QStringLiteral("0.") + QString(decimals, u'#'),
                               value.asDouble());
        return csv::Text(value.asDouble());
    case Value::Type::Text:
        return value.asString();
    case Value::Type::Date:
        return csv::Text(value.asDate());
    case Value::Type::Time:
        return csv::Text(value.asTime());
    case Value::Type::Timestamp:
        return csv::Text(value.asDateTime());
    }
    return QString();
}

bool ExportList(const fbsql::Query &list, const std::vector<ExportColumn> &columns,
                const QString &path, QString *error)
{
    csv::Writer writer(path);
    if (!writer.open(error))
        return false;
    std::vector<int> fields;
    std::vector<int> decimals;
    for (const ExportColumn &c : columns) {
        decimals.push_back(c.decimals);
        writer.addField(c.title);
        fields.push_back(list.isOpen() ? list.fieldIndex(c.field) : -1);
    }
    writer.endRow();
    const int rows = list.isOpen() ? list.rowCount() : 0;
    for (int r = 0; r < rows; ++r) {
        for (size_t c = 0; c < fields.size(); ++c) {
            if (fields[c] < 0) {
                writer.addField(QString());
                continue;
            }
            const Value value = list.value(r, fields[c]);
            switch (value.type()) {
            case Value::Type::Int16:
            case Value::Type::Int32:
            case Value::Type::Int64:
                writer.addNumber(value.asInt64());
                break;
            default:
                writer.addField(ExportText(value, decimals[c]));
            }
        }
        writer.endRow();
    }
    return writer.commit(error);
}

std::vector<ExportColumn> ExportColumns(ExportKind kind, bool weekStartsMonday)
{
    const auto c = [](const char *field, const char *title, int decimals = -1) {
        return ExportColumn{QLatin1String(field), QLatin1String(title), decimals};
    };
    switch (kind) {
    case ExportKind::Schemes:
        return {c("SCHEME", "Id"),
                c("NAME", "Scheme name"),
                c("TELNR", "Tel no"),
                c("FAXNR", "Fax no"),
                c("EMAIL", "E-mail"),
                c("STARTMNTHDESCR", "Start month"),
                c("STARTDAYDESCR", "Start day"),
                c("OPENTIME", "Open time"),
                c("FTPREMOTEPATH", "FTP Remote path")};
    case ExportKind::Users:
        return {c("USERID", "User id"), c("NAME", "Name"),
                // The decimals of the users grid: hectares to the square
                // metre, volumes in whole m3, percentages to a tenth.
                c("AREA", "Area(ha)", 3), c("QUOTA", "Quota(m3/ha)"),
                c("INDQUOTAVOL", "Industrial (m3)", 0), c("QUOTAVOL", "Allocation (m3)", 0),
                c("QUOTAUSED", "Quota used (m3)", 0), c("QUOTAAVAIL", "Quota avail (m3)", 0),
                c("QPERCENTUSED", "% Used", 1), c("QPERCENTAVAIL", "Quota avail (%)", 1),
                c("EXTRAVOL", "Extra vol (m3)"), c("EXTRAUSED", "Extra used (m3)"),
                c("EXTRAAVAIL", "Extra avail (m3)", 1), c("FLEXYVOL", "Flexy vol (m3)"),
                c("FLEXYUSED", "Flexy used (m3)"), c("FLEXYAVAIL", "Flexy avail (m3)", 0)};
    case ExportKind::Weeks:
        return {c("PERIODE", "Week"), c("FROMDTE", "From date"), c("TODTE", "To date"),
                c("NOTE", "Note"),    c("POSTDTE", "Post date"), c("MNTHDESCR", "Month"),
                c("YR", "Year")};
    case ExportKind::Orders: {
        std::vector<ExportColumn> columns{c("WEEKNO", "Week"), c("USERID", "User id"),
                                          c("ORDERTYPEDESCR", "Type"), c("WATERTYPEDESCR", "Water"),
                                          c("OPENTIME", "Open")};
        const QStringList titles = HalfDayTitles(weekStartsMonday);
        for (int k = 0; k < SlotCount; ++k) {
            const SlotColumns &s = SlotColumnNames[size_t(k)];
            columns.push_back({QString(s.Q), titles[k]});
            columns.push_back({QString(s.H), QStringLiteral("hrs")});
        }
        columns.push_back(c("TOTALQ", "Volume (m3)"));
        columns.push_back(c("TOTALH", "Hours"));
        columns.push_back(c("NOTE", "Note"));
        return columns;
    }
    case ExportKind::FlowRate:
        return {c("WEEKNO", "Week"),           c("USERID", "User id"),
                c("WATERTYPEDESCR", "Water"),  c("ORDERTYPEDESCR", "Type"),
                c("Q", "Flow rate (m3/hour)"), c("H", "Hours"),
                c("VOLUME", "Volume (m3)"),    c("TIMEVAL", "Date & Time")};
    }
    return {};
}

} // namespace ovra
