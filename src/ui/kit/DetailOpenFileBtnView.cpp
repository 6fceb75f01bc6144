/*
 * Passes a click on either widget to pathaction::reveal with the current `path`, the button
 * through its clicked signal and the field through its mouseDown override.
 */
#include "ui/kit/DetailOpenFileBtnView.h"

#include "ui/kit/DetailWatchBtnView.h"

DetailOpenFileBtnView::DetailOpenFileBtnView(QWidget *parent) : PointingHand<Button>(parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] { mouseDown(); });
}

void DetailOpenFileBtnView::mouseDown()
{
    pathaction::reveal(path);
}

DetailDetailPathTextField::DetailDetailPathTextField(QWidget *parent) : ClickableTextField(parent) {}

void DetailDetailPathTextField::mouseDown()
{
    pathaction::reveal(path);
}
