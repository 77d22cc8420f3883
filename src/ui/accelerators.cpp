#include "ui/accelerators.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>

namespace {

// The letter after a single '&', lower case; none for none.
QChar Accelerator(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// The text with '&' before the first free letter: word starts first.
QString WithAccelerator(const QString &text, QSet<QChar> &taken)
{
    // "&&" is an ampersand shown, never a place for the letter.
    const auto freeAt = [&](qsizetype i) {
        const QChar c = text[i];
        return c.isLetterOrNumber() && c.unicode() < 128 && !taken.contains(c.toLower())
               && (i == 0 || text[i - 1] != u'&');
    };
    qsizetype at = -1;
    for (qsizetype i = 0; i < text.size() && at < 0; ++i) {
        if ((i == 0 || !text[i - 1].isLetterOrNumber()) && freeAt(i))
            at = i;
    }
    for (qsizetype i = 0; i < text.size() && at < 0; ++i) {
        if (freeAt(i))
            at = i;
    }
    if (at < 0)
        return text;
    taken.insert(text[at].toLower());
    return text.left(at) + u'&' + text.mid(at);
}

bool Wants(const QAbstractButton *b)
{
    // The slot boxes' arrows and a window's own close cross carry no text.
    return !b->text().trimmed().isEmpty() && Accelerator(b->text()).isNull()
           && (qobject_cast<const QPushButton *>(b) || qobject_cast<const QToolButton *>(b)
               || qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b));
}

void AddToMenu(QMenu *menu)
{
    QSet<QChar> taken;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *a : actions) {
        if (const QChar c = Accelerator(a->text()); !c.isNull())
            taken.insert(c);
    }
    for (QAction *a : actions) {
        if (a->isSeparator() || a->text().isEmpty() || !Accelerator(a->text()).isNull())
            continue;
        a->setText(WithAccelerator(a->text(), taken));
    }
}

// A button's drop-down opens on its first item, so that Enter takes it
// (Delete > Current record); a right-click menu opens on none.
void OpenOnFirstItem(QMenu *menu)
{
    QWidget *owner = menu->parentWidget();
    if (!owner)
        return;
    bool dropDown = false;
    for (const QToolButton *b : owner->window()->findChildren<QToolButton *>())
        dropDown = dropDown || b->menu() == menu;
    if (!dropDown)
        return;
    QTimer::singleShot(0, menu, [menu] {
        if (menu->activeAction())
            return;
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator() && a->isEnabled() && a->isVisible()) {
                menu->setActiveAction(a);
                return;
            }
        }
    });
}

class AcceleratorFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (auto *menu = qobject_cast<QMenu *>(w)) {
                AddToMenu(menu);
                OpenOnFirstItem(menu);
            } else if (w->isWindow() && !w->property("ovraAccelerators").toBool()) {
                w->setProperty("ovraAccelerators", true);
                AddAccelerators(w);
                // Again once the window's own show has set its texts.
                QTimer::singleShot(0, w, [w] { AddAccelerators(w); });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void AddAccelerators(QWidget *window)
{
    if (auto *menu = qobject_cast<QMenu *>(window)) {
        AddToMenu(menu);
        return;
    }
    QSet<QChar> taken;
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (const QAbstractButton *b : buttons) {
        if (const QChar c = Accelerator(b->text()); !c.isNull())
            taken.insert(c);
    }
    for (const QLabel *l : labels) {
        if (const QChar c = Accelerator(l->text()); !c.isNull() && l->buddy())
            taken.insert(c);
    }
    // Buttons first: they are what a window is driven by.
    for (QAbstractButton *b : buttons) {
        if (Wants(b))
            b->setText(WithAccelerator(b->text(), taken));
    }
    for (QLabel *l : labels) {
        // A label of a box the cursor never enters (a total) needs none.
        if (l->buddy() && l->buddy()->focusPolicy() != Qt::NoFocus
            && Accelerator(l->text()).isNull() && !l->text().trimmed().isEmpty()
            && l->textFormat() != Qt::RichText)
            l->setText(WithAccelerator(l->text(), taken));
    }
}

void InstallAccelerators()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new AcceleratorFilter(qApp));
}
