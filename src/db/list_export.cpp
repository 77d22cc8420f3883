/*
 * Turns a list query's rows into a CSV file. Column definitions are first narrowed to the exported
 * ones; each field is then resolved to its index once, and the rows pass through a csv::Writer
 * that is opened before anything is written and committed after the last row. Whole numbers go out
 * as numbers, while the other values become text first.
 */
#include "db/list_export.h"

#include "core/csv.h"
#include "core/formats.h"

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
        // The pattern gets one # per decimal: 2 gives "0.##", so 98399.99999999999 is written as
        // 98400. A negative count skips the pattern and keeps the stored value.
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
        // A closed list gives -1 for each column, so the file then holds just the line of titles.
        fields.push_back(list.isOpen() ? list.fieldIndex(c.field) : -1);
    }
    writer.endRow();
    const int rows = list.isOpen() ? list.rowCount() : 0;
    for (int r = 0; r < rows; ++r) {
        for (size_t c = 0; c < fields.size(); ++c) {
            if (fields[c] < 0) {
                // The empty field holds the column's place, so that later values stay under their
                // own titles.
                writer.addField(QString());
                continue;
            }
            const Value value = list.value(r, fields[c]);
            switch (value.type()) {
            case Value::Type::Int16:
            case Value::Type::Int32:
            case Value::Type::Int64:
                // The column's decimals have no effect on whole numbers.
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

std::vector<ExportColumn> ExportColumnsOf(const ListColumns &columns)
{
    std::vector<ExportColumn> exported;
    // Fractional numbers with the decimals the grid shows them with.
    for (const ListColumn &c : columns) {
        if (c.exported)
            exported.push_back({c.field, c.title, FormatDecimals(c.format)});
    }
    return exported;
}

std::vector<ExportColumn> ExportColumns(ExportKind kind, bool weekStartsMonday)
{
    return ExportColumnsOf(ColumnsOf(kind, weekStartsMonday));
}

} // namespace ovra
