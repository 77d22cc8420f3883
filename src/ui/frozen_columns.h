#pragma once
// The leading columns of a wide list kept in place while the others scroll
// (the key columns of the order lists beside their forty slot columns): a
// second view over the same rows, laid over the list's left edge, sharing
// its model, selection and vertical scrolling.

#include <QObject>

class QTableView;

class FrozenColumns : public QObject {
    Q_OBJECT
public:
    // Keeps columns 0 to count - 1 of grid in place; owned by the grid.
    FrozenColumns(QTableView *grid, int count);

    QTableView *view() const { return m_frozen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hideScrollingColumns();
    void place();

    QTableView *m_grid;
    QTableView *m_frozen;
    int m_count;
};
