#pragma once

#include "core/DispatchQueue.h"
#include "core/FeatureInfo.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/AttributedString.h"
#include "ui/kit/Layer.h"
#include "ui/shell/DarkBottomProtocol.h"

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
class QResizeEvent;
class ScanAnimationView;
class ScanBtnBGView;

// What a feature window's scan screen and a toolkit tool's scan landing
// share: the rings with the feature's picture on the left, title,
// description, result rows and the round main button with "Re-scan" on the
// right, Home in the corner, the path and percentage of a running scan and
// the "Complete" word at its end. `Super` is the window family's screen
// base (it gives setDrakTopShadowView(slot) and backToMainWindow()).
//
// The definitions are in ScanLandingScreenImpl.h, instantiated once per
// family next to the screen that uses them.
template <class Super>
class ScanLandingScreen : public Super, public SwitchLanguageProtocol, public DarkBottomProtocol
{
public:
    // `queueLabel` names the screen's own concurrent queue.
    explicit ScanLandingScreen(const QString &queueLabel, QWidget *parent = nullptr);
    ~ScanLandingScreen() override;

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

    // The views of each result row (dot, title, size) by key.
    QMap<qint64, QList<QWidget *>> cateArray;
    const DispatchQueueRef scanDispatch;
    float percent = 0;
    bool updateCircleView = true;
    QPointer<QWidget> darkTopShadowView;
    QPointer<DrawCyclesView> middleEdgeBg;
    QPointer<ScanAnimationView> animaCycle;
    std::optional<GradientLayer> btnBGLayer;
    const TextAttributes scanPathAttribute;
    const TextAttributes scanPercentAttribute;
    int scanDoneStatus = 0;
    // The running shrink-and-move of the centre picture, if any.
    QPointer<QPropertyAnimation> scalAnimation;

    // The window's feature identifier; -1 when it cannot be reached.
    virtual qint64 finder() const = 0;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;
    void SwitchLanguage() override;
    // Texts, styles and the idle look.
    virtual void setView() = 0;

    // Rings and animation.
    void setCricleView();
    void setAnimation();
    void startAnimation();

    virtual void scanAction() = 0;
    virtual void rescanAction() = 0;
    void backAction();

    // Reports, on the main thread.
    void progress(const QString &path, qint64 size);
    void showPercent(float step);

    // The same reports from any thread: each hops to the main queue and is
    // dropped when the screen is gone.
    std::function<void(const QString &, qint64)> progressHandler();
    std::function<void(float)> percentHandler();

    // The longest path shown whole, in UTF-16 code units.
    static constexpr int kPathLength = 40;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;
    virtual void layoutViews();

    // The feature record of the window showing the screen, if any.
    virtual std::optional<FeatureInfo> shownFeature() const = 0;
    // Puts the result rows of cateArray in categoryCustomView.
    virtual void placeRows() = 0;
    // How the rows' size texts are set again on a change of appearance.
    virtual Qt::Alignment rowSizeAlignment() const = 0;
    // The percentage label for the progress reached so far.
    virtual QString percentText(float percent) const;

    // The feature's title and description, and the main button's plate shown.
    void showFeatureTexts(const std::optional<FeatureInfo> &feature);
    void showHomeButton();
    void installButtonBackground(const QString &gradualKey);
    void setMainButtonTitle(const QString &key);
    // A result row's title and size (none: no size shown) in the theme's look.
    void fillRow(const QList<QWidget *> &row, const QString &title, qint64 size);
    // The end of a run on the left: full ring, "Complete", no path.
    void showComplete();

    static QString loc(const QString &text) { return SwitchLanguageService::getLocalString(text); }

private:
    QRect pictureRestFrame() const;
    bool m_pictureMoved = false;
};
