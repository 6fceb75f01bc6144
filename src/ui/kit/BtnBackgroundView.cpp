/*
 * Changes a view's layer shadow as the pointer enters or leaves, through one helper that writes
 * offset, path, opacity and colour and then asks for a repaint. The helper returns at once when
 * the view has no layer, so handlers that need the shadow to appear call setWantsLayer first.
 */
#include "ui/kit/BtnBackgroundView.h"

namespace {

// Sets the shadow of a layer to a rectangle inset from the bounds.
void setShadow(View *view, QPointF offset, double inset, float opacity, const QColor &color)
{
    Layer *layer = view->layer();
    if (!layer)
        return;
    const QRectF bounds(view->rect());
    layer->shadowOffset = offset;
    // With inset 10, a 100 by 40 view gets an 80 by 20 path, measured from its size at this call.
    layer->shadowPath = bounds.adjusted(inset, inset, -inset, -inset);
    layer->shadowOpacity = opacity;
    layer->shadowColor = color;
    view->update();
}

} // namespace

BtnBackgroundView::BtnBackgroundView(QWidget *parent) : HoverShadowView(parent) {}

void BtnBackgroundView::updateStep()
{
    count += 1;
    if (count >= 4) {
        if (timer)
            timer->stop();
        // Clearing the QPointer lets go of the timer without deleting it.
        timer = nullptr;
        return;
    }
    setShadow(this, QPointF(0, 0), 13 - count, 1.0f, Qt::black);
}

void BtnBackgroundView::mouseEntered()
{
    setWantsLayer(true);
    setShadow(this, QPointF(0, 0), 10, 0.2f, Qt::black);
}

void BtnBackgroundView::mouseExited()
{
    setWantsLayer(true);
    setShadow(this, QPointF(0, 0), 13, 1.0f, Qt::black);
}

ScanBtnBGView::ScanBtnBGView(QWidget *parent) : HoverShadowView(parent) {}

void ScanBtnBGView::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
    setWantsLayer(true);
    setShadow(this, QPointF(0, 0), 8, 0.3f, Qt::transparent);
}

void ScanBtnBGView::mouseExited()
{
    setCursor(Qt::ArrowCursor);
    setShadow(this, QPointF(4, 4), 4, 0.5f, Qt::transparent);
}
