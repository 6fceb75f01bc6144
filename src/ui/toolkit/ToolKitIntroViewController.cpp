/*
 * Builds, lays out and styles the picture page on which a tool opens. The views are made once and
 * hidden or shown later; each showing and each language change runs the subclass's setView(),
 * which fills them through the protected helpers. Those helpers load the views themselves, so a
 * subclass may call them before the page was ever shown. Clicks end in the virtual actions that
 * the subclass supplies.
 */
#include "ui/toolkit/ToolKitIntroViewController.h"

#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitTopViewController.h"

#include <QLabel>

ToolKitIntroViewController::ToolKitIntroViewController(QWidget *parent) : RelayoutOnResize(parent) {}

void ToolKitIntroViewController::buildViews()
{
    titleLabel = namedviews::makeLabel(this, "titleLabel");
    descLabel = namedviews::makeLabel(this, "descLabel");
    descLabel->setWordWrap(true);
    imageView = namedviews::make<ImageView>(this, "imageView");
    mainBgView = namedviews::make<ScanBtnBGView>(this, "mainBgView");
    mainBtn = namedviews::makeTextButton<BtnView>(this, "mainBtn");
    secondBgView = namedviews::make<ScanBtnBGView>(this, "secondBgView");
    secondBtn = namedviews::makeTextButton<BtnView>(this, "secondBtn");
    secondBgView->hide();
    secondBtn->hide();
    // The three clicks go through lambdas that call virtual methods, so a subclass's override runs
    // without connecting anything itself.
    backBtn = makeHomeButton(this, "backBtn", [this] { backAction(); });
    connect(mainBtn, &QAbstractButton::clicked, this, [this] { mainAction(); });
    connect(secondBtn, &QAbstractButton::clicked, this, [this] { secondAction(); });
}

void ToolKitIntroViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    // styleButton() sets a title only on a button with this kind of cell, so the cells have to be
    // in place before setView() styles the buttons.
    mainBtn->setCell(std::make_unique<CenterBtnCellView>());
    secondBtn->setCell(std::make_unique<CenterBtnCellView>());
}

void ToolKitIntroViewController::layoutViews(int w, int h)
{
    backBtn->setGeometry(16, 14, 32, 32);
    const int picture = 220;
    // Centres a block 760 wide, with margins of at least 40. On a page of 900 by 600, ox is 70 and
    // oy is 190, the text starts at tx = 70 + 220 + 50 = 340, and tw is 900 - 340 - 40 = 520.
    const int ox = std::max(40, (w - 760) / 2);
    const int oy = std::max(40, (h - picture) / 2);
    imageView->setGeometry(ox, oy, picture, picture);
    const int tx = ox + picture + 50;
    const int tw = std::max(200, w - tx - 40);
    titleLabel->setGeometry(tx, oy + 10, tw, 40);
    descLabel->setGeometry(tx, oy + 56, tw, 70);
    mainBgView->setGeometry(tx, oy + 146, 180, 48);
    // Button and plate share one rectangle, so the button is raised to stay visible and clickable
    // above its plate.
    mainBtn->setGeometry(mainBgView->geometry());
    mainBtn->raise();
    secondBgView->setGeometry(tx + 200, oy + 146, 180, 48);
    secondBtn->setGeometry(secondBgView->geometry());
    secondBtn->raise();
    // buildViews() makes no shadow strip, so the pointer can still be null during a layout.
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, w, 8);
}

void ToolKitIntroViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    // setView() works on the child views, so they must exist before it runs.
    loadViewIfNeeded();
    setView();
    // The top bar is looked for as the root's child 0. Without a root screen, or with another type
    // at that place, the step is skipped.
    if (ToolKitRootViewController *root = rootScreen())
        if (auto *top = qobject_cast<ToolKitTopViewController *>(root->childViewController(0)))
            top->setTopBtn();
}

void ToolKitIntroViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void ToolKitIntroViewController::SwitchLanguage()
{
    // Texts such as the Home tooltip are looked up while the page is filled, so a new language
    // needs the whole page filled again.
    setView();
}

void ToolKitIntroViewController::setDrakTopShadowView()
{
    // The version without arguments in this class hides the base's overload that takes the view,
    // hence the qualified call.
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
}

void ToolKitIntroViewController::backAction()
{
    backToMainWindow(window());
}

void ToolKitIntroViewController::fillIntro(const QString &title, const QString &description, const QString &titleFont,
                                           const QString &descriptionFont, const QString &imageName)
{
    loadViewIfNeeded();
    // A plain child widget does not paint its palette's window colour unless this is on. The
    // palette is changed as a copy and set back, which keeps its other colours.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    setPalette(palette);
    titleLabel->setText(title);
    descLabel->setText(description);
    UIUtil::setTextAttribute(titleLabel, UIInfo::nsMyUI(titleFont), Qt::AlignLeft);
    UIUtil::setTextAttribute(descLabel, UIInfo::nsMyUI(descriptionFont), Qt::AlignLeft | Qt::AlignTop);
    imageView->setImage(Images::named(imageName));
    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(SwitchLanguageService::getLocalString(QStringLiteral("Back to Home")));
}

void ToolKitIntroViewController::fillFileToolIntro(const QString &titleKey)
{
    ToolKitWindowProtocol *window = toolkitWindow();
    // Without a window there is no feature either, and the page falls back to the "destination"
    // picture.
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    const auto L = [](const QString &key) { return SwitchLanguageService::getLocalString(key); };
    // The title and the description are lookup keys, not finished texts. The large picture's name
    // is the feature's image name with an "l" in front: "photo" becomes "lphoto".
    fillIntro(L(titleKey), L(feature ? feature->description : QString()), QStringLiteral("filemanager_view_title_font"),
              QStringLiteral("filemanager_view_desc_font"),
              feature ? QStringLiteral("l") + feature->image : QStringLiteral("destination"));
}

namespace {

// The button's title and a new plate in the theme in force, so the
// gradient follows the appearance.
GradientLayer styleButton(BtnView *button, ScanBtnBGView *background, const QString &title)
{
    button->setWantsLayer(true);
    // With any other cell the title and the enabled state stay as they are, but the plate below is
    // still made.
    if (dynamic_cast<CenterBtnCellView *>(button->cell())) {
        button->setEnabled(true);
        button->setAttributedTitle(UIUtil::getStringAttribute(
            title, UIInfo::nsMyUI(QStringLiteral("clean_scan_button_font")), Qt::AlignHCenter));
    }
    // The plate takes the button's geometry at the moment of the call. Its gradient runs along x
    // only, from (0, 0) to (1, 0).
    GradientLayer plate = UIUtil::getLayer(QRectF(button->geometry()),
                                           UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_btnbg_gradual")),
                                           {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
    // Clips the gradient to the rounded corners. With a radius of 20 on a button 48 high, 8 units
    // of each side stay straight.
    plate.masksToBounds = true;
    plate.cornerRadius = 20;
    background->setWantsLayer(true);
    background->setLayer(plate);
    return plate;
}

} // namespace

GradientLayer ToolKitIntroViewController::setMainButton(const QString &title)
{
    loadViewIfNeeded();
    return styleButton(mainBtn, mainBgView, title);
}

GradientLayer ToolKitIntroViewController::setSecondButton(const QString &title)
{
    loadViewIfNeeded();
    // Nothing in this class hides the pair again, so one call keeps the second button for the life
    // of the page.
    secondBgView->show();
    secondBtn->show();
    return styleButton(secondBtn, secondBgView, title);
}
