#pragma once
// The comma lists that the data module hands to selection boxes.

#include <QString>
#include <QStringList>

namespace ovra {

// Items of a comma list as a selection box loads them: commas separate items,
// double quotes enclose items with blanks, commas or quotes (inner quotes doubled),
// and outside quotes blanks and control characters also end an item. A NUL
// character ends the list.
QStringList CommaTextToList(const QString &text);

} // namespace ovra
