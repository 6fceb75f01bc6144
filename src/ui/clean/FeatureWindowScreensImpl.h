/*
 * Builds the content of a feature window from three cooperating templates: a root that stacks the
 * top bar over the tab controller and names the window, the bar itself, and the tabs that pick the
 * first screen. Bar and tabs find the root through their parent controller when they first appear
 * and read the module or feature from its windowDelegate, so the delegate has to be set before
 * then. The first status goes into the root's viewStatus, and the feature title together with that
 * status selects the tab.
 */
#pragma once

// The definitions of the templates of FeatureWindowScreens.h, for the one
// file of each family that instantiates them.

#include "ui/clean/FeatureWindowScreens.h"

#include "core/OrderlyStop.h"
#include "ui/kit/Button.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/SplitView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/shell/RootMainViewController.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/WindowController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

// --- root ---

template <class Super>
FeatureWindowRoot<Super>::FeatureWindowRoot(ViewController *top, ViewController *screens, QWidget *parent)
    : Super(parent)
{
    if (top && screens)
        splitView = stackPanes(this, top, screens);
}

template <class Super>
QSplitter *FeatureWindowRoot<Super>::stackPanes(ViewController *root, ViewController *top, ViewController *screens)
{
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new SplitView(Qt::Vertical, root);
    split->setChildrenCollapsible(false);
    // The order matters: the bar becomes child 0 and the tab controller child 1, and
    // MainWindowController::followAppearance looks them up by these positions.
    root->addChildViewController(top);
    root->addChildViewController(screens);
    split->addWidget(top);
    split->addWidget(screens);
    // Extra height goes to the screens alone. With a content height of 504, the bar keeps its
    // fixed 56 and the screens get the other 448, less the splitter handle.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
    return split;
}

template <class Super>
void FeatureWindowRoot<Super>::viewWillAppear()
{
    Super::viewWillAppear();
    setWindowWithoutTitle();
}

template <class Super>
void FeatureWindowRoot<Super>::setWindowWithoutTitle()
{
    RootMainViewController::setWindowWithoutTitle(this);
}

template <class Super>
void FeatureWindowRoot<Super>::mousePressEvent(QMouseEvent *event)
{
    // A press that did not start a window move still gets the base class's handling.
    if (!RootMainViewController::moveWindowByBackground(this, event))
        Super::mousePressEvent(event);
}

template <class Super>
void FeatureWindowRoot<Super>::viewDidAppear()
{
    Super::viewDidAppear();
    nameWindow();
}

template <class Super>
QString FeatureWindowRoot<Super>::featureWindowTitle() const
{
    return featureWindowTitle(this->windowDelegate ? this->windowDelegate->featureInfo() : std::nullopt);
}

template <class Super>
QString FeatureWindowRoot<Super>::featureWindowTitle(const std::optional<FeatureInfo> &info)
{
    const QString product = WindowController::productName();
    // A record with an empty title counts as no feature, otherwise the window name would begin
    // with the dash.
    if (!info || info->title.isEmpty())
        return product;
    return SwitchLanguageService::getLocalString(info->title) + QStringLiteral(" \u2014 ") + product;
}

template <class Super>
void FeatureWindowRoot<Super>::nameWindow()
{
    // A widget that has no parent returns itself from window(), so a root that is not placed in a
    // window is left unnamed.
    if (this->window() && this->window() != this)
        this->window()->setWindowTitle(featureWindowTitle());
}

template <class Super>
void FeatureWindowRoot<Super>::SwitchLanguage()
{
    nameWindow();
}

// --- top bar ---

template <class Super, class Root>
FeatureWindowTopBar<Super, Root>::FeatureWindowTopBar(QWidget *parent) : Super(parent)
{
    this->setFixedHeight(kHeight);
}

template <class Super, class Root>
void FeatureWindowTopBar<Super, Root>::loadView()
{
    backgroundView = namedviews::make<View>(this, "topBackground");
    logoBtn = namedviews::make<Button>(this, "logoBtn");
    productName = namedviews::make<QLabel>(this, "productName");
    modelBtn = namedviews::make<Button>(this, "modelBtn");
    modelBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    modelBtn->setImagePosition(Button::ImageLeft);
    modelBtn->setIconSize(QSize(28, 28));
    // Made while the bar is being shown: children must be shown themselves.
    for (QWidget *w : {static_cast<QWidget *>(backgroundView), static_cast<QWidget *>(logoBtn),
                       static_cast<QWidget *>(productName), static_cast<QWidget *>(modelBtn)})
        w->show();
    // A resize that arrives before the views exist is skipped by layoutBar, so the frames are set
    // here as soon as they do.
    layoutBar();
}

template <class Super, class Root>
void FeatureWindowTopBar<Super, Root>::resizeEvent(QResizeEvent *event)
{
    Super::resizeEvent(event);
    layoutBar();
    // The gradient is built for the bar's current rectangle and has to be made again for a new
    // size. The plain white layer needs no such step, and before the first styling there may be no
    // layer at all.
    if (backgroundView && backgroundView->layer() && backgroundView->layer()->gradient)
        updateWindowStyleView();
}

template <class Super, class Root>
void FeatureWindowTopBar<Super, Root>::layoutBar()
{
    // loadView makes modelBtn last, so once it exists the other three views do too.
    if (!modelBtn)
        return;
    backgroundView->setGeometry(this->rect());
    // The logo and the product name overlap the module button, which spans x 16 to 146; this works
    // because updateWindowStyleView hides both of them.
    logoBtn->setGeometry(16, 12, 32, 32);
    productName->setGeometry(56, 12, 200, 32);
    modelBtn->setGeometry(16, 8, 130, 40);
}

template <class Super, class Root>
void FeatureWindowTopBar<Super, Root>::viewWillAppear()
{
    Super::viewWillAppear();
    // The cast gives null when the parent is not a Root; the lookup is then tried again on the
    // next appearance.
    if (!rootViewController)
        rootViewController = qobject_cast<Root *>(this->parentViewController());
    layoutBar();
    setTopBtn();
    updateWindowStyleView();
}

template <class Super, class Root>
void FeatureWindowTopBar<Super, Root>::setTopBtn()
{
    if (!modelBtn)
        return;
    // Stays null when the root or its delegate cannot be reached, and the button then shows the
    // logo with an empty title.
    ModuleInfoRef module;
    if (rootViewController && rootViewController->windowDelegate)
        module = rootViewController->windowDelegate->modelInfo();
    modelBtn->setImage(Images::named(QStringLiteral("logo")));
    modelBtn->setFocusPolicy(Qt::NoFocus);
    const QString title = module ? SwitchLanguageService::getLocalString(module->title) : QString();
    UIUtil::setBtnAttribute(modelBtn, title, UIInfo::nsMyUI(QStringLiteral("clean_top_select_btn_font")), false);
}

template <class Super, class Root>
void FeatureWindowTopBar<Super, Root>::updateWindowStyleView()
{
    if (!backgroundView)
        return;
    productName->hide();
    logoBtn->hide();
    const QString name = RootMainWindowController::mainAppearanceName();
    if (name == QLatin1String("NSAppearanceNameDarkAqua")) {
        backgroundView->setLayer(UIUtil::getLayer(QRectF(this->rect()),
                                                  UIInfo::nsGradualColor(QStringLiteral("top_bg_gradual")), {0.0, 1.0},
                                                  QPointF(0, 0), QPointF(1, 1)));
    } else {
        Layer plain;
        plain.backgroundColor = Qt::white;
        backgroundView->setLayer(plain);
    }
}

template <class Super, class Root>
void FeatureWindowTopBar<Super, Root>::SwitchLanguage()
{
    setTopBtn();
}

// --- tabs ---

template <class Super, class Root>
FeatureWindowTabs<Super, Root>::FeatureWindowTabs(typename Super::statusEnum first, const QString &noFeature,
                                                  QWidget *parent)
    : TabViewController(parent), m_first(first), m_noFeature(noFeature)
{
    // Child screens appear before their parent here; no screen shows until
    // the first appearance has linked the root screen and picked the tab.
    setSelectsFirstTab(false);
}

template <class Super, class Root>
void FeatureWindowTabs<Super, Root>::viewWillAppear()
{
    TabViewController::viewWillAppear();
    // The root pointer doubles as the "already started" mark: later appearances leave here, so the
    // window keeps the tab it had reached instead of going back to the first one. If the cast
    // below fails, the pointer stays null and the next appearance tries again.
    if (rootViewController)
        return;
    rootViewController = qobject_cast<Root *>(parentViewController());
    initViewDictonary();
}

template <class Super, class Root>
void FeatureWindowTabs<Super, Root>::initViewDictonary()
{
    if (!rootViewController)
        return;
    const auto *window = rootViewController->windowDelegate;
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    // Without a feature there is no title to find a tab by, so the program stops with the reason
    // given to the constructor.
    if (!feature)
        zentidy::orderlyStop(m_noFeature);
    // Stored before the transition, so a screen that reads its status while appearing already
    // finds the first one.
    rootViewController->viewStatus.insert(feature->title, m_first);
    transition(selectedTabViewItemIndex(), Super::tabFor(feature->title, m_first), Transition::None);
}

template <class Super, class Root>
void FeatureWindowTabs<Super, Root>::transition(int oldInt, int toInt, Transition option)
{
    // The completion may run after an animation, when this controller may already be gone, hence
    // the guarded pointer. Until it runs, the selected index still names the old tab, so an
    // appearance change during the slide refreshes the outgoing screen.
    QPointer<TabViewController> self(this);
    TabViewController::transition(childViewController(oldInt), childViewController(toInt), option, [self, toInt] {
        if (self)
            self->setSelectedTabViewItemIndex(toInt);
    });
}
