/*
 * Keeps an icon and paints it centred at the size it yields for the widget.
 */
#include "ui/kit/ImageView.h"

#include <QPainter>

ImageView::ImageView(QWidget *parent) : QWidget(parent) {}

void ImageView::setImage(const QIcon &image)
{
    m_image = image;
    update();
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap pixmap = m_image.pixmap(size(), devicePixelRatioF());
    // Pixmap sizes are in device pixels: 64 at ratio 2 is 32 wide, leaving 4 on each side of a 40
    // wide view.
    const QSizeF shown = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}
