#include "ui/privacy/PrivacyOverViewViewController.h"

#include "core/Service.h"
#include "engines/privacy/PrivacyService.h"

#include <QPointer>

PrivacyOverViewViewController::PrivacyOverViewViewController(QWidget *parent)
    : ToolKitScanLandingViewController(QStringLiteral("scanDispatch"), parent)
{
    setObjectName(QStringLiteral("PrivacyOverViewViewController"));
}

bool PrivacyOverViewViewController::canScan() const
{
    // The engine's one database connection: a clean of the result screen,
    // or a scan of another window, must have ended first.
    return ToolKitScanLandingViewController::canScan() && !PrivacyService::isRunning();
}

void PrivacyOverViewViewController::startScan(const FeatureInfo &feature, const ModuleInfoRef &module)
{
    QPointer<PrivacyOverViewViewController> self(this);
    auto done = [self](const FeatureInfo &result, qint64 total) {
        if (!self)
            return;
        if (ToolKitWindowProtocol *window = self->toolkitWindow())
            window->setFeatureInfo(result);
        self->finishScan(total);
    };
    const QString version = module ? module->version : QString();
    auto progress = progressHandler();
    // The engine reports its steps on the main queue already.
    auto percent = [self](float step) {
        if (self)
            self->showPercent(step);
    };
    auto single = singleDoneHandler();
    const DispatchQueueRef queue = scanDispatch;
    scanDispatch->async([feature, version, progress, percent, single, done, queue] {
        if (feature.finder != kPrivacyFinder) {
            // No scan answers for another feature; the run still ends, with
            // nothing found, so the screen never stays on "Stop".
            DispatchQueue::main()->async([feature, done] {
                Service::ScanStatus::setValue(feature.finder, ScanState::end);
                FeatureInfo empty = feature;
                empty.categoryInfo.clear();
                done(empty, 0);
            });
            return;
        }
        PrivacyService::scanPrivacy(
            feature, version, progress, percent, [single](int index, qint64 size) { single(index, size); }, done,
            queue);
    });
}
