#pragma once
// The entry dialog of one day and night order: user, week, order and water
// type, opening time, note, and the sixteen half-day slots (a flow rate row
// over an hours row, each day under its weekday and date), with running
// totals and the order type's colour.

#include "order_rules/DayNightOrder.h"
#include "orders/balance_line.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tcapt_ordersf : public QDialog {
    Q_OBJECT
public:
    explicit Tcapt_ordersf(QWidget *parent = nullptr);

    QComboBox *USERIDBox = nullptr;
    QLineEdit *WEEKNOBox = nullptr;
    QComboBox *ORDERTYPEBox = nullptr;
    QComboBox *WaterTypeBox = nullptr;
    QLineEdit *OPENTIMEBox = nullptr;
    QLineEdit *NoteBox = nullptr;
    std::array<QLabel *, 8> DayLbl{};                // Day1Lbl .. Day8Lbl: "dd/mm"
    std::array<QLabel *, 8> WeekdayLbl{};            // So1Lbl, MaLbl, ... So2Lbl
    std::array<QLineEdit *, ovra::SlotCount> QBox{}; // SOD1QBox .. SON2QBox
    std::array<QLineEdit *, ovra::SlotCount> HBox{}; // SOD1HBox .. SON2HBox
    QLineEdit *TOTALQBox = nullptr;
    QLineEdit *TOTALHBox = nullptr;
    QLabel *StartDayLbl = nullptr;   // shown when the week does not begin on the scheme's start day
    QLabel *BalanceLbl = nullptr;    // the user's available volume, before and after
    QLabel *RestrictedLbl = nullptr; // the rates as ordered, where a restriction cut them
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QWidget *SlotPanel = nullptr; // the slot boxes, in the order type's colour
    QWidget *DayPanel = nullptr;  // the day labels, in the order type's colour

    // Handlers.
    void SOD1QBoxChange();     // any slot box: the running totals
    void ORDERTYPEBoxChange(); // the order type's colours
    void WEEKNOBoxChange();    // the eight dates of the week
    // The balance line for the user, water type and total shown.
    void ShowBalance();
    // An edit: the stored order, whose total the user's use already counts.
    void SetEditedOrder(const QString &userId, const QString &waterTypeDescr, qint64 total);

    // Weekday labels for a week that starts on Monday instead of Sunday.
    void SetWeekStartsMonday(bool monday);
    std::array<QString, ovra::SlotCount> QTexts() const;
    std::array<QString, ovra::SlotCount> HTexts() const;
    // The colour of an order type description; invalid for an unknown one.
    static QColor OrderTypeColor(const QString &descr);
    QColor CurrentColor() const { return m_color; }

    void accept() override;
    // Runs on OK after the figures' check, before the dialog closes (the
    // window's ReadDialog and write): a refusal keeps the dialog open where
    // it is, with everything typed and the cursor in the box refused.
    void setCheck(std::function<void()> check) { m_check = std::move(check); }

    // Ctrl+R, "Repeat last order": the slots of the same user's order of the
    // week before (same order and water type), shown here before saving.
    // The window says where such an order is read from.
    using RepeatSource = std::function<std::optional<ovra::DayNightOrder>(
        const QString &userId, int week, const QString &orderTypeDescr,
        const QString &waterTypeDescr)>;
    void setRepeatSource(RepeatSource source) { m_repeat = std::move(source); }
    void RepeatLastOrder();
    // Refuses the week or a filled slot's figures that are no whole number in
    // their range, naming the box as the dialog labels it ("Hours of Wed N")
    // and raising InputError with that box. OK keeps the dialog open on it.
    void checkNumbers() const;

protected:
    // Down and Up move between a half-day's flow rate and its hours.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_check;
    RepeatSource m_repeat;
    QColor m_color;
    BalanceLine m_balance{nullptr};
    bool m_weekStartsMonday = false;
    void paint(QWidget *w, const QColor &c, QPalette::ColorRole role);
};
