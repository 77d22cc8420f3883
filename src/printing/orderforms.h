#pragma once
// "Application for Water" forms: the listed day and night orders on A4
// landscape sheets, twelve orders a page, two lines each (flow rates, then
// hours, per half-day), under a header naming the scheme, a user and the year.
// Everything is measured in millimetres of a 297 x 210 sheet mapped onto the
// canvas, so one routine draws the preview bitmap and the printer page.

#include "platform/print/Canvas.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QPrinter;

namespace ovra {

// One listed order as the form prints it.
struct OrderFormRow {
    int WEEKNO = 0;
    QString USERID;
    QString OPENTIME;
    int OrderTypeIndex = 0;               // 0 Original, 1 Additional, 2 Cancel
    std::array<std::optional<int>, 16> Q; // slot order; nullopt is NULL
    std::array<std::optional<int>, 16> H;
    std::optional<int> TOTALQ;
    std::optional<int> TOTALH;
    QDate WeekFrom;   // first date of the order's week
    QString UserName; // the user's name, for the page's head
};

// What the head of every page names.
struct OrderFormHeader {
    QString SchemeName;
    QString UserName;
    QString YearDescr; // "2013/2014"
    QDate Today;
    bool WeekStartsMonday = false; // scheme start day other than Sunday
};

constexpr int OrdersPerFormPage = 12;

// Pages needed for a list of orders: at least one, which then holds only the head.
int OrderFormPageCount(int orderCount, int ordersPerPage = OrdersPerFormPage);

// A list of several users' orders starts a new page at every change of user,
// so that each page lists one user's orders under that user's name; a list
// of one user fills its pages as they come. The index of each page's first
// row (one page, starting at 0, for no rows).
QList<int> OrderFormPageStarts(const QList<OrderFormRow> &rows,
                               int ordersPerPage = OrdersPerFormPage);
int OrderFormPageCount(const QList<OrderFormRow> &rows);

// Where each page of a list begins, and whether the list holds one user:
// worked out once for all the pages of a print.
struct OrderFormLayout {
    QList<int> PageStarts;
    bool OneUser = true;
};
OrderFormLayout OrderFormLayoutOf(const QList<OrderFormRow> &rows);

// The millimetre grid of the sheet on a canvas of W x H pixels.
class OrderFormGeometry {
public:
    OrderFormGeometry(int W, int H);
    int X(int mm) const; // trunc(mm * W / 297)
    int Y(int mm) const; // trunc(mm * H / 210)
    int P(int n) const;  // horizontal line n, 1 to 30
    int W() const { return m_w; }
    int H() const { return m_h; }
    // The 23 column boundaries in millimetres, left to right.
    static const std::array<int, 23> &Columns();

private:
    int m_w;
    int m_h;
    std::array<int, 31> m_p{};
};

// Texts of the order type index and of the weekday headings.
QString OrderTypeText(int orderTypeIndex);
QStringList WeekdayHeadings(bool weekStartsMonday);

// Draws page Page (from 1) of the forms: the head, then the orders of Rows
// that OrderFormPageStarts puts on that page. The head names the page's user
// when the list holds several, the header's user otherwise.
void DrawOrderPage(print::Canvas &Canvas, int Page, int W, int H, const OrderFormHeader &Header,
                   const QList<OrderFormRow> &Rows);
// The same with the layout of Rows already worked out.
void DrawOrderPage(print::Canvas &Canvas, int Page, int W, int H, const OrderFormHeader &Header,
                   const QList<OrderFormRow> &Rows, const OrderFormLayout &Layout);

// Draws page `page` of the forms on a canvas of w x h pixels.
using OrderPageFn = std::function<void(print::Canvas &canvas, int page, int w, int h)>;

// Prints every page landscape on the printer; the document is ended and the
// printer set back to portrait on every path.
void PrintOrderPages(QPrinter &printer, int pageCount, const OrderPageFn &drawPage);

} // namespace ovra
