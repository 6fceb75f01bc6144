#pragma once

#include "ui/toolkit/ToolKitScanLandingViewController.h"

// The privacy tool's scan screen ("PrivacyOverview"): the browser-trace
// scan of Google Chrome, Firefox and Safari on the screen's own queue, its
// result written into the window's feature record, "View" to the result
// screen. A scan starts only when no privacy scan or clean is running
// anywhere, and every run ends on this screen with the done look.
class PrivacyOverViewViewController : public ToolKitScanLandingViewController
{
    Q_OBJECT
public:
    explicit PrivacyOverViewViewController(QWidget *parent = nullptr);

    // The privacy feature's identifier, the one the scan answers for.
    static constexpr qint64 kPrivacyFinder = 10;

    bool canScan() const override;

protected:
    void startScan(const FeatureInfo &feature, const ModuleInfoRef &module) override;
};
