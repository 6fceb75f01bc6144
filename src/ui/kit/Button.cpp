/*
 * Holds a button's title, image position and bezel settings, and leaves the drawing to a
 * replaceable cell. The title string lives twice, in the tool button's text and in the stored
 * attributed title, and comparing the two tells whether the attributes still apply. Painting runs
 * from the backing layer to the cell, which reads the settings back from the button.
 */
#include "ui/kit/Button.h"

#include "ui/kit/ButtonCell.h"

#include <QPainter>

Button::Button(QWidget *parent) : HoverTracking<QToolButton>(parent)
{
    setCell(std::make_unique<ButtonCell>());
}

Button::~Button() = default;

void Button::setCell(std::unique_ptr<ButtonCell> cell)
{
    // A null argument gives the plain cell, so m_cell is never null once the constructor has run;
    // painting and hover use it unchecked. The cell also needs its control set, because its layout
    // methods read the button from there.
    m_cell = cell ? std::move(cell) : std::make_unique<ButtonCell>();
    m_cell->setControlView(this);
    update();
}

AttributedString Button::attributedTitle() const
{
    // A later setText leaves the stored title behind; the differing strings then select the plain
    // title.
    if (m_hasAttributedTitle && m_attributedTitle.string == text())
        return m_attributedTitle;
    AttributedString plain;
    plain.string = text();
    plain.attributes.font = font();
    plain.attributes.foregroundColor = palette().color(QPalette::ButtonText);
    plain.attributes.alignment = Qt::AlignHCenter;
    return plain;
}

void Button::setAttributedTitle(const AttributedString &title)
{
    m_attributedTitle = title;
    m_hasAttributedTitle = true;
    setText(title.string);
    setFont(title.attributes.font);
    updateGeometry();
    update();
}

void Button::setBezelStyle(BezelStyle style)
{
    m_bezelStyle = style;
    update();
}

void Button::setBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

int Button::imagePosition() const
{
    switch (toolButtonStyle()) {
    case Qt::ToolButtonIconOnly: return ImageOnly;
    case Qt::ToolButtonTextOnly: return NoImage;
    case Qt::ToolButtonTextBesideIcon: return ImageLeft;
    case Qt::ToolButtonTextUnderIcon: return ImageAbove;
    case Qt::ToolButtonFollowStyle: break;
    }
    return text().isEmpty() ? ImageOnly : ImageLeft;
}

void Button::setImagePosition(int position)
{
    // Qt has fewer styles than there are positions, so some do not survive a round trip:
    // ImageRight reads back as ImageLeft, ImageBelow as ImageAbove and ImageOverlaps as ImageOnly.
    switch (position) {
    case NoImage: setToolButtonStyle(Qt::ToolButtonTextOnly); break;
    case ImageOnly:
    case ImageOverlaps: setToolButtonStyle(Qt::ToolButtonIconOnly); break;
    case ImageAbove:
    case ImageBelow: setToolButtonStyle(Qt::ToolButtonTextUnderIcon); break;
    default: setToolButtonStyle(Qt::ToolButtonTextBesideIcon); break;
    }
}

QSize Button::sizeHint() const
{
    const QSizeF title = attributedTitle().size();
    const QSize icon = this->icon().isNull() ? QSize() : iconSize();
    switch (imagePosition()) {
    case NoImage: return QSize(qCeil(title.width()) + 16, qCeil(title.height()) + 8);
    case ImageOnly: return icon + QSize(8, 8);
    case ImageAbove:
    case ImageBelow:
        return QSize(qMax(icon.width(), qCeil(title.width())) + 16, icon.height() + qCeil(title.height()) + 12);
    // A 20 by 20 icon beside a 60 by 16 title asks for 100 by 28.
    default: return QSize(icon.width() + qCeil(title.width()) + 20, qMax(icon.height(), qCeil(title.height())) + 8);
    }
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const Layer *l = layer())
        l->paint(painter, QRectF(rect()));
    // Set after the layer is painted, so a press dims the cell's drawing but not the layer.
    if (isDown())
        painter.setOpacity(0.75);
    m_cell->drawWithFrame(painter, QRectF(rect()), this);
}

void Button::enterEvent(QEnterEvent *event)
{
    HoverTracking<QToolButton>::enterEvent(event);
    m_cell->mouseEntered();
}

void Button::leaveEvent(QEvent *event)
{
    HoverTracking<QToolButton>::leaveEvent(event);
    m_cell->mouseExited();
}
