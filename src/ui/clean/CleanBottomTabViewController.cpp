/*
 * Keeps a table of screen makers by tab index and builds a feature window's tab controller from
 * it. Makers must be registered before makeWithRegisteredScreens runs, since it reads the table
 * once and a later registration does not change a controller already built.
 */
#include "ui/clean/CleanBottomTabViewController.h"

#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/FeatureWindowScreensImpl.h"
#include "ui/shell/PlaceholderPage.h"

// The one instantiation that the header's `extern template` refers to; without it the linker would
// miss the template's members.
template class FeatureWindowTabs<CleanSuperViewController, CleanRootViewController>;

CleanBottomTabViewController::CleanBottomTabViewController(QWidget *parent)
    : FeatureWindowTabs(CleanSuperViewController::statusEnum::scan,
                        QStringLiteral("a cleaning feature window was shown without its feature"), parent)
{}

// A static inside the function is built on first use, so registration does not depend on the order
// in which other statics are initialised.
QMap<int, CleanBottomTabViewController::ScreenMaker> &CleanBottomTabViewController::screenMakers()
{
    static QMap<int, ScreenMaker> makers;
    return makers;
}

// Registering a tab again replaces its earlier maker.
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
    static const char *const names[kTabCount] = {"ScanViewController",
                                                 "SystemJunkDetailViewController",
                                                 "iPhotoJunkDetailViewController",
                                                 "EmailJunkDetailViewController",
                                                 "ConcisionScanViewController",
                                                 "DuplicateDetailViewController",
                                                 "LargeAndOldFileDetailViewController",
                                                 "SimilarDetailViewController"};
    auto *tabs = new CleanBottomTabViewController;
    for (int tab = 0; tab < kTabCount; ++tab) {
        const ScreenMaker make = screenMakers().value(tab);
        // An unregistered tab yields an empty function. That case and a maker returning null both
        // get a placeholder, so no index is skipped and later screens keep their tab numbers.
        ViewController *screen = make ? make() : nullptr;
        if (!screen)
            screen = new PlaceholderScreen(QLatin1String(names[tab]));
        tabs->addTabViewItem(screen);
    }
    return tabs;
}
