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
    // The uninstaller's feature identifier in `modules` (its registry entry,
    // told by its image): each edition numbers its tools its own way.
    static std::optional<qint64> uninstallerFinder(const QList<ModuleInfoRef> &modules);

    explicit UninstallerScanOverViewController(QWidget *parent = nullptr);
    ~UninstallerScanOverViewController() override;

    // Only for the uninstaller's feature, and only when no scan is marked
    // running or stopping.
    bool canScan() const override;

protected:
    void startScan(const FeatureInfo &feature, const ModuleInfoRef &module) override;
    bool showsRunningScan() const override;
    // Each thing to remove once: a package two launchers stand for counts once.
    qint64 foundSize(const FeatureInfo &feature) const override;

private:
    void updateFeatureDone(const FeatureInfo &feature, qint64 total);
    std::optional<int> entry() const;
};
