/*
 * Draws a report through one callback onto either a printer or a PDF file, asking the user first
 * and drawing nothing when that is cancelled.
 */
#include "orders/report_output.h"

#include "orders/orders_hooks.h"
#include "platform/print/PainterCanvas.h"
#include "printing/pdf_file.h"
#include "ui/browse.h"
#include "ui/ui_support.h"

#include <QDir>
#include <QPrinter>

namespace orders {

void PrintPages(QWidget *parent, const DrawPages &draw)
{
    if (!RunPrintDialog(parent))
        return;
    HourglassCursor wait;
    print::PrinterCanvas printer(MainPrinter());
    draw(printer);
}

void SavePagesAsPdf(QWidget *parent, const QString &fileName, const DrawPages &draw)
{
    // Asking through the hook lets a test supply the path without a dialog opening.
    const QString file = OrdersHooks().WeekDemandPdfFile(parent, QDir::home().filePath(fileName));
    if (file.isEmpty())
        return;
    HourglassCursor wait;
    ovra::PrintPdfFile(file, [&draw](QPrinter &printer) {
        print::PrinterCanvas canvas(printer);
        draw(canvas);
    });
}

} // namespace orders
