/*
 * Keeps one shared set of order window hooks, created on first use and returned by reference, so
 * an entry replaced by one caller is replaced for all.
 */
#include "orders/orders_hooks.h"

#include "orders/_weeklookupf.h"

#include <QFileDialog>

using namespace ovra;

OrdersWindowHooks &OrdersHooks()
{
    static OrdersWindowHooks hooks = [] {
        OrdersWindowHooks h;
        h.WeekPicker = [](QWidget *parent) { return PickWeek(parent); };
        h.WeekDemandPdfFile = [](QWidget *parent, const QString &proposal) {
            return QFileDialog::getSaveFileName(parent, QObject::tr("Save the week demand as PDF"),
                                                proposal, QObject::tr("PDF files (*.pdf)"));
        };
        // The hooks not set here stay empty, and calling an empty std::function throws.
        return h;
    }();
    return hooks;
}
