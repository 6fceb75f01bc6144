#pragma once

#include "ui/kit/HoverTracking.h"
#include "ui/kit/LayerBacked.h"

#include <QWidget>

// A plain view that can be layer-backed: once it wants a layer, the layer's
// background, gradient, corners, border and shadow are painted behind its
// contents. Subclasses draw above the layer in `draw`.
class View : public HoverTracking<QWidget>, public LayerBacked
{
    Q_OBJECT
public:
    explicit View(QWidget *parent = nullptr);

    virtual int tag() const { return -1; }

protected:
    virtual void draw(QPainter &painter, const QRectF &dirtyRect);
    void paintEvent(QPaintEvent *event) override;
    void layerChanged() override { update(); }
};
