#pragma once

#include "engines/hider/HideService.h"
#include "ui/clean/FeatureWindowScreens.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QHash>

#include <functional>

class ToolKitRootViewController;

// What the file hider's list screen takes from the switch that shows it:
// which of the two vault lists it shows and adds to. Read by the screen
// when it builds its list.
class HideKindScreen
{
public:
    virtual ~HideKindScreen() = default;
    virtual void setCurrentKind(HideService::HideKind kind) = 0;
};

// The tab controller of a toolkit window, below its top bar: it holds every
// tool's screens at the tabs the screen table names, shows the window's
// tool's "Overview" screen when first shown, and makes every later switch
// between the screens.
//
// The screen at each tab is what the tool's part registered for its table
// key; every tool of the application registers all of its keys. Only a
// program that links some of the parts (a test, the tour) leaves a key
// unregistered: that tab shows a screen saying the tool is not available.
class ToolKitBottomViewTabViewController
    : public FeatureWindowTabs<ToolKitSuperViewController, ToolKitRootViewController>
{
    Q_OBJECT
public:
    // First shown: the tool's "Overview" screen.
    explicit ToolKitBottomViewTabViewController(QWidget *parent = nullptr);
    // The same, handing the hider's list screen at `toInt` its kind first.
    void HideTransition(int oldInt, int toInt, Transition option, HideService::HideKind kind);
    // The same as transition (the file manager's and NTFS tool's way forward).
    void FileManagerTransition(int oldInt, int toInt, Transition option);

    // The screens by screen-table key ("UninstallerOverview", ...); a key
    // outside the table stops the program.
    using ScreenMaker = std::function<ViewController *()>;
    static void registerScreen(const QString &key, ScreenMaker make);
    static bool hasScreen(const QString &key);
    static void clearScreensForTesting();
    // A tab controller holding one new screen per tab of the table.
    static ToolKitBottomViewTabViewController *makeWithRegisteredScreens();

private:
    static QHash<QString, ScreenMaker> &screenMakers();
};

extern template class FeatureWindowTabs<ToolKitSuperViewController, ToolKitRootViewController>;
