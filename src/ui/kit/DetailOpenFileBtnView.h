#pragma once

#include "ui/kit/Button.h"
#include "ui/kit/PointingHand.h"

#include <QLabel>
#include <QUrl>

// Widgets of list rows that show their item in the file manager when
// clicked, and tell the user "Open File Fail" when that cannot be done.
// They show the pointing hand while the pointer is over them.

// The reveal button.
class DetailOpenFileBtnView : public PointingHand<Button>
{
    Q_OBJECT
public:
    explicit DetailOpenFileBtnView(QWidget *parent = nullptr);

    QUrl path;

protected:
    virtual void mouseDown();
};

// The path field of an item row.
class DetailDetailPathTextField : public ClickableTextField
{
    Q_OBJECT
public:
    explicit DetailDetailPathTextField(QWidget *parent = nullptr);

    QUrl path;

protected:
    void mouseDown() override;
};
