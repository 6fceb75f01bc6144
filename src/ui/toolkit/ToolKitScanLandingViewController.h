#pragma once

#include "core/DispatchQueue.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/AttributedString.h"
#include "ui/kit/Layer.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>

class BtnView;
class Button;
class DrawCyclesView;
class HomeBackView;
class ImageView;
class QLabel;
class QPropertyAnimation;
class ScanAnimationView;
class ScanBtnBGView;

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
class ToolKitScanLandingViewController : public ToolKitSuperViewController, public SwitchLanguageProtocol,
                                         public DarkBottomProtocol
{
    Q_OBJECT
public:
    enum class Look { fresh, scanning, done };

    // `queueLabel` names the screen's own concurrent queue.
    explicit ToolKitScanLandingViewController(const QString &queueLabel = QStringLiteral("scanDispatch"),
                                              QWidget *parent = nullptr);
    ~ToolKitScanLandingViewController() override;

    // Outlets.
    QPointer<QLabel> scanPath;
    QPointer<QLabel> scanPercent;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descLabel;
    QPointer<BtnView> scanBtn;
    QPointer<ScanBtnBGView> scanBgView;
    QPointer<QWidget> categoryCustomView;
    QPointer<ImageView> scanCircleImageView;
    QPointer<QWidget> scanCircleBgView;
    QPointer<Button> rescanBtn;
    QPointer<HomeBackView> backBtn;

    // The result row's views (dot, title, size) under key 0.
    QMap<qint64, QList<QWidget *>> cateArray;
    const DispatchQueueRef scanDispatch;
    float percent = 0;
    qint64 totalSize = 0;
    bool updateCircleView = true;
    QPointer<QWidget> darkTopShadowView;
    QPointer<DrawCyclesView> middleEdgeBg;
    QPointer<ScanAnimationView> animaCycle;
    std::optional<GradientLayer> btnBGLayer;
    int scanDoneStatus = 0;
    // The running shrink-and-move of the centre picture, if any.
    QPointer<QPropertyAnimation> scalAnimation;

    // The window's feature identifier; -1 when it cannot be reached.
    qint64 finder() const;
    // Whether this screen started a run that has not finished yet.
    bool scanRunning() const { return m_running; }
    // The look shown now.
    Look look() const { return m_look; }

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;
    void SwitchLanguage() override;
    // Texts, styles and the fresh or done look, from the scan-state entry.
    virtual void setView();

    // Rings and animation.
    void setCricleView();
    void setAnimation();
    void startAnimation();

    // Scan control.
    virtual bool canScan() const;
    bool canSuspend() const;
    bool canWatch() const;
    // Puts the screen in the scanning look and starts a run.
    void scan();
    virtual void scanAction();
    virtual void rescanAction();
    bool watchAction();
    void backAction();

    // Reports, on the main thread.
    void progress(const QString &path, qint64 size);
    void showPercent(float step);
    void singleDone(qint64 index, qint64 size);
    void scanDone();
    // The end of the run: the row shows `total`, the done look follows.
    void finishScan(qint64 total);

    // The same reports from any thread: each hops to the main queue and is
    // dropped when the screen is gone.
    std::function<void(const QString &, qint64)> progressHandler();
    std::function<void(float)> percentHandler();
    std::function<void(qint64, qint64)> singleDoneHandler();

    // The longest path shown whole, in UTF-16 code units.
    static constexpr int kPathLength = 40;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

    // --- what a tool fills in ---
    virtual void startScan(const FeatureInfo &feature, const ModuleInfoRef &module) = 0;
    virtual void stopScan();
    virtual void viewResults();
    virtual QString mainButtonTitle(Look look) const;
    virtual std::optional<QString> rescanTitle(Look look) const;
    virtual QString plateGradient(Look look) const;
    virtual QString rowTitle() const { return QStringLiteral("Found Files"); }
    // Whether the page shows a run going on (the scanning look, "Stop");
    // by default only this screen's own run.
    virtual bool showsRunningScan() const { return m_running; }
    // The percentage label for the progress reached so far.
    virtual QString percentText(float percent) const;

    // Main button title and plate of `look`, second button shown or hidden.
    void applyLook(Look look);
    virtual void layoutViews();

private:
    QRect pictureRestFrame() const;
    void installButtonBackground(const QString &gradualKey);
    std::optional<int> scanEntry() const;

    const TextAttributes m_pathAttribute;
    const TextAttributes m_percentAttribute;
    Look m_look = Look::fresh;
    bool m_running = false;
    bool m_pictureMoved = false;
};
