#pragma once

#include "ui/clean/CleanSuperViewController.h"
#include "ui/clean/FeatureWindowScreens.h"

#include <QMap>

#include <functional>

class CleanRootViewController;

// The tab controller of a cleaning feature window, below its top bar: it
// holds every scan and result screen at the tabs the screen table names,
// shows the feature's scan screen when first shown, and makes every later
// switch between the screens.
//
// The screens at each tab are what their parts register (the window's
// layout resource); a tab nobody registered holds an empty screen.
class CleanBottomTabViewController : public FeatureWindowTabs<CleanSuperViewController, CleanRootViewController>
{
    Q_OBJECT
public:
    // First shown: the feature's scan screen.
    explicit CleanBottomTabViewController(QWidget *parent = nullptr);

    // The screens of a feature window by tab index (0 to 7).
    using ScreenMaker = std::function<ViewController *()>;
    static constexpr int kTabCount = 8;
    static void registerScreen(int tab, ScreenMaker make);
    static void clearScreensForTesting();
    // A tab controller holding one new screen per tab.
    static CleanBottomTabViewController *makeWithRegisteredScreens();

private:
    static QMap<int, ScreenMaker> &screenMakers();
};

extern template class FeatureWindowTabs<CleanSuperViewController, CleanRootViewController>;
