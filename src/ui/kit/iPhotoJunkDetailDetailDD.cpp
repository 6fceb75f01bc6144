/*
 * Supplies an item list whose rows come unchanged from the base class, and a separate row widget
 * that positions its outlets from its own width and height.
 */
#include "ui/kit/iPhotoJunkDetailDetailDD.h"

#include "ui/kit/CellOutlets.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailOpenFileBtnView.h"
#include "ui/kit/DetailWatchBtnView.h"
#include "ui/kit/ImageView.h"

iPhotoJunkDetailDetailDD::iPhotoJunkDetailDetailDD(QList<DetailInfoRef> details, QString cellName, QWidget *controller,
                                                   QObject *parent)
    : DetailDetailDD(std::move(details), std::move(cellName), controller, parent)
{}

QWidget *iPhotoJunkDetailDetailDD::viewForItem(OutlineView *outlineView, const DetailInfo *item)
{
    return DetailDetailDD::viewForItem(outlineView, item);
}

iPhotoJunkDetailCellView::iPhotoJunkDetailCellView(QWidget *parent) : TableCellView(parent)
{
    celloutlets::make(this, checkBtn, imageViews, titleTextField, pathTextField, sizeTextField, dateTextField, viewBtn,
                      openBtn);
    viewBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    openBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void iPhotoJunkDetailCellView::layoutSubviews()
{
    const int w = width();
    const int h = height();
    checkBtn->setGeometry(12, (h - 22) / 2, 22, 22);
    imageViews->setGeometry(42, 4, h - 8, h - 8);
    // The picture is a square of h - 8 starting at 42, so it ends 8 pixels before this edge.
    const int textLeft = 42 + h;
    const int buttons = 2 * 28;
    const int columns = 90 + 90;
    // At w = 600 and h = 50 the text starts at 92 and is 256 wide; size follows at 356, date at
    // 444 and the buttons at 536. A narrow row shrinks the text to zero instead of giving it a
    // negative width.
    const int textWidth = qMax(0, w - textLeft - columns - buttons - 16);
    titleTextField->setGeometry(textLeft, 4, textWidth, h / 2 - 4);
    pathTextField->setGeometry(textLeft, h / 2, textWidth, h / 2 - 4);
    sizeTextField->setGeometry(textLeft + textWidth + 8, 0, 84, h);
    dateTextField->setGeometry(textLeft + textWidth + 96, 0, 84, h);
    viewBtn->setGeometry(w - buttons - 8, (h - 24) / 2, 24, 24);
    openBtn->setGeometry(w - 36, (h - 24) / 2, 24, 24);
}
