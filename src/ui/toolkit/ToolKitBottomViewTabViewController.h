#pragma once

#include "engines/hider/HideService.h"
#include "ui/shell/TabViewController.h"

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
// key; a tool whose screens are not built yet shows, at each of its tabs, a
// screen that says so.
class ToolKitBottomViewTabViewController : public TabViewController
{
    Q_OBJECT
public:
    explicit ToolKitBottomViewTabViewController(QWidget *parent = nullptr);

    // The window's root screen, taken from the parent on first appearance.
    ToolKitRootViewController *rootViewController = nullptr;

    void viewWillAppear() override;
    // Writes `overview` for the tool and shows its "Overview" screen at once.
    void initViewDictonary();
    // Shows tab `toInt` in place of `oldInt`; the selected index changes
    // when the transition has finished.
    void transition(int oldInt, int toInt, Transition option);
    using TabViewController::transition;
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
