#include "ui/kit/DetailOpenFileBtnView.h"

#include "ui/kit/DetailWatchBtnView.h"

#include <QMouseEvent>

DetailOpenFileBtnView::DetailOpenFileBtnView(QWidget *parent) : Button(parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] { mouseDown(); });
}

void DetailOpenFileBtnView::mouseDown()
{
    pathaction::reveal(path);
}

void DetailOpenFileBtnView::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
}

void DetailOpenFileBtnView::mouseExited()
{
    setCursor(Qt::ArrowCursor);
}

DetailDetailPathTextField::DetailDetailPathTextField(QWidget *parent) : HoverTracking<QLabel>(parent)
{
    setProperty("kitClickable", true);
}

void DetailDetailPathTextField::mouseDown()
{
    pathaction::reveal(path);
}

void DetailDetailPathTextField::mousePressEvent(QMouseEvent *event)
{
    HoverTracking<QLabel>::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        mouseDown();
}

void DetailDetailPathTextField::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
}

void DetailDetailPathTextField::mouseExited()
{
    setCursor(Qt::ArrowCursor);
}
