/*
 * Builds, lays out and updates the widgets of a scan screen, while the derived class supplies the
 * feature, the row positions and the scan and re-scan actions. loadView has to create the widgets
 * before layoutViews or the update methods touch them, and an appearance with updateCircleView set
 * then draws the rings through updateView. During a scan two handlers carry the scanner's reports
 * to the main queue, where progress and showPercent write the path, the percentage and the ring.
 * scanDoneStatus separates the phases: showComplete sets it to 1, and from then on late reports
 * are dropped.
 */
#pragma once

// The definitions of ScanLandingScreen, for the one file of each window
// family that instantiates it.

#include "ui/clean/ScanLandingScreen.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/DrawCyclesView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/ScanAnimationView.h"
#include "ui/kit/ScanRings.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QLabel>
#include <QPropertyAnimation>

#include <algorithm>

namespace scanlanding {

inline MyUI theme(const char *key)
{
    return UIInfo::nsMyUI(QLatin1String(key));
}

// The rings on the left, texts, rows and buttons on the right, the whole
// block centred in the screen.
constexpr int kBlockWidth = 820;
constexpr int kBlockHeight = 470;
constexpr int kRing = 320;

} // namespace scanlanding

template <class Super>
ScanLandingScreen<Super>::ScanLandingScreen(const QString &queueLabel, QWidget *parent)
    : Super(parent),
      scanDispatch(DispatchQueue::create(queueLabel, DispatchQueue::Attribute::Concurrent, DispatchQoS::Default)),
      middleEdgeBg(new DrawCyclesView(this)), animaCycle(new ScanAnimationView(middleEdgeBg)),
      scanPathAttribute(UIUtil::getAttribute(scanlanding::theme("scanning_path_font"), Qt::AlignHCenter)),
      scanPercentAttribute(UIUtil::getAttribute(scanlanding::theme("scanning_percent_font"), Qt::AlignHCenter))
{
    middleEdgeBg->setGeometry(0, 0, 0, 0);
    animaCycle->setGeometry(0, 0, 0, 0);
}

template <class Super>
ScanLandingScreen<Super>::~ScanLandingScreen() = default;

template <class Super>
void ScanLandingScreen<Super>::loadView()
{
    using namespace scanlanding;
    this->setAutoFillBackground(true);
    backBtn = namedviews::make<HomeBackView>(this, "backBtn");
    backBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backBtn->setIconSize(QSize(24, 24));
    QObject::connect(backBtn, &QAbstractButton::clicked, this, &ScanLandingScreen::backAction);

    scanCircleBgView = namedviews::make<QWidget>(this, "scanCircleBgView");
    scanCircleBgView->resize(kRing, kRing);
    scanCircleImageView = namedviews::make<ImageView>(this, "scanCircleImageView");
    scanPercent = ScanRings::label(this, "scanPercent");
    scanPath = ScanRings::label(this, "scanPath");

    titleLabel = ScanRings::label(this, "titleLabel");
    descLabel = ScanRings::label(this, "descLabel");
    descLabel->setWordWrap(true);
    descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    categoryCustomView = namedviews::make<QWidget>(this, "categoryCustomView");

    scanBgView = namedviews::make<ScanBtnBGView>(this, "scanBgView");
    scanBtn = namedviews::makeTextButton<BtnView>(this, "scanBtn");
    rescanBtn = namedviews::makeTextButton<Button>(this, "rescanBtn");
    QObject::connect(rescanBtn, &QAbstractButton::clicked, this, [this] { rescanAction(); });
    // Stays hidden until the derived class knows that there is an earlier scan to repeat.
    rescanBtn->hide();
    layoutViews();
}

template <class Super>
void ScanLandingScreen<Super>::viewDidLoad()
{
    Super::viewDidLoad();
    scanBtn->setCell(std::make_unique<CenterBtnCellView>());
}

template <class Super>
void ScanLandingScreen<Super>::resizeEvent(QResizeEvent *event)
{
    Super::resizeEvent(event);
    // A resize can arrive before loadView has run, when the widgets that layoutViews positions do
    // not exist yet.
    if (this->isViewLoaded())
        layoutViews();
}

template <class Super>
void ScanLandingScreen<Super>::layoutViews()
{
    using namespace scanlanding;
    // Centres the block but keeps it on screen: a width of 1000 gives ox = 90, and a width below
    // 820 gives 0. A height of 600 gives oy = 75, while 500 would give 25 and is raised to 48,
    // which keeps the top clear for the back button.
    const int ox = std::max(0, (this->width() - kBlockWidth) / 2);
    const int oy = std::max(48, (this->height() - kBlockHeight) / 2 + 10);
    backBtn->setGeometry(20, 16, 36, 36);
    scanCircleBgView->move(ox, oy);
    // Once startAnimation has taken over the picture, a resize must not put it back to its resting
    // place and size.
    if (!m_pictureMoved)
        scanCircleImageView->setGeometry(pictureRestFrame());
    scanPercent->setGeometry(ox, oy + kRing + 14, kRing, 40);
    scanPath->setGeometry(ox - 30, oy + kRing + 56, kRing + 60, 22);
    titleLabel->setGeometry(ox + 380, oy + 8, 440, 40);
    descLabel->setGeometry(ox + 380, oy + 50, 440, 48);
    categoryCustomView->setGeometry(ox + 380, oy + 110, 300, 190);
    scanBgView->setGeometry(ox + 380, oy + 330, 180, 44);
    // The button covers exactly the view that paints its gradient, so it has to be raised to stay
    // visible and receive the clicks.
    scanBtn->setGeometry(scanBgView->geometry());
    scanBtn->raise();
    rescanBtn->setGeometry(ox + 580, oy + 337, 110, 30);
    placeRows();
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, this->width(), 8);
}

template <class Super>
QRect ScanLandingScreen<Super>::pictureRestFrame() const
{
    // QRect::center() rounds down: for a ring view 320 wide at x = 0 it is 159. Taking off 59
    // starts the picture at 100, and its 120 pixels leave 100 free on the other side too.
    return QRect(scanCircleBgView->geometry().center() - QPoint(59, 59), QSize(120, 120));
}

// --- life cycle and look ---

template <class Super>
void ScanLandingScreen<Super>::viewWillAppear()
{
    Super::viewWillAppear();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    this->setPalette(palette);
    setView();
    // The flag is cleared before drawing, so coming back to the screen does not build the rings
    // again unless something sets it anew.
    if (updateCircleView) {
        updateCircleView = false;
        updateView();
    }
}

template <class Super>
void ScanLandingScreen<Super>::viewDidAppear()
{
    Super::viewDidAppear();
    setDrakTopShadowView();
}

template <class Super>
void ScanLandingScreen<Super>::setDrakTopShadowView()
{
    Super::setDrakTopShadowView(darkTopShadowView);
}

template <class Super>
void ScanLandingScreen<Super>::SwitchLanguage()
{
    setView();
}

template <class Super>
void ScanLandingScreen<Super>::showFeatureTexts(const std::optional<FeatureInfo> &feature)
{
    using namespace scanlanding;
    titleLabel->setText(loc(feature ? feature->title : QString()));
    descLabel->setText(loc(feature ? feature->description : QString()));
    UIUtil::setTextAttribute(titleLabel, theme("scan_view_title_font"), Qt::AlignLeft | Qt::AlignVCenter);
    UIUtil::setTextAttribute(descLabel, theme("scan_view_description_font"), Qt::AlignLeft | Qt::AlignTop);
    descLabel->setWordWrap(true);
    scanBgView->show();
}

template <class Super>
void ScanLandingScreen<Super>::showHomeButton()
{
    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(loc(QStringLiteral("Back to Home")));
}

template <class Super>
void ScanLandingScreen<Super>::installButtonBackground(const QString &gradualKey)
{
    // The layer gets an empty rectangle here, and the gradient runs from left to right because
    // only x differs between its two points. A radius of 20 on a view 44 high gives almost fully
    // round ends.
    GradientLayer layer =
        UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(gradualKey), {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
    layer.cornerRadius = 20;
    layer.masksToBounds = true;
    btnBGLayer = layer;
    scanBgView->setLayer(layer);
}

template <class Super>
void ScanLandingScreen<Super>::setMainButtonTitle(const QString &key)
{
    scanBtn->setAttributedTitle(
        UIUtil::getStringAttribute(loc(key), scanlanding::theme("clean_scan_button_font"), Qt::AlignHCenter));
}

// --- rings ---

template <class Super>
void ScanLandingScreen<Super>::updateView()
{
    // The rings come first because this call replaces middleEdgeBg and animaCycle. The percentage
    // label is then styled by phase: as the closing word after a finished scan, as a number if the
    // feature has a scan-state entry, and otherwise not at all.
    setCricleView();
    ScanRings::restyleRows(cateArray.values(), rowSizeAlignment());
    if (scanDoneStatus == 1)
        ScanRings::styleCompleteWord(scanPercent);
    else if (Service::ScanStatus::contains(finder()))
        UIUtil::setTextAttribute(scanPercent, scanlanding::theme("scanning_percent_font"),
                                 Qt::AlignHCenter | Qt::AlignVCenter);
}

template <class Super>
void ScanLandingScreen<Super>::setCricleView()
{
    const ScanRings::Views views = ScanRings::draw(scanCircleBgView);
    middleEdgeBg = views.plate;
    animaCycle = views.sweep;
    // Has to follow the two assignments above, since it may restart the sweep through animaCycle.
    // The picture is raised last so that the newly drawn views do not cover it.
    setAnimation();
    scanCircleImageView->raise();
}

template <class Super>
void ScanLandingScreen<Super>::setAnimation()
{
    const std::optional<FeatureInfo> feature = shownFeature();
    scanCircleImageView->setImage(Images::named(feature ? feature->image : QString()));
    if (Service::ScanStatus::contains(finder()))
        animaCycle->restart();
}

template <class Super>
void ScanLandingScreen<Super>::startAnimation()
{
    animaCycle->start(0, true);
    const QRect rest = pictureRestFrame();
    // An animation left from an earlier scan is stopped first, otherwise two of them would move
    // the same picture.
    if (scalAnimation)
        scalAnimation->stop();
    m_pictureMoved = true;
    scalAnimation = ScanRings::shrinkPicture(scanCircleImageView, rest, this);
}

template <class Super>
void ScanLandingScreen<Super>::backAction()
{
    // A screen that is its own top-level window has no surrounding window to hand over, so null is
    // passed instead.
    Super::backToMainWindow(this->window() != this ? this->window() : nullptr);
}

// --- reports ---

template <class Super>
void ScanLandingScreen<Super>::progress(const QString &path, qint64 size)
{
    Q_UNUSED(size);
    // Reports still queued when the scan ended would show a path under "Complete".
    if (scanDoneStatus == 1)
        return;
    QString text = path;
    if (text.size() > kPathLength)
        text = text.left(kPathLength) + QStringLiteral("...");
    UIUtil::setAttributedValue(scanPath, AttributedString{text, scanPathAttribute});
}

template <class Super>
void ScanLandingScreen<Super>::showPercent(float step)
{
    if (scanDoneStatus == 1)
        return;
    // Each report is an increment, not a total, so scan() has to reset the sum to 0. The text uses
    // the sum before it is capped, the ring the value after.
    percent += step;
    UIUtil::setAttributedValue(scanPercent, AttributedString{percentText(percent), scanPercentAttribute});
    if (percent > 1.0f)
        percent = 1.0f;
    // The ring trails the sum by 0.05 and so stops at 0.95 at most; the full circle is left to
    // showComplete.
    animaCycle->start(percent - 0.05f, false);
}

// The sum is scaled by 1.1: 0.55 reads as 50 %, 1.0 as 90 %, and 100 % is reached at 1.1.
template <class Super>
QString ScanLandingScreen<Super>::percentText(float percent) const
{
    // Reports can overshoot the last step; the text never passes 100 %.
    return QString::number(std::clamp(int(percent / 1.1f * 100.0f), 0, 100)) + QLatin1Char('%');
}

// Expects the title label at position 1 and the size label last. A negative size means that no
// result is known yet and leaves the size blank, whereas 0 is a real result and is shown. The row
// must not be empty, because last() needs an element.
template <class Super>
void ScanLandingScreen<Super>::fillRow(const QList<QWidget *> &row, const QString &title, qint64 size)
{
    using namespace scanlanding;
    if (auto *titleField = qobject_cast<QLabel *>(row.value(1))) {
        titleField->setText(title);
        UIUtil::setTextAttribute(titleField, theme("scanning_category_font"), Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (auto *sizeField = qobject_cast<QLabel *>(row.last())) {
        sizeField->setText(size < 0 ? QString() : ByteCount::string(size));
        if (size >= 0)
            UIUtil::setTextAttribute(sizeField, theme("scanning_category_size_font"),
                                     Qt::AlignRight | Qt::AlignVCenter);
    }
}

template <class Super>
void ScanLandingScreen<Super>::showComplete()
{
    animaCycle->start(1.0f, false);
    // From here on progress and showPercent return early, so queued reports cannot overwrite the
    // word and the empty path set below.
    scanDoneStatus = 1;
    scanPercent->setText(loc(QStringLiteral("Complete")));
    ScanRings::styleCompleteWord(scanPercent);
    scanPath->setText(QString());
}

template <class Super>
std::function<void(const QString &, qint64)> ScanLandingScreen<Super>::progressHandler()
{
    // The scanner may outlive the screen, so the handler holds a guarded pointer. It is tested
    // inside the main-queue block, because the screen can be destroyed between the report and its
    // delivery.
    QPointer<ScanLandingScreen> self(this);
    return [self](const QString &path, qint64 size) {
        DispatchQueue::main()->async([self, path, size] {
            if (self)
                self->progress(path, size);
        });
    };
}

template <class Super>
std::function<void(float)> ScanLandingScreen<Super>::percentHandler()
{
    QPointer<ScanLandingScreen> self(this);
    return [self](float step) {
        // All additions to the running sum happen on the main queue, so steps reported from
        // several threads do not race on it.
        DispatchQueue::main()->async([self, step] {
            if (self)
                self->showPercent(step);
        });
    };
}
