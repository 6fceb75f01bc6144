#pragma once

#include "ui/clean/CleanSuperViewController.h"
#include "ui/clean/FeatureWindowScreens.h"

class CleanRootViewController;

// The top bar of a cleaning feature window (see FeatureWindowTopBar).
class TopViewController : public FeatureWindowTopBar<CleanSuperViewController, CleanRootViewController>
{
    Q_OBJECT
public:
    explicit TopViewController(QWidget *parent = nullptr);
};

extern template class FeatureWindowTopBar<CleanSuperViewController, CleanRootViewController>;
