#pragma once
// "Download water orders from OVRA": replaces the day and night orders of the
// scheme and water year by those the central system holds, writing each one
// through the open orders window.

#include "exchange/exchange_window.h"

namespace ovra {
class OrderWriter;
}

class Tdownloadf : public TExchangeForm {
    Q_OBJECT
public:
    // writer: where the imported orders go (the orders window's row buffer
    // and write routine); not owned.
    explicit Tdownloadf(ovra::OrderWriter &writer, QWidget *parent = nullptr);
    ~Tdownloadf() override;

    QPushButton *StartBtn = nullptr;

    void FormShow() override;
    void StartBtnClick();
    void HelpBtnClick();

private:
    ovra::OrderWriter &m_writer;
};
