/*
 * Builds the tabs of a toolkit window from a process-wide table of screen makers. Makers are
 * stored by registerScreen(), and makeWithRegisteredScreens() calls them later, so a maker added
 * after a window was built does not reach that window. Both named switches end in the base's
 * transition(); the hider's one first hands over a list kind.
 */
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

#include "core/OrderlyStop.h"
#include "ui/clean/FeatureWindowScreensImpl.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitUnavailableViewController.h"

template class FeatureWindowTabs<ToolKitSuperViewController, ToolKitRootViewController>;

ToolKitBottomViewTabViewController::ToolKitBottomViewTabViewController(QWidget *parent)
    : FeatureWindowTabs(ToolKitSuperViewController::statusEnum::overview,
                        QStringLiteral("a toolkit window was shown without its feature"), parent)
{}

void ToolKitBottomViewTabViewController::HideTransition(int oldInt, int toInt, Transition option,
                                                        HideService::HideKind kind)
{
    // The kind goes in before the switch, because the screen reads it when it builds its list. A
    // missing child or one of another type gives null here, and the switch still runs.
    if (auto *list = dynamic_cast<HideKindScreen *>(childViewController(toInt)))
        list->setCurrentKind(kind);
    transition(oldInt, toInt, option);
}

void ToolKitBottomViewTabViewController::FileManagerTransition(int oldInt, int toInt, Transition option)
{
    transition(oldInt, toInt, option);
}

QHash<QString, ToolKitBottomViewTabViewController::ScreenMaker> &ToolKitBottomViewTabViewController::screenMakers()
{
    // Built on the first call, so a registration made during static initialisation already finds a
    // constructed table.
    static QHash<QString, ScreenMaker> makers;
    return makers;
}

void ToolKitBottomViewTabViewController::registerScreen(const QString &key, ScreenMaker make)
{
    if (!ToolKitSuperViewController::ViewDictionary().contains(key))
        zentidy::orderlyStop(QStringLiteral("the toolkit screen table has no entry \"%1\"").arg(key));
    // A second registration under the same key replaces the first.
    screenMakers().insert(key, std::move(make));
}

bool ToolKitBottomViewTabViewController::hasScreen(const QString &key)
{
    return screenMakers().contains(key);
}

void ToolKitBottomViewTabViewController::clearScreensForTesting()
{
    screenMakers().clear();
}

ToolKitBottomViewTabViewController *ToolKitBottomViewTabViewController::makeWithRegisteredScreens()
{
    const QHash<QString, int> &table = ToolKitSuperViewController::ViewDictionary();
    // QHash has no fixed order, so each key is first put at its tab number. The table's values
    // must run from 0 to size - 1 without repeats: with three entries, a value of 3 would fall
    // outside the list.
    QList<QString> keyOfTab(table.size());
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        keyOfTab[it.value()] = it.key();
    auto *tabs = new ToolKitBottomViewTabViewController;
    for (const QString &key : keyOfTab) {
        const ScreenMaker make = screenMakers().value(key);
        // An empty maker must not be called, and a maker may itself return null. Both cases get
        // the "unavailable" screen, so the tabs after it keep their numbers.
        ViewController *screen = make ? make() : nullptr;
        if (!screen)
            screen = new ToolKitUnavailableViewController;
        screen->setProperty("screenKey", key);
        tabs->addTabViewItem(screen);
    }
    return tabs;
}
