#pragma once

#include "ui/clean/CleanSuperViewController.h"
#include "ui/clean/FeatureWindowScreens.h"

// The content of a cleaning feature window (see FeatureWindowRoot).
class CleanRootViewController : public FeatureWindowRoot<CleanSuperViewController>
{
    Q_OBJECT
public:
    CleanRootViewController(ViewController *top = nullptr, ViewController *screens = nullptr,
                            QWidget *parent = nullptr);
};

extern template class FeatureWindowRoot<CleanSuperViewController>;
