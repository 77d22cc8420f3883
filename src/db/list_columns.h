#pragma once
// The columns of each list, defined once: what its grid shows (field, title,
// format, shade, width), which column the totals row adds up, what the CSV
// export writes and what the list report prints. The windows, ovractl's
// export, the reports and the tests all read them from here and find a
// column by its field.

#include <QString>

#include <optional>
#include <vector>

namespace ovra {

// The background of a column; the windows give each shade its colour.
enum class ColumnShade {
    None,     // the grid's own
    White,    // typed in by the clerk
    Button,   // kept by the program (the desktop's button colour)
    ToolTip,  // the hours of a slot (the desktop's tooltip colour)
    Computed, // worked out from the other columns
    Extra,    // the extra water of a user
    Flexy,    // the flexy water of a user
};

// A column as the list report prints it.
struct ReportColumn {
    QString title;
    QString title2; // the heading's second line
    int width = 0;  // in characters
    QString format; // a number format; empty: the field's text
    bool left = false;
    int place = 0;  // the report's own order, from 1; 0: the list's order
    QString suffix; // after the text (the spaces that keep a number off the rule)
};

struct ListColumn {
    QString field;
    QString title;
    QString format; // the grid's display format; empty for the default
    ColumnShade shade = ColumnShade::None;
    int width = 80; // pixels; unused when fits is set
    QString fits;   // a text the column shows whole: its width follows the grid's font
    QString total;  // the totals row's field under this column; empty: none
    QString totalFormat;
    bool exported = true;
    std::optional<ReportColumn> report; // printed by the list report, in this order
};

using ListColumns = std::vector<ListColumn>;

enum class ListKind { Schemes, Users, Weeks, Orders, FlowRate, Lookups, WeekPick, Canals };

// The columns of a list; the half-day titles of the orders follow the day
// the scheme's week starts on.
ListColumns ColumnsOf(ListKind kind, bool weekStartsMonday = false);

// The place of a field's column; -1 when the list has none.
int ColumnIndex(const ListColumns &columns, const QString &field);

// The columns the list report prints, in the report's order.
std::vector<const ListColumn *> PrintedColumns(const ListColumns &columns);

} // namespace ovra
