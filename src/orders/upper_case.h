#pragma once
// Boxes whose typed text is forced to upper case (user ids, week numbers,
// flow rates), the way the office has always typed them.

#include <QString>

class QComboBox;
class QLineEdit;

void ForceUpperCase(QLineEdit *edit);
void ForceUpperCase(QComboBox *box); // an editable box

// Sets the text of an editable drop-down: selects the item when the list has
// it, else puts the text in the edit part. Emits no change signals.
void SetBoxText(QComboBox *box, const QString &text);
