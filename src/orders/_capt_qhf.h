#pragma once
// The entry dialog of one flow rate order: user, week, order type, water
// type, flow rate Q (m3/hour) and hours H, with the volume Q x H shown while
// the figures are typed and the group box in the order type's colour.

#include "orders/balance_line.h"
#include "ui/browse.h"

class QComboBox;
class QLabel;
class QLineEdit;

class Tcapt_qhf : public CaptureDialog {
    Q_OBJECT
public:
    explicit Tcapt_qhf(QWidget *parent = nullptr);

    QGroupBox *GroupBox = nullptr;
    QComboBox *USERIDBox = nullptr;
    QLineEdit *WEEKNOBox = nullptr;
    QComboBox *ORDERTYPEBox = nullptr;
    QComboBox *WaterTypeBox = nullptr;
    QLineEdit *QBox = nullptr;
    QLineEdit *HBox = nullptr;
    QLineEdit *VolumeBox = nullptr;
    QLabel *BalanceLbl = nullptr; // the user's available volume, before and after
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void ORDERTYPEBoxChange(); // recolours the group box
    void QBoxChange();         // Q or Hours typed: the volume
    // The balance line for the user, water type, order type and volume shown.
    void ShowBalance();

    // Colour of an order type description; silver for any other text.
    static QColor OrderTypeColor(const QString &descr);
    QColor GroupColor() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    BalanceLine m_balance{nullptr};
};
