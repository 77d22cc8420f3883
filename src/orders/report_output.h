#pragma once
// The two ways a window's report leaves it: on the chosen printer after the
// print dialog, or in a PDF file named in the save dialog. The report draws
// the same pages on either.

#include "platform/print/Canvas.h"

#include <QString>

#include <functional>

class QWidget;

namespace orders {

using DrawPages = std::function<void(print::PageCanvas &canvas)>;

// The print dialog, then the pages on the main printer; nothing when cancelled.
void PrintPages(QWidget *parent, const DrawPages &draw);
// A file proposed in the home folder under `fileName`, then the pages in it.
void SavePagesAsPdf(QWidget *parent, const QString &fileName, const DrawPages &draw);

} // namespace orders
