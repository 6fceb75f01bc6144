/*
 * Puts the scan screen into a running or an ended state by calling its reporting methods directly
 * with fixed sizes. Each window comes from systemJunkWindow() with an identifier from
 * nextFinder(), and the scan state is stored under that identifier. Both preparing functions show
 * the window, let events settle, call scan(), set the state and only then report categories.
 */
#include "tour/CleanSamples.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanScenes.h"
#include "ui/clean/MainWindowController.h"
#include "ui/clean/ScanViewController.h"
#include "ui/shell/SceneFactory.h"

#include <QApplication>

namespace cleansamples {

namespace {

// Feature identifiers of their own, new for every window made, so the
// tour's scan-state entries touch no other window of the tour (the light
// and the dark pass included).
qint64 nextFinder()
{
    // Counts on for the life of the process: the first window gets 900, the next 901.
    static qint64 finder = 900;
    return finder++;
}

// Bytes by category index; value() gives 0 for a category past the fifth.
const QList<qint64> kSizes{812'400'000, 96'300'000, 245'800'000, 18'200'000, 3'500'000};

void settle()
{
    // Handling one event may post others, hence several rounds; a fixed number ends even if events
    // keep coming.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

MainWindowController *systemJunkWindow(qint64 finder)
{
    // Needs at least two modules, the second with a feature. The feature is copied, so the new
    // identifier stays out of the shared module.
    const ModuleInfoRef cleaning = Modules::modelInfo().at(1);
    FeatureInfo feature = cleaning->featureInfo.first();
    feature.finder = finder;
    auto *window = new MainWindowController(makeFeatureWindowContent);
    window->loadWindowIfNeeded();
    window->setFeatureInfo(feature);
    window->setModelInfo(cleaning);
    return window;
}

ScanViewController *scanScreenOf(MainWindowController *window)
{
    auto *tabs = qobject_cast<CleanBottomTabViewController *>(window->contentViewController()->childViewController(1));
    return tabs ? qobject_cast<ScanViewController *>(tabs->childViewController(0)) : nullptr;
}

void prepareScanning(QObject *scene)
{
    auto *window = qobject_cast<MainWindowController *>(scene);
    window->showWindow();
    settle();
    ScanViewController *screen = scanScreenOf(window);
    screen->scan();
    Service::ScanStatus::setValue(window->featureInfo()->finder, ScanState::start);
    // Only two categories are reported, 908'700'000 bytes together; the others stay unfinished.
    screen->singleDone(0, kSizes[0]);
    screen->singleDone(1, kSizes[1]);
    screen->progress(QStringLiteral("/home/user/.cache/thumbnails/4f1c9e.png"), 0);
    screen->showPercent(0.35f);
    screen->showPercent(0.27f);
    settle();
}

void prepareComplete(QObject *scene)
{
    auto *window = qobject_cast<MainWindowController *>(scene);
    std::optional<FeatureInfo> feature = window->featureInfo();
    // The sizes go into a local copy, which takes effect only through setFeatureInfo() below.
    for (qsizetype i = 0; i < feature->categoryInfo.size(); ++i)
        feature->categoryInfo[i].size = kSizes.value(i);
    window->setFeatureInfo(feature);
    window->showWindow();
    settle();
    ScanViewController *screen = scanScreenOf(window);
    screen->scan();
    Service::ScanStatus::setValue(window->featureInfo()->finder, ScanState::end);
    // Reports the same sizes as stored above, one for each category, before scanDone() closes the
    // scan.
    for (qsizetype i = 0; i < feature->categoryInfo.size(); ++i)
        screen->singleDone(i, kSizes.value(i));
    screen->scanDone();
    settle();
}

} // namespace

void registerCleanSamples()
{
    const QString storyboard = QStringLiteral("CleaningTour");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("ScanViewController-scanning"), [] { return systemJunkWindow(nextFinder()); },
        prepareScanning);
    SceneFactory::registerScene(
        storyboard, QStringLiteral("ScanViewController-complete"), [] { return systemJunkWindow(nextFinder()); },
        prepareComplete);
}

} // namespace cleansamples
