/*
 * Registers tour scenes for the maintenance screens: the state after a scan, the workspace as it
 * opens, and the workspace with a given pane chosen. They share one prepare step, which fills a
 * copy of the feature with made-up start-up items, hands it to the window and marks the scan as
 * ended. For workspace scenes a queued step then switches the tabs and, if a category kind was
 * given, selects its row.
 */
#include "tour/MaintenanceTour.h"
#include "tour/TourRecords.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "tour/StatusTour.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/TableView.h"
#include "ui/maintenance/MaintenanceRootLeftCategoryDD.h"
#include "ui/maintenance/MaintenanceRootViewController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitScenes.h"

#include <QPointer>
#include <QTimer>

#include <optional>
#include <utility>

namespace maintenancetour {

namespace {

// The findex is passed in by the caller and restarts at 0 in each of the lists below, so it is the
// item's place within its own category.
DetailInfoRef item(qint64 findex, const QString &path, qint64 size, int state)
{
    return DetailInfo::make(tourrecords::fileAt(findex, path, size, state));
}

// The start-up items of a user's machine, one of them switched off.
FeatureInfo withItems(FeatureInfo feature)
{
    const QString h = QStringLiteral("/home/alex/.config");
    const QList<QList<DetailInfoRef>> found{
        {item(0, h + "/autostart/discord.desktop", 312, 0), item(1, h + "/autostart Display/dropbox.desktop", 274, 0),
         item(2, h + "/autostart/nextcloud.desktop", 9'870, 1),
         item(3, h + "/autostart/redshift-gtk.desktop", 1'420, 0)},
        {item(0, "/etc/xdg/autostart/at-spi-dbus-bus.desktop", 290, 0),
         item(1, "/etc/xdg/autostart/xdg-user-dirs.desktop", 364, 0)},
    };
    // Lists are matched to categories by position, and the loop stops at the shorter of the two.
    // With one category only the first list is used; a third category would keep the details it
    // came with.
    for (qsizetype i = 0; i < feature.categoryInfo.size() && i < found.size(); ++i) {
        CategoryInfo &category = feature.categoryInfo[i];
        category.details = found[i];
        // Starts from zero so that a size already in the category is not counted in. The first
        // list adds up to 312 + 274 + 9'870 + 1'420 = 11'876, the second to 654.
        category.size = 0;
        for (const DetailInfoRef &d : found[i])
            category.size += d->size;
        category.state = Modules::calculateParentState(category.details);
    }
    return feature;
}

// The workspace with the first category of `kind` chosen (none: as it opens).
void prepare(QObject *scene, bool workspace, std::optional<CategoryKind> kind = std::nullopt)
{
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    const QList<ModuleInfoRef> modules = Modules::modelInfo();
    // The third module is read by index below, so a shorter list has to end the call here.
    if (!window || modules.size() < 3)
        return;
    for (const FeatureInfo &f : modules[2]->featureInfo) {
        if (f.title != QLatin1String("Maintenance"))
            continue;
        const FeatureInfo feature = withItems(f);
        window->setFeatureInfo(feature);
        window->setModelInfo(modules[2]);
        Service::ScanStatus::setValue(feature.finder, ScanState::end);
        // The scene of the finished scan stops here, with the feature, module and status set but
        // the tabs untouched; `kind` has no effect in that case.
        if (!workspace)
            return;
        // Once shown, the window moves on to the workspace, as "View" does.
        QPointer<ToolKitMainWindowController> w(window);
        // The step runs after prepare has returned, so it captures its own copies of `kind` and
        // `feature` instead of references to locals.
        QTimer::singleShot(0, window, [w, kind, feature] {
            ViewController *root = w ? w->contentViewController() : nullptr;
            auto *tabs =
                root ? qobject_cast<ToolKitBottomViewTabViewController *>(root->childViewController(1)) : nullptr;
            if (!tabs)
                return;
            // Switching without an animation comes before the lookup of child 7, so the row is
            // chosen in a workspace that is already the current tab.
            tabs->transition(tabs->selectedTabViewItemIndex(), 7, TabViewController::Transition::None);
            auto *room = qobject_cast<MaintenanceRootViewController *>(tabs->childViewController(7));
            // Without a kind the workspace stays as it opened. The type and tableDD checks come
            // before the delegate is called directly.
            if (!kind || !room || !room->tableDD)
                return;
            // Chosen as a click on its row does, so the bottom bar follows.
            for (int row = 0; row < feature.categoryInfo.size(); ++row) {
                // The position in categoryInfo is used as the table row, so the two must keep the
                // same order. The first category of the kind wins, and if none matches the
                // selection is left alone.
                if (feature.categoryInfo[row].type == *kind) {
                    room->tableDD->shouldSelectRow(room->categoryTableView, row);
                    return;
                }
            }
        });
        return;
    }
}

} // namespace

void registerMaintenanceTourScenes()
{
    const QString storyboard = QStringLiteral("MaintenanceScreens");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("MaintenanceScanned"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { prepare(scene, false); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("MaintenanceWorkspace"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { prepare(scene, true); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("MaintenanceBatteryPane"),
        [] {
            // The battery fixture is put in place before the window is constructed, so anything
            // the window reads while being built already finds it.
            statustour::useFixtureBattery();
            return new ToolKitMainWindowController(makeToolKitWindowContent);
        },
        [](QObject *scene) { prepare(scene, true, CategoryKind::Battery); });
    // The panes in their workspace, each with the bar that acts on it.
    for (const auto &[name, kind] : {std::pair{"MaintenanceWorkspaceDNS", CategoryKind::DNS},
                                     std::pair{"MaintenanceWorkspaceKeepAwake", CategoryKind::Sleep},
                                     std::pair{"MaintenanceWorkspaceBattery", CategoryKind::Battery}}) {
        // The preparing callback can run after the loop and its list of pairs are gone, so it
        // carries the kind by value.
        const CategoryKind chosen = kind;
        SceneFactory::registerScene(
            storyboard, QLatin1String(name), [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
            [chosen](QObject *scene) { prepare(scene, true, chosen); });
    }
}

} // namespace maintenancetour
