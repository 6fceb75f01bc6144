#include "ui/kit/BtnView.h"

BtnView::BtnView(QWidget *parent) : QToolButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}
