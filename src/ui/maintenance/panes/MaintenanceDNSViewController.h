#pragma once

#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

class MaintenanceDNSViewController : public ToolKitSuperViewController, public DarkBottomProtocol
{
    Q_OBJECT
public:
    using ToolKitSuperViewController::ToolKitSuperViewController;

    // Asks the helper to flush the resolver cache.
    void flushDNSAction(QObject *sender);
    void setDrakTopShadowView() override {}
};
