#pragma once

#include "ui/clean/FeatureWindowScreens.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

class ToolKitRootViewController;

// The top bar of a toolkit window (see FeatureWindowTopBar).
class ToolKitTopViewController : public FeatureWindowTopBar<ToolKitSuperViewController, ToolKitRootViewController>
{
    Q_OBJECT
public:
    explicit ToolKitTopViewController(QWidget *parent = nullptr);
};

extern template class FeatureWindowTopBar<ToolKitSuperViewController, ToolKitRootViewController>;
