#pragma once

#include "core/DispatchQueue.h"
#include "core/SwitchLanguageService.h"
#include "engines/scanners/ScanRun.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/kit/AttributedString.h"
#include "ui/kit/Layer.h"
#include "ui/shell/DarkBottomProtocol.h"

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
class View;

// The multi-category scan screen of a feature window (System Junk, iTunes
// Junk): the feature's title and description, the progress rings with the
// feature's picture, the path being scanned, the percentage, one row per
// category with the size found, and the main button ("Scan", "Stop",
// "View") with "Re-scan". The scan runs on the screen's own concurrent
// queue "scanDispatch"; the feature's entry of the scan-state table tells
// what the buttons do.
class ScanViewController : public CleanSuperViewController, public SwitchLanguageProtocol, public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit ScanViewController(QWidget *parent = nullptr);
    ~ScanViewController() override;

    // Outlets.
    QPointer<QLabel> scanPath;
    QPointer<QLabel> scanPercent;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descLabel;
    QPointer<QWidget> categoryCustomView;
    QPointer<BtnView> scanBtn;
    QPointer<ScanBtnBGView> scanBgView;
    QPointer<ImageView> scanCircleImageView;
    QPointer<QWidget> scanCircleBgView;
    QPointer<Button> rescanBtn;
    QPointer<HomeBackView> backBtn;

    // The views of each result row (dot, title, size) by category index.
    QMap<qint64, QList<QWidget *>> cateArray;
    const DispatchQueueRef scanDispatch;
    float percent = 0;
    bool updateCircleView = true;
    QPointer<QWidget> darkTopShadowView;
    QPointer<DrawCyclesView> middleEdgeBg;
    std::optional<GradientLayer> btnBGLayer;
    QPointer<ScanAnimationView> animaCycle;
    const TextAttributes scanPathAttribute;
    const TextAttributes scanPercentAttribute;
    int scanDoneStatus = 0;

    // The feature identifier of the window, -1 when it cannot be reached.
    qint64 finder() const;
    CleanWindowControllerProtocol *delegate() const { return featureWindow(); }

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;
    void SwitchLanguage() override;
    // Brings the screen to its idle look: never scanned, or scanned before.
    void setView();

    // Rings and animation.
    void setCricleView();
    void setAnimation();
    void startAnimation();
    // The running shrink-and-move of the centre picture, if any.
    QPointer<QPropertyAnimation> scalAnimation;

    // Scan control.
    void scan();
    bool canScan() const;
    bool checkPermission() const;
    bool canSuspend() const;
    void scanAction();
    void rescanAction();
    bool watchAction();

    // Progress from the scanner (any thread) and the end of a scan.
    void progress(const QString &path, qint64 size);
    void showPercent(float share);
    void singleDone(qint64 index, qint64 size);
    void scanDone();
    // Where row `b` of `bcount` rows sits in the result area (y up).
    QPointF calculateFrame(int b, int bcount) const;
    void backAction();

    // The scanner each feature identifier starts here (0, 1, 2 and 4).
    using Scanner = std::function<void(const FeatureInfo &, const QString &, ScanProgress, ScanShowPercent,
                                       ScanSingleDone, ScanDone, const DispatchQueueRef &)>;
    static Scanner scannerFor(qint64 finder);

    // Texts of the Full Disk Access alert (keys of the strings tables).
    static const QString fullDiskAccessTitle;
    static const QString fullDiskAccessText;
    // The longest path shown whole, in UTF-16 code units.
    static constexpr int kPathLength = 40;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    void placeRow(qint64 index, const QList<QWidget *> &row, int rowCount);
    QRect pictureRestFrame() const;
    bool m_pictureMoved = false;
    void installButtonBackground(const QString &gradualKey);
    void setMainButtonTitle(const QString &key);
    void handleDone(const ScanResults &results);
    QStringList protectedFolders() const;
    // None without a feature record; else the feature's scan-state entry.
    std::optional<std::optional<int>> scanEntry() const;
};
