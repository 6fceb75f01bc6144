#pragma once

#include "ui/clean/ScanLandingScreen.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <functional>
#include <optional>

// The landing screen of a toolkit tool that scans before it lists (the
// privacy and maintenance tools): the tool's title and description, the
// gradient rings with the tool's picture and a progress ring, the path and
// percentage of a running scan, one "Found Files" row, the round main button
// on its gradient plate ("Scan", "Stop", "View"), a second button
// ("Re-scan") and Home. The look follows the tool's scan-state entry and
// this screen's own run: fresh (never scanned in this run), scanning, done.
//
// Subclassing:
//  - startScan(feature, module): queue the engine's work (on scanDispatch)
//    with progressHandler(), percentHandler() and singleDoneHandler(); when
//    the run has ended, always (stopped, failed, nothing found), write the
//    records into the window and call finishScan(total) on the main thread.
//    The base marks the run before calling it; until finishScan no second
//    scan starts (canScan() is false), whatever the scan-state entry says.
//  - viewResults(): the move to the result screen; by default the tool's
//    "Detail" screen, sliding left.
//  - the texts and plate of each look: mainButtonTitle(), rescanTitle()
//    (none hides the second button), plateGradient(), rowTitle().
//  - scanAction() / rescanAction() when the two buttons share the roles
//    differently (by default: main = view / scan / stop, second = scan).
//  - stopScan() when the engine has its own stop (by default the scan-state
//    entry is set to suspend).
//  - showsRunningScan() when a run outlives the screen that started it;
//    percentText() for another reading of the progress.
// A subclass's loadView() may call the base's and then move or add views.
class ToolKitScanLandingViewController : public ScanLandingScreen<ToolKitSuperViewController>
{
    Q_OBJECT
public:
    enum class Look { fresh, scanning, done };

    // `queueLabel` names the screen's own concurrent queue.
    explicit ToolKitScanLandingViewController(const QString &queueLabel = QStringLiteral("scanDispatch"),
                                              QWidget *parent = nullptr);
    ~ToolKitScanLandingViewController() override;

    qint64 totalSize = 0;

    qint64 finder() const override;
    // Whether this screen started a run that has not finished yet.
    bool scanRunning() const { return m_running; }
    // The look shown now.
    Look look() const { return m_look; }

    // Texts, styles and the fresh or done look, from the scan-state entry.
    void setView() override;

    // The base's, then the percentage's first step.
    void startAnimation();

    // Scan control.
    virtual bool canScan() const;
    bool canSuspend() const;
    bool canWatch() const;
    // Puts the screen in the scanning look and starts a run.
    void scan();
    void scanAction() override;
    void rescanAction() override;
    bool watchAction();

    // Reports, on the main thread.
    void singleDone(qint64 index, qint64 size);
    void scanDone();
    // The end of the run: the row shows `total`, the done look follows.
    void finishScan(qint64 total);

    // singleDone() from any thread (see progressHandler()).
    std::function<void(qint64, qint64)> singleDoneHandler();

protected:
    void loadView() override;

    // --- what a tool fills in ---
    virtual void startScan(const FeatureInfo &feature, const ModuleInfoRef &module) = 0;
    virtual void stopScan();
    virtual void viewResults();
    virtual QString mainButtonTitle(Look look) const;
    virtual std::optional<QString> rescanTitle(Look look) const;
    virtual QString plateGradient(Look look) const;
    virtual QString rowTitle() const { return QStringLiteral("Found Files"); }
    // The row's figure for a finished scan's results: by default the sum
    // of the categories' sizes.
    virtual qint64 foundSize(const FeatureInfo &feature) const;
    // Whether the page shows a run going on (the scanning look, "Stop");
    // by default only this screen's own run.
    virtual bool showsRunningScan() const { return m_running; }

    // Main button title and plate of `look`, second button shown or hidden.
    void applyLook(Look look);

    std::optional<FeatureInfo> shownFeature() const override;
    void placeRows() override;
    Qt::Alignment rowSizeAlignment() const override { return Qt::AlignRight; }

private:
    std::optional<int> scanEntry() const;

    Look m_look = Look::fresh;
    bool m_running = false;
};

extern template class ScanLandingScreen<ToolKitSuperViewController>;
