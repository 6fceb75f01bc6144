/*
 * Swaps the image and the cursor of the home and back buttons as the pointer enters and leaves,
 * looking each image up by name on every change; the other two classes add a constructor and leave
 * their pointer feedback to PointingHand.
 */
#include "ui/kit/BtnView.h"

#include "ui/kit/Images.h"

BtnView::BtnView(QWidget *parent) : PointingHand<Button>(parent) {}

HomeBackView::HomeBackView(QWidget *parent) : Button(parent) {}

void HomeBackView::mouseEntered()
{
    setImage(Images::named(QStringLiteral("cHome")));
    setCursor(Qt::PointingHandCursor);
}

void HomeBackView::mouseExited()
{
    setCursor(Qt::ArrowCursor);
    setImage(Images::named(QStringLiteral("Home")));
}

NewBackBtnView::NewBackBtnView(QWidget *parent) : Button(parent) {}

void NewBackBtnView::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
    setImage(Images::named(QStringLiteral("cBack")));
}

void NewBackBtnView::mouseExited()
{
    setCursor(Qt::ArrowCursor);
    setImage(Images::named(QStringLiteral("Back")));
}

WatchBtnView::WatchBtnView(QWidget *parent) : PointingHand<Button>(parent) {}
