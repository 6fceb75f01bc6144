/*
 * Draws a button in two passes, the bezel first and then the image and title, each placed by a
 * rectangle method that starts from drawingRectForBounds. The steps are virtual and call one
 * another, so a subclass that overrides one changes what the inherited drawWithFrame does. Layout
 * reads the button stored by setControlView while drawing uses the one passed in; Button supplies
 * itself for both, and they have to stay the same for the parts to line up.
 */
#include "ui/kit/ButtonCell.h"

#include "ui/kit/Button.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kSpacing = 4;

QSizeF imageSizeIn(const Button *control, const QRectF &bounds)
{
    if (!control || control->icon().isNull())
        return {};
    const QSizeF wanted = control->iconSize();
    // Width and height are limited separately: a 32 by 32 icon in a 100 by 20 area gives 32 by 20.
    // The proportions are kept later, in drawImage, which centres the pixmap it really gets.
    return wanted.boundedTo(bounds.size());
}

QSizeF titleSizeOf(const Button *control)
{
    if (!control || control->text().isEmpty())
        return {};
    return control->attributedTitle().size();
}

} // namespace

AttributedString ButtonCell::attributedStringValue() const
{
    return m_control ? m_control->attributedTitle() : AttributedString{};
}

void ButtonCell::drawWithFrame(QPainter &painter, const QRectF &cellFrame, Button *controlView)
{
    drawBezelWithFrame(painter, cellFrame, controlView);
    drawInteriorWithFrame(painter, cellFrame, controlView);
}

void ButtonCell::drawBezelWithFrame(QPainter &painter, const QRectF &frame, Button *controlView)
{
    if (!controlView || !controlView->isBordered())
        return;
    // Half a unit inwards puts the one-unit outline wholly inside the frame; on the frame's edge,
    // half of it would be cut off.
    const QRectF r = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    double radius = 4;
    if (controlView->bezelStyle() == Button::BezelStyle::RoundRect
        || controlView->bezelStyle() == Button::BezelStyle::Circular)
        radius = r.height() / 2;
    painter.save();
    painter.setPen(QPen(controlView->palette().color(QPalette::Mid), 1));
    painter.setBrush(controlView->palette().color(controlView->isDown() ? QPalette::Mid : QPalette::Button));
    painter.drawRoundedRect(r, radius, radius);
    painter.restore();
}

void ButtonCell::drawInteriorWithFrame(QPainter &painter, const QRectF &cellFrame, Button *controlView)
{
    if (!controlView)
        return;
    const int position = controlView->imagePosition();
    if (position != Button::NoImage && !controlView->icon().isNull())
        drawImage(painter, controlView->icon(), imageRectForBounds(cellFrame), controlView);
    if (position != Button::ImageOnly && !controlView->text().isEmpty())
        drawTitle(painter, attributedStringValue(), titleRectForBounds(cellFrame), controlView);
}

QRectF ButtonCell::drawImage(QPainter &painter, const QIcon &image, const QRectF &frame, Button *controlView)
{
    const QIcon::Mode mode = controlView && !controlView->isEnabled() ? QIcon::Disabled : QIcon::Normal;
    const QSize size = frame.size().toSize();
    if (!size.isEmpty()) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QPixmap pixmap = image.pixmap(size, dpr, mode);
        // An icon may return a smaller pixmap than asked for, and its size counts device pixels:
        // 64 pixels at ratio 2 cover 32 units. Centring that size avoids stretching the image to
        // the frame.
        const QSizeF shown = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
        const QRectF target(frame.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    }
    return frame;
}

QRectF ButtonCell::drawTitle(QPainter &painter, const AttributedString &title, const QRectF &frame, Button *controlView)
{
    const TextAttributes &a = title.attributes;
    // The title's own alignment decides the horizontal place only; vertical centring is added in
    // every case.
    const Qt::Alignment alignment = a.alignment.value_or(Qt::AlignHCenter) | Qt::AlignVCenter;
    painter.save();
    painter.setFont(a.font);
    if (a.backgroundColor && a.backgroundColor->alpha() > 0) {
        const QRectF text = painter.boundingRect(frame, int(alignment), title.string);
        painter.fillRect(text, *a.backgroundColor);
    }
    QColor color = a.foregroundColor;
    // Scales the colour's own alpha, so a half-transparent title goes from 0.5 to 0.225 when
    // disabled.
    if (controlView && !controlView->isEnabled())
        color.setAlphaF(color.alphaF() * 0.45f);
    painter.setPen(color);
    painter.drawText(frame, int(alignment), title.string);
    painter.restore();
    return frame;
}

QRectF ButtonCell::drawingRectForBounds(const QRectF &bounds) const
{
    return bounds;
}

QRectF ButtonCell::imageRectForBounds(const QRectF &bounds) const
{
    const QRectF area = drawingRectForBounds(bounds);
    const QSizeF image = imageSizeIn(m_control, area);
    const QSizeF title = titleSizeOf(m_control);
    const int position = m_control ? m_control->imagePosition() : Button::ImageOnly;
    QPointF origin;
    switch (position) {
    case Button::ImageAbove: {
        // Image, gap and title are centred as one block. In an area 60 high, a 32 high image and a
        // 16 high title make 52, so the image spans 4 to 36 and the title 40 to 56. An empty title
        // adds no gap.
        const double total = image.height() + (title.isEmpty() ? 0 : kSpacing + title.height());
        origin = QPointF(area.center().x() - image.width() / 2, area.center().y() - total / 2);
        break;
    }
    case Button::ImageLeft: {
        const double total = image.width() + (title.isEmpty() ? 0 : kSpacing + title.width());
        origin = QPointF(area.center().x() - total / 2, area.center().y() - image.height() / 2);
        break;
    }
    // The remaining positions centre the image in the area, whatever the title's size.
    default: origin = area.center() - QPointF(image.width() / 2, image.height() / 2); break;
    }
    return QRectF(origin, image);
}

QRectF ButtonCell::titleRectForBounds(const QRectF &bounds) const
{
    const QRectF area = drawingRectForBounds(bounds);
    const QSizeF title = titleSizeOf(m_control);
    const int position = m_control ? m_control->imagePosition() : Button::NoImage;
    const bool hasImage = m_control && !m_control->icon().isNull();
    if (position == Button::ImageAbove && hasImage) {
        // Takes the original bounds, not `area`: imageRectForBounds applies drawingRectForBounds
        // itself, and a subclass's inset would otherwise count twice.
        const QRectF image = imageRectForBounds(bounds);
        return QRectF(area.left(), image.bottom() + kSpacing, area.width(), title.height());
    }
    if (position == Button::ImageLeft && hasImage) {
        const QRectF image = imageRectForBounds(bounds);
        const double left = image.right() + kSpacing;
        // The title gets all the width right of the image, and drawTitle aligns it in there. In an
        // area 120 wide, a 20 wide image and a 56 wide title start at 20, so the title's frame
        // runs from 44 to 120.
        return QRectF(left, area.center().y() - title.height() / 2, area.right() - left, title.height());
    }
    return QRectF(area.left(), area.center().y() - title.height() / 2, area.width(), title.height());
}

void BackBtnCellView::drawWithFrame(QPainter &painter, const QRectF &cellFrame, Button *controlView)
{
    // The frame's origin is dropped, which suits Button because it passes its rect at 0,0. A 100
    // by 30 frame becomes 120 by 50 from -10,-10, with the same centre.
    ButtonCell::drawWithFrame(painter, QRectF(-10, -10, cellFrame.width() + 20, cellFrame.height() + 20), controlView);
}

QRectF BackBtnCellView::drawTitle(QPainter &painter, const AttributedString &title, const QRectF &frame,
                                  Button *controlView)
{
    return ButtonCell::drawTitle(painter, title, frame.translated(0, -1), controlView);
}

void CenterBtnCellView::drawWithFrame(QPainter &painter, const QRectF &cellFrame, Button *controlView)
{
    // The larger frame reaches 7.5 above and 12.5 below, so its centre lies 2.5 lower than the
    // button's. The raised title makes up for much of that: one 16 high moves up by 2.
    ButtonCell::drawWithFrame(painter, QRectF(-10, -7.5, cellFrame.width() + 20, cellFrame.height() + 20), controlView);
}

QRectF CenterBtnCellView::titleRectForBounds(const QRectF &bounds) const
{
    QRectF rect = ButtonCell::titleRectForBounds(bounds);
    rect.moveTop(rect.top() - attributedStringValue().size().height() / 8);
    return rect;
}

QRectF CenterBtnCellView::drawingRectForBounds(const QRectF &bounds) const
{
    return ButtonCell::drawingRectForBounds(bounds);
}

void CenterBtnCellView::mouseEntered()
{
    ButtonCell::mouseEntered();
}

void CenterBtnCellView::mouseExited()
{
    ButtonCell::mouseExited();
}
