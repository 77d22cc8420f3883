#pragma once
// What a capture dialog refuses before anything is written: an empty key and a
// description that its lookup does not hold. Each refusal names the value and
// carries the box that holds it, so the dialog can put the cursor back there.

#include "platform/fbsql/fbsql.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;

class InputError : public fbsql::ConversionError {
public:
    InputError(QWidget *box, const QString &message);
    QWidget *box() const { return m_box; }

private:
    QPointer<QWidget> m_box;
};

// Puts the cursor in a refused box with its text selected; nothing for none.
void FocusRefusedBox(QWidget *box);

// Runs what reads or writes a dialog's boxes as RunGuarded does: an error is
// shown, and an InputError's box gets the cursor. True when nothing was refused.
bool RunChecked(const std::function<void()> &body);

// The text of a key box; an empty or blank one is refused: "<what> may not be empty."
QString RequiredText(const QLineEdit *box, const QString &what);

// A whole-number key box: refused when empty, and when it is no whole number
// ("'1x' is not a valid integer value").
int RequiredInt(const QLineEdit *box, const QString &what);

// A whole-number box; its conversion error names the value and the box.
int WholeNumber(const QLineEdit *box);

// The id of the description a drop-down shows, from group grp of the numeric
// lookup. A description the group does not hold is refused:
// "'Foo' is not a valid <what>".
int LookupId(const QComboBox *box, const QString &grp, const QString &what);

// The same for a group of the string lookup.
QString LookupStrId(const QComboBox *box, const QString &grp, const QString &what);
