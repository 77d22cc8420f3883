#pragma once
// Colours and placement the order windows and their small dialogs share.

#include <QColor>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace orders {

// The office's Windows desktops paint read-only results and computed grid
// columns in the inactive caption gradient colour.
inline const QColor kComputedColor(215, 228, 242);
// Order types: "Original", "Additional", "Cancel".
inline const QColor kOriginalColor(192, 192, 192);
inline const QColor kAdditionalColor(166, 202, 240);
inline const QColor kCancelColor(255, 128, 128);

// Puts a dialog in the middle of the screen it is on (the primary one first).
inline void CentreOnScreen(QWidget *w)
{
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = w->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    w->move(frame.topLeft());
}

// The week filter while it is typed: "*ALL*" or a week from 1 to 53 lists,
// anything else ("*", "5x", "60") lists nothing and is marked until it is
// one, so no half-typed text raises a box or becomes the default week.
inline bool IsWeekFilter(const QString &text)
{
    if (text == QLatin1String("*ALL*"))
        return true;
    bool ok = false;
    const int week = text.toInt(&ok);
    return ok && week >= 1 && week <= 53 && !text.startsWith(u'+') && !text.startsWith(u' ');
}

inline bool CheckWeekFilter(QComboBox *box)
{
    const bool valid = IsWeekFilter(box->currentText());
    box->setStyleSheet(valid ? QString()
                             : QStringLiteral("QComboBox { background: rgb(255, 200, 200); }"));
    box->setToolTip(valid ? QString() : QStringLiteral("Type a week from 1 to 53, or *ALL*"));
    return valid;
}

// The default week a closing window keeps: its filter when valid, else the one before.
inline QString WeekFilterToKeep(const QComboBox *box, const QString &before)
{
    return IsWeekFilter(box->currentText()) ? box->currentText() : before;
}

} // namespace orders
