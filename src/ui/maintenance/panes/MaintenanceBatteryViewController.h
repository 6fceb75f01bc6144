#pragma once

#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

class MaintenanceBatteryViewController : public ToolKitSuperViewController, public DarkBottomProtocol
{
    Q_OBJECT
public:
    using ToolKitSuperViewController::ToolKitSuperViewController;

    void setDrakTopShadowView() override {}
};
