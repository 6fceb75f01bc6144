#pragma once

#include "ui/toolkit/ToolKitScanLandingViewController.h"

// The uninstaller's scan page in its toolkit window ("UninstallerOverview"):
// the shared scan landing screen driving the uninstaller engine. When a scan
// ends the window's feature record holds one category per application, which
// the result page reads.
class UninstallerScanOverViewController : public ToolKitScanLandingViewController
{
    Q_OBJECT
public:
    // The uninstaller's feature identifier: the page scans only for it.
    static constexpr qint64 kUninstallerFinder = 8;

    explicit UninstallerScanOverViewController(QWidget *parent = nullptr);
    ~UninstallerScanOverViewController() override;

    // Only for the uninstaller's feature, and only when no scan is marked
    // running or stopping.
    bool canScan() const override;

protected:
    void startScan(const FeatureInfo &feature, const ModuleInfoRef &module) override;
    bool showsRunningScan() const override;

private:
    void updateFeatureDone(const FeatureInfo &feature, qint64 total);
    std::optional<int> entry() const;
};
