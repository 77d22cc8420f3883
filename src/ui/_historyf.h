#pragma once
// The changes of one row, newest first, in the words of the windows: when,
// who on which computer, with which program and window, and what changed.

#include "db/history.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

class Thistoryf : public QDialog {
    Q_OBJECT
public:
    Thistoryf(const QString &title, const QList<ovra::HistoryEntry> &entries, bool weekStartsMonday,
              QWidget *parent = nullptr);

    QLabel *TitleLbl = nullptr;
    QTableWidget *HistoryGrid = nullptr;
    QLabel *EmptyLbl = nullptr; // when nothing of the row is recorded
    QPushButton *CloseBtn = nullptr;
};

// Reads the row's history and shows it modally.
void ShowHistory(QWidget *parent, const QString &title, const ovra::HistoryFilter &filter);
