#pragma once

#include "ui/kit/Button.h"
#include "ui/kit/HoverTracking.h"

#include <QLabel>
#include <QUrl>

// Widgets of list rows that show their item in the file manager when
// clicked, and tell the user "Open File Fail" when that cannot be done.
// They show the pointing hand while the pointer is over them.

// The reveal button.
class DetailOpenFileBtnView : public Button
{
    Q_OBJECT
public:
    explicit DetailOpenFileBtnView(QWidget *parent = nullptr);

    QUrl path;

protected:
    virtual void mouseDown();
    void mouseEntered() override;
    void mouseExited() override;
};

// The path field of an item row.
class DetailDetailPathTextField : public HoverTracking<QLabel>
{
    Q_OBJECT
public:
    explicit DetailDetailPathTextField(QWidget *parent = nullptr);

    QUrl path;

protected:
    virtual void mouseDown();
    void mousePressEvent(QMouseEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
};
