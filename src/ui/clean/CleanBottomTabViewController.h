#pragma once

#include "ui/shell/TabViewController.h"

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
class CleanBottomTabViewController : public TabViewController
{
    Q_OBJECT
public:
    explicit CleanBottomTabViewController(QWidget *parent = nullptr);

    // The window's root screen, taken from the parent on first appearance.
    CleanRootViewController *rootViewController = nullptr;

    void viewWillAppear() override;
    // Writes `scan` for the feature and shows its scan screen at once.
    void initViewDictonary();
    // Shows tab `toInt` in place of `oldInt`; the selected index changes
    // when the transition has finished.
    void transition(int oldInt, int toInt, Transition option);
    using TabViewController::transition;
    // The same for any tab controller of feature screens.
    static void slideTabs(TabViewController *tabs, int oldInt, int toInt, Transition option);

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
