#pragma once
// Alt+letter for every button, labelled box and menu item, as desktop
// software has them. A window shown for the first time gets a letter on each
// button and buddied label that has none, and a menu each time it opens:
// the letters already set stay, the others take the first letter of a word
// still free in that window (menu), else any free letter.

class QWidget;

// Once, after the QApplication is made: every window and menu from then on.
void InstallAccelerators();

// The same for one window (or menu) at once.
void AddAccelerators(QWidget *window);
