#pragma once

#include "ui/shell/TabViewController.h"

#include <QString>

// The cleaning and toolkit pages of the main window: each holds its
// "regular" layout (child 0) and its "pro" layout (child 1) and shows the one
// its module's variant names. The top bar writes `version` before the page
// is shown; showing it with any other variant stops the program.
class BottomCommontTabViewController : public TabViewController
{
    Q_OBJECT
public:
    explicit BottomCommontTabViewController(QWidget *parent = nullptr);

    QString version;
    int currentIndex = 0;

    void viewWillAppear() override;
};

class BottomCleanMainTabView : public BottomCommontTabViewController
{
    Q_OBJECT
public:
    using BottomCommontTabViewController::BottomCommontTabViewController;
};

class BottomToolKitTabView : public BottomCommontTabViewController
{
    Q_OBJECT
public:
    using BottomCommontTabViewController::BottomCommontTabViewController;
};
