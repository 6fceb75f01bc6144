#include "ui/clean/CleanBottomTabViewController.h"

#include "core/OrderlyStop.h"
#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/shell/PlaceholderPage.h"

#include <QPointer>

CleanBottomTabViewController::CleanBottomTabViewController(QWidget *parent) : TabViewController(parent)
{
    // Child screens appear before their parent here; no screen shows until
    // the first appearance has linked the root screen and picked the tab.
    setSelectsFirstTab(false);
}

void CleanBottomTabViewController::viewWillAppear()
{
    TabViewController::viewWillAppear();
    if (rootViewController)
        return;
    rootViewController = qobject_cast<CleanRootViewController *>(parentViewController());
    initViewDictonary();
}

void CleanBottomTabViewController::initViewDictonary()
{
    if (!rootViewController)
        return;
    CleanWindowControllerProtocol *window = rootViewController->windowDelegate;
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (!feature)
        zentidy::orderlyStop(QStringLiteral("a cleaning feature window was shown without its feature"));
    const QString title = feature->title;
    rootViewController->viewStatus.insert(title, CleanSuperViewController::statusEnum::scan);
    const int from = selectedTabViewItemIndex();
    const int to = CleanSuperViewController::tabFor(title, CleanSuperViewController::statusEnum::scan);
    transition(from, to, Transition::None);
}

void CleanBottomTabViewController::transition(int oldInt, int toInt, Transition option)
{
    slideTabs(this, oldInt, toInt, option);
}

void CleanBottomTabViewController::slideTabs(TabViewController *tabs, int oldInt, int toInt, Transition option)
{
    QPointer<TabViewController> self(tabs);
    tabs->transition(tabs->childViewController(oldInt), tabs->childViewController(toInt), option, [self, toInt] {
        if (self)
            self->setSelectedTabViewItemIndex(toInt);
    });
}

QMap<int, CleanBottomTabViewController::ScreenMaker> &CleanBottomTabViewController::screenMakers()
{
    static QMap<int, ScreenMaker> makers;
    return makers;
}

void CleanBottomTabViewController::registerScreen(int tab, ScreenMaker make)
{
    screenMakers().insert(tab, std::move(make));
}

void CleanBottomTabViewController::clearScreensForTesting()
{
    screenMakers().clear();
}

CleanBottomTabViewController *CleanBottomTabViewController::makeWithRegisteredScreens()
{
    static const char *const names[kTabCount] = {
        "ScanViewController",          "SystemJunkDetailViewController",
        "iPhotoJunkDetailViewController", "EmailJunkDetailViewController",
        "ConcisionScanViewController", "DuplicateDetailViewController",
        "LargeAndOldFileDetailViewController", "SimilarDetailViewController"};
    auto *tabs = new CleanBottomTabViewController;
    for (int tab = 0; tab < kTabCount; ++tab) {
        const ScreenMaker make = screenMakers().value(tab);
        ViewController *screen = make ? make() : nullptr;
        if (!screen)
            screen = new PlaceholderScreen(QLatin1String(names[tab]));
        tabs->addTabViewItem(screen);
    }
    return tabs;
}
