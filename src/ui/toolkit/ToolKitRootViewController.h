#pragma once

#include "ui/clean/FeatureWindowScreens.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

// The content of a toolkit window (see FeatureWindowRoot); it names the
// window already while the window is first shown.
class ToolKitRootViewController : public FeatureWindowRoot<ToolKitSuperViewController>
{
    Q_OBJECT
public:
    ToolKitRootViewController(ViewController *top = nullptr, ViewController *screens = nullptr,
                              QWidget *parent = nullptr);

    void viewWillAppear() override;
};

extern template class FeatureWindowRoot<ToolKitSuperViewController>;
