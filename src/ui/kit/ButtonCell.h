#pragma once

#include "ui/kit/AttributedString.h"

#include <QIcon>
#include <QRectF>

class Button;
class QPainter;

// How a button draws itself: its bezel, then its image and title laid out
// in the cell frame. Each step is its own operation so that a subclass can
// move one part without redrawing the others; the drawing steps return the
// rectangle they drew in.
class ButtonCell
{
public:
    ButtonCell() = default;
    virtual ~ButtonCell() = default;

    Button *controlView() const { return m_control; }
    void setControlView(Button *control) { m_control = control; }
    // The title the cell draws: the button's attributed title.
    AttributedString attributedStringValue() const;

    virtual void drawWithFrame(QPainter &painter, const QRectF &cellFrame, Button *controlView);
    virtual void drawBezelWithFrame(QPainter &painter, const QRectF &frame, Button *controlView);
    virtual void drawInteriorWithFrame(QPainter &painter, const QRectF &cellFrame, Button *controlView);
    virtual QRectF drawImage(QPainter &painter, const QIcon &image, const QRectF &frame, Button *controlView);
    virtual QRectF drawTitle(QPainter &painter, const AttributedString &title, const QRectF &frame,
                             Button *controlView);

    virtual QRectF drawingRectForBounds(const QRectF &bounds) const;
    virtual QRectF titleRectForBounds(const QRectF &bounds) const;
    virtual QRectF imageRectForBounds(const QRectF &bounds) const;

    virtual void mouseEntered() {}
    virtual void mouseExited() {}

private:
    Button *m_control = nullptr;
};

// The cell of the photo- and mail-junk result screens' clean and back
// buttons: the bezel overhangs the frame by 10 points on every side, and
// the title sits one point higher.
class BackBtnCellView : public ButtonCell
{
public:
    void drawWithFrame(QPainter &painter, const QRectF &cellFrame, Button *controlView) override;
    QRectF drawTitle(QPainter &painter, const AttributedString &title, const QRectF &frame,
                     Button *controlView) override;
};

// The cell of the screens' main action buttons: the bezel overhangs the
// frame, and the title is raised by an eighth of its own height so that it
// looks centred in the larger bezel.
class CenterBtnCellView : public ButtonCell
{
public:
    void drawWithFrame(QPainter &painter, const QRectF &cellFrame, Button *controlView) override;
    QRectF titleRectForBounds(const QRectF &bounds) const override;
    QRectF drawingRectForBounds(const QRectF &bounds) const override;
    void mouseEntered() override;
    void mouseExited() override;
};
