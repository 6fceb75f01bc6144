#pragma once

#include "core/DispatchQueue.h"
#include "engines/scanners/ScanRun.h"
#include "ui/kit/AttributedString.h"
#include "ui/kit/Layer.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/junk/ConcisionScanRoute.h"
#include "ui/clean/CleanSuperViewController.h"
#include "core/SwitchLanguageService.h"
#include "ui/shell/DarkBottomProtocol.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

class BtnView;
class Button;
class DrawCyclesView;
class HomeBackView;
class ImageView;
class QLabel;
class QVariantAnimation;
class ScanAnimationView;
class ScanBtnBGView;
class View;

// The scan screen of a feature window for the features that report their
// scan as one "Found Files" row: Photos and Mail junk, similar pictures,
// trash bins, large and old files and duplicates. Its main button starts,
// stops and then opens the results; "Re-scan" runs the scan again, and the
// duplicate and similar-picture features offer the folder to scan.
class ConcisionScanViewController : public RelayoutOnResize<CleanSuperViewController, 760, 440>,
                                    public SwitchLanguageProtocol,
                                    public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit ConcisionScanViewController(QWidget *parent = nullptr);
    ~ConcisionScanViewController() override;

    // Outlets.
    QPointer<QLabel> scanPath;
    QPointer<QLabel> scanPercent;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descLabel;
    QPointer<BtnView> scanBtn;
    QPointer<View> categoryCustomView;
    QPointer<ScanBtnBGView> scanBgView;
    QPointer<ImageView> scanCircleImageView;
    QPointer<View> scanCircleBgView;
    QPointer<Button> rescanBtn;
    QPointer<Button> selectScanPath;
    QPointer<HomeBackView> backBtn;

    // The summary row's views under key 0: dot, label, size text.
    QHash<int, QList<QPointer<QWidget>>> cateArray;
    DispatchQueueRef scanDispatch;
    float percent = 0;
    qint64 totalSize = 0;
    bool updateCircleView = true;
    QPointer<View> darkTopShadowView;
    QPointer<DrawCyclesView> middleEdgeBg;
    std::optional<GradientLayer> btnBGLayer;
    QPointer<ScanAnimationView> animaCycle;
    QPointer<View> middleEdgeBgView;
    // Taken again from the theme on each change of appearance.
    TextAttributes scanPathAttribute;
    TextAttributes scanPercentAttribute;
    int scanDoneStatus = 0;

    // The feature window, found afresh through the tab controller.
    CleanWindowControllerProtocol *delegate() const;

    // Set-up and looks.
    void updateView() override;
    bool respondsToUpdateView() const override { return true; }
    void setDrakTopShadowView() override;
    virtual void setCricleView();
    virtual void setView();
    virtual void setAnimation();
    virtual void startAnimation();
    // False when a folder the scans need cannot be read (Full Disk Access).
    virtual bool checkPermission();

    // Starting and running a scan.
    virtual void scan();
    virtual bool canScan();
    virtual bool canSuspend();
    virtual void scanAction();

    // What the scanners report; any thread.
    virtual void progress(const QString &path, qint64 size);
    virtual void showPercent(float step);
    virtual void singleDone(qint64 index, qint64 size);

    virtual void scanDone();
    virtual bool watchAction();
    virtual void rescanAction();
    virtual void selectPathAction();
    virtual void backAction();

    void SwitchLanguage() override;
    void viewWillAppear() override;

protected:
    void buildViews() override;
    void layoutViews(int w, int h) override;

private:
    void askForFullDiskAccess(bool withAlert);
    void runScanner(const FeatureInfo &feature, const ModuleInfoRef &module);
    // Completion handlers.
    void done(const ScanResults &results);
    void largeAndOldDone(const ScanResults &results);
    void updateFeatureDone(const FeatureInfo &feature, qint64 size);
    void largeAndOldFileSingleDone(qint64 index, qint64 size);
    void mergeResults(const ScanResults &results);
    void finishWith(qint64 total);
    void setMainButtonTitle(const QString &title);
    void setMainButtonGradient(const QString &key);
    void drawRings();
    bool scannedBefore() const;
    // Where "Select Scan Path" sits: beside "Re-scan" or in its place.
    QPoint selectPathPosition(bool afterRescan) const;

    QPointer<QVariantAnimation> m_pulse;
    QPointer<QVariantAnimation> m_selectPathMove;
};
