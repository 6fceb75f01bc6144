#pragma once

#include "ui/toolkit/ToolKitScanLandingViewController.h"

// The maintenance tool's landing screen: the scan of its list categories
// with the shared rings, path, percentage and "Found Files" row. The main
// button opens the workspace ("View") or stops a running scan ("Stop"); the
// second button starts a scan ("Scan", then "Re-scan").
class MaintenanceOverViewViewController : public ToolKitScanLandingViewController
{
    Q_OBJECT
public:
    explicit MaintenanceOverViewViewController(QWidget *parent = nullptr);

    void scanAction() override;

protected:
    void startScan(const FeatureInfo &feature, const ModuleInfoRef &module) override;
    void viewResults() override;
};
