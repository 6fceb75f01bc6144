/*
 * Registers the Wi-Fi screens: the tool's intro, its speed page and network chooser, the known
 * networks with and without a service, and the join prompt. The scenes that use network data first
 * replace the process-wide Wi-Fi sources with a fake backend and a small folder of host files,
 * then set up their window. Whatever needs the shown content is posted with a zero timer and runs
 * when the tour next handles events. Measured speeds and known networks are put straight into the
 * controllers.
 */
#include "tour/WifiTour.h"

#include "FakeWifi.h"

#include "core/Modules.h"
#include "engines/wifi/WIFIInfos.h"
#include "engines/wifi/WiFiInfo.h"
#include "ui/shell/SceneFactory.h"
#include "ui/kit/TableView.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitScenes.h"
#include "ui/wifi/WIFIDetailViewController.h"
#include "ui/wifi/WIFIInfoViewController.h"
#include "ui/wifi/WIFINetworkSpeedViewController.h"
#include "ui/wifi/WIFIOverViewViewController.h"
#include "ui/wifi/WIFIWindowEjectViewController.h"
#include "ui/wifi/WiFiDetailCategoryDD.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

namespace wifitour {

namespace {

// A joined network with a signal and a hardware address, under a folder of
// its own: the tour never reads or sweeps the machine's network. Set again
// for every scene, since one scene takes the service away.
std::shared_ptr<FakeHostFiles> fixtureFiles()
{
    // Both statics last until the process ends, because the sources handed out keep reading below
    // this folder. The line is written on the first call only and later calls return the same
    // object. It gives wlan0 a link quality of 54 and a signal level of -58.
    static QTemporaryDir root;
    static std::shared_ptr<FakeHostFiles> files;
    if (!files) {
        QDir().mkpath(root.filePath(QStringLiteral("proc/net")));
        QFile wireless(root.filePath(QStringLiteral("proc/net/wireless")));
        if (wireless.open(QIODevice::WriteOnly))
            wireless.write(" wlan0: 0000   54.  -58.  -256        0      0      0      0      0        0\n");
        files = std::make_shared<FakeHostFiles>(root.path());
    }
    return files;
}

// Makes a fresh backend on each call and installs it for the whole process, where it stays until
// the next call. Without the service the backend lists no station either, while the host files
// remain the same.
void useFixtureWifi(bool service = true)
{
    auto backend = std::make_shared<FakeWifiBackend>();
    backend->service = service;
    if (service)
        backend->states.append(FakeWifiBackend::station(QStringLiteral("wlan0"), QStringLiteral("Lighthouse 5G")));
    WiFiInfo::setDefaultSources(backend, fixtureFiles());
}

FeatureInfo wifiFeature(const ModuleInfoRef &module)
{
    // When no feature has this title, an empty one is returned and the window is set up with that.
    for (const FeatureInfo &f : module->featureInfo)
        if (f.title == QLatin1String("WiFi"))
            return f;
    return {};
}

ToolKitMainWindowController *makeWindow()
{
    return new ToolKitMainWindowController(makeToolKitWindowContent);
}

// The window on the Wi-Fi tool; `page` >= 0 moves on to the tool's page
// with that category chosen.
void prepareWindow(QObject *scene, int page)
{
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    const auto modules = Modules::modelInfo();
    if (!window || modules.size() < 3)
        return;
    // The sources are replaced before the window gets its feature, so that nothing in it can read
    // the machine's own network first.
    useFixtureWifi();
    window->setFeatureInfo(wifiFeature(modules[2]));
    window->setModelInfo(modules[2]);
    // A negative page leaves the window on the tool's intro, so no timer is needed.
    if (page < 0)
        return;
    QPointer<ToolKitMainWindowController> w(window);
    // The tabs are looked for only once the window is up, which happens after this hook returns.
    // Each step down to the page is checked, and a missing one leaves the picture at the stage
    // reached so far.
    QTimer::singleShot(0, window, [w, page] {
        auto *root = w ? qobject_cast<ToolKitRootViewController *>(w->contentViewController()) : nullptr;
        auto *tabs = root ? qobject_cast<ToolKitBottomViewTabViewController *>(root->childViewController(1)) : nullptr;
        if (!tabs)
            return;
        // Index 5 is the Wi-Fi page in the tabs, and the same number is used to fetch its
        // controller. The two have to change together.
        tabs->transition(tabs->selectedTabViewItemIndex(), 5, TabViewController::Transition::None);
        auto *detail = qobject_cast<WIFIDetailViewController *>(tabs->childViewController(5));
        if (!detail)
            return;
        // Page 0 is what the detail view opens with, so only a higher page is clicked. The click
        // changes the content, and the row is selected separately so that the list highlights the
        // same entry.
        if (page > 0) {
            detail->categoryClickEvent(page);
            detail->categoryTableView->selectRow(page);
        }
        // The speed view is the first child of the inner tabs, which may not exist yet; the cast
        // then gets null and the values are skipped.
        auto *speed = qobject_cast<WIFINetworkSpeedViewController *>(
            detail->childTabViewController ? detail->childTabViewController->childViewController(0) : nullptr);
        // Fixed values stand where a measurement would, so the picture is the same on each run and
        // no traffic is needed.
        if (speed && page == 0) {
            speed->showValues({.download = QStringLiteral("94.27 Mbit/s"),
                               .upload = QStringLiteral("31.05 Mbit/s"),
                               .delay = QStringLiteral("18.4 ms")});
        }
    });
}

void prepareKnownNetworks(QObject *scene)
{
    auto *window = qobject_cast<WindowController *>(scene);
    if (!window)
        return;
    // Comes before the window is loaded, since loading creates the content that may ask for the
    // network.
    useFixtureWifi();
    window->loadWindowIfNeeded();
    auto *list = qobject_cast<WIFIInfoViewController *>(window->contentViewController());
    if (!list)
        return;
    // The kind is chosen before the window is shown, while the rows wait for the timer, so they
    // replace whatever the screen put up when it opened.
    list->kind = 1;
    QPointer<WIFIInfoViewController> screen(list);
    QTimer::singleShot(0, list, [screen] {
        if (!screen)
            return;
        using Row = WIFIInfos::wifiCateogry;
        screen->sweepInfos = std::make_shared<WIFIInfos>(QList<WIFIInfos::Row>());
        // The rows differ on purpose: the first matches the fixture's joined network and is the
        // only one flagged true, the second has an empty password, and the third has a password
        // without the flag.
        screen->sweepInfos->historyWIFICategory = {
            std::make_shared<Row>(QStringLiteral("Lighthouse 5G"), QStringLiteral("tide-pool-42"), true,
                                  QStringLiteral("a4:2b:b0:11:3c:01"), Row::History),
            std::make_shared<Row>(QStringLiteral("Cafe Aurora"), QString(), false, QStringLiteral("c8:3a:35:9e:20:7f"),
                                  Row::History),
            std::make_shared<Row>(QStringLiteral("Office-Guest"), QStringLiteral("welcome2026"), false,
                                  QStringLiteral("f0:9f:c2:44:18:aa"), Row::History),
        };
        // The table is told to reload only after the new rows are in place. The busy indicator is
        // hidden by hand, because these rows do not arrive through a sweep.
        screen->reloadTableView();
        if (screen->reloadIndicator)
            screen->reloadIndicator->hide();
    });
}

// The known networks on a machine without NetworkManager: the helper
// answers nothing, and the list says why it is empty.
void prepareWithoutService(QObject *scene)
{
    auto *window = qobject_cast<WindowController *>(scene);
    if (!window)
        return;
    // The backend without a service has to be in place before the window loads, so that the screen
    // meets the missing service from the start.
    useFixtureWifi(false);
    window->loadWindowIfNeeded();
    auto *list = qobject_cast<WIFIInfoViewController *>(window->contentViewController());
    if (!list)
        return;
    list->kind = 1;
    QPointer<WIFIInfoViewController> screen(list);
    // Reports the failure after the window is shown, so that the message is the last thing put on
    // the screen before the picture is taken.
    QTimer::singleShot(0, list, [screen] {
        if (screen)
            screen->installFail(QString(), -1);
        // The sources are shared by the whole process, so the service is put back as soon as the
        // failure is on screen. The join prompt, which sets no sources of its own, would otherwise
        // run without it.
        useFixtureWifi(true);
    });
}

void prepareJoinPrompt(QObject *scene)
{
    auto *window = qobject_cast<WindowController *>(scene);
    if (!window)
        return;
    // The prompt is created by loading the window, so it can be reached only after this call. The
    // name is filled in directly and needs no timer, since nothing arrives later to replace it.
    window->loadWindowIfNeeded();
    if (auto *prompt = qobject_cast<WIFIWindowEjectViewController *>(window->contentViewController()))
        prompt->setSsid(QStringLiteral("Cafe Aurora"));
}

} // namespace

// The page argument tells the tool window scenes apart: -1 stays on the intro, 0 opens the speed
// page and 1 the chooser. Scene names become picture names, so renaming one renames its files.
void registerWifiTourScenes()
{
    const QString storyboard = QStringLiteral("WifiScreens");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("WiFiIntro"), [] { return makeWindow(); },
        [](QObject *scene) { prepareWindow(scene, -1); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("WiFiSpeedPage"), [] { return makeWindow(); },
        [](QObject *scene) { prepareWindow(scene, 0); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("WiFiChooser"), [] { return makeWindow(); },
        [](QObject *scene) { prepareWindow(scene, 1); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("WiFiKnownNetworks"), [] { return new WIFIInfoWindowController; },
        prepareKnownNetworks);
    SceneFactory::registerScene(
        storyboard, QStringLiteral("WiFiKnownNetworksWithoutService"), [] { return new WIFIInfoWindowController; },
        prepareWithoutService);
    SceneFactory::registerScene(
        storyboard, QStringLiteral("WiFiJoinPrompt"), [] { return new WIFIWindowController; }, prepareJoinPrompt);
}

} // namespace wifitour
