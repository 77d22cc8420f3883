#pragma once
// Plugs the exchange windows into the buttons of the windows that open them:
// Upload and Download of the day and night orders window, Upload of the flow
// rate orders window, Download of the week time table window.

#include "exchange/order_download.h"
#include "orders/_t_ordersf.h"

// A part of InstallWindowHooks().
void RegisterExchangeWindows();

// The import's writer in the client: fills the orders window's row buffer
// with the order and calls its write routine in insert mode, or, when the
// order is stored already, in update mode with the order's own key as the
// old key. The window's statements stay prepared while the writer lives;
// the import recalculates the water used once its lines are written.
class OrdersWindowWriter : public ovra::OrderWriter {
public:
    explicit OrdersWindowWriter(Tt_ordersf &window) : m_window(window), m_bulk(window) {}
    void Write(const ovra::DayNightOrder &order) override;

private:
    Tt_ordersf &m_window;
    Tt_ordersf::BulkWrite m_bulk;
};
