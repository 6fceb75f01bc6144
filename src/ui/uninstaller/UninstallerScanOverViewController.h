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

// The uninstaller's scan page in its toolkit window ("UninstallerOverview"):
// the tool's title and description, the rings with the tool's picture, the
// path being looked at, the percentage, one row "Found Files" with the size
// found, the main button ("Scan", "Stop", "View"), "Re-scan" and "Home".
// The scan runs on the page's own concurrent queue; when it ends the
// window's feature record holds one category per application, which the
// result page reads.
class UninstallerScanOverViewController : public ToolKitSuperViewController,
                                          public SwitchLanguageProtocol,
                                          public DarkBottomProtocol
{
    Q_OBJECT
public:
    // The uninstaller's feature identifier: the page scans only for it.
    static constexpr qint64 kUninstallerFinder = 8;
    // The longest path shown whole, in UTF-16 code units.
    static constexpr int kPathLength = 40;

    explicit UninstallerScanOverViewController(QWidget *parent = nullptr);
    ~UninstallerScanOverViewController() override;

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

    // The result row under key 0: dot, "Found Files", size.
    QMap<qint64, QList<QWidget *>> cateArray;
    const DispatchQueueRef scanDispatch;
    float percent = 0;
    qint64 totalSize = 0;
    bool updateCircleView = true;
    QPointer<QWidget> darkTopShadowView;
    QPointer<DrawCyclesView> middleEdgeBg;
    QPointer<ScanAnimationView> animaCycle;
    std::optional<GradientLayer> btnBGLayer;
    const TextAttributes scanPathAttribute;
    const TextAttributes scanPercentAttribute;
    int scanDoneStatus = 0;

    // The window's feature identifier, -1 when it cannot be reached.
    qint64 finder() const;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;
    void SwitchLanguage() override;

    void setView();
    void setCricleView();
    void setAnimation();
    void startAnimation();
    QPointer<QPropertyAnimation> scalAnimation;

    bool canScan() const;
    bool canSuspend() const;
    void scan();
    void scanAction();
    void rescanAction();
    bool watchAction();
    void backAction();

    // Engine reports (the work moves to the main queue when needed).
    void progress(const QString &path, qint64 size);
    void showPercent(float share);
    void singleDone(qint64 index, qint64 size);
    void scanDone();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    void placeRow(const QList<QWidget *> &row);
    QRect pictureRestFrame() const;
    void installButtonBackground(const QString &gradualKey);
    void setMainButtonTitle(const QString &key);
    void updateFeatureDone(const FeatureInfo &feature, qint64 total);
    // None without a feature record; else the feature's scan-state entry.
    std::optional<std::optional<int>> scanEntry() const;
    bool m_pictureMoved = false;
};
