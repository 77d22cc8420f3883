#pragma once
// "Print preview": the application forms one page at a time, with paging and
// a Print button that sends every page to the chosen printer.

#include "platform/print/Canvas.h"
#include "printing/orderforms.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;
class QWidget;

// Paging state of the forms, kept by the orders window between previews.
struct OrderPaging {
    int OrdersPerPage = 12;
    int CurrentPage = 1;
    int PageCount = 1;
};

class Tpreviewf : public QDialog {
    Q_OBJECT

public:
    // Draws one page (from 1) on a canvas of w x h pixels.
    using DrawPageFn = ovra::OrderPageFn;
    // The print dialog: the printer to use, or nullptr when it was cancelled.
    using ChoosePrinterFn = std::function<QPrinter *()>;

    static constexpr int PreviewWidth = 950;
    static constexpr int PreviewHeight = 672; // 950 x 210 / 297, rounded

    Tpreviewf(OrderPaging &paging, DrawPageFn drawPage, ChoosePrinterFn choosePrinter,
              QWidget *parent = nullptr);

    // The image's size; the picture is redrawn at the next page shown.
    void setImageSize(QSize size);
    const QImage &picture() const { return m_picture; }

    void FormShow();
    void FirstBtnClick();
    void PrevBtnClick();
    void NextBtnClick();
    void LastBtnClick();
    void PrnBtnClick();
    void ExitBtnClick();
    void FormResize();

    QToolButton *PrnBtn;
    QToolButton *FirstBtn;
    QToolButton *PrevBtn;
    QToolButton *NextBtn;
    QToolButton *LastBtn;
    QToolButton *ExitBtn;
    QLabel *StaticText1;
    QScrollArea *ScrollBox1;
    QLabel *Image1;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowPage(int page);
    void UpdateStatus();

    OrderPaging &m_paging;
    DrawPageFn m_drawPage;
    ChoosePrinterFn m_choosePrinter;
    QWidget *m_pageHolder;
    QImage m_picture;
};

// The Print flow of the orders window: paging for pageCount pages of forms
// (OrderFormPageCount), the preview on the first page, shown modally and
// freed on close.
void ShowOrderPreview(QWidget *parent, OrderPaging &paging, int pageCount,
                      Tpreviewf::DrawPageFn drawPage, Tpreviewf::ChoosePrinterFn choosePrinter);
