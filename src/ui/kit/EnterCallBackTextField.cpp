#include "ui/kit/EnterCallBackTextField.h"

#include <QMouseEvent>

#include <cstdio>

EnterCallBackTextField::EnterCallBackTextField(QWidget *parent) : HoverTracking<QLabel>(parent)
{
    setProperty("kitClickable", true);
}

void EnterCallBackTextField::mouseDown()
{
    std::fputs("mouse down\n", stdout);
    std::fflush(stdout);
    if (callBack)
        callBack(path);
}

void EnterCallBackTextField::mousePressEvent(QMouseEvent *event)
{
    HoverTracking<QLabel>::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        mouseDown();
}

void EnterCallBackTextField::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
}

void EnterCallBackTextField::mouseExited()
{
    setCursor(Qt::ArrowCursor);
}
