#include "tour/StatusTour.h"

#include "platform/BatteryRegistry.h"
#include "ui/maintenance/panes/MaintenanceBatteryViewController.h"
#include "ui/maintenance/panes/MaintenanceDNSViewController.h"
#include "ui/maintenance/panes/MaintenanceSleepViewController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/status/BottomStatusMainViewController.h"
#include "ui/status/StatusViewController.h"
#include "ui/status/UsageGraphView.h"

#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>

namespace statustour {

// A half-charged, discharging laptop battery in a folder of its own, so the
// battery screens have something to show on a machine without one.
void useFixtureBattery()
{
    static QTemporaryDir root;
    static BatteryRegistry registry(root.path());
    // Taken again by every scene that wants it: a scene may have left none.
    BatteryRegistry::setCurrentForTesting(&registry);
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString dir = root.filePath(QStringLiteral("sys/class/power_supply/BAT0"));
    QDir().mkpath(dir);
    const QList<std::pair<const char *, const char *>> files{
        {"type", "Battery"},       {"present", "1"},           {"status", "Discharging"},
        {"charge_now", "3120000"}, {"charge_full", "4870000"}, {"charge_full_design", "5200000"},
        {"cycle_count", "214"},    {"current_now", "1250000"}, {"temp", "312"}};
    for (const auto &[name, value] : files) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(value) + '\n');
    }
}

// A desktop machine: no power supply at all.
void useNoBattery()
{
    static QTemporaryDir root;
    static BatteryRegistry registry(root.path());
    BatteryRegistry::setCurrentForTesting(&registry);
}

void registerStatusTourScenes()
{
    const QString storyboard = QStringLiteral("StatusScreens");
    SceneFactory::registerScene(storyboard, QStringLiteral("StatusPageWithBattery"), [] {
        useFixtureBattery();
        return new BottomStatusMainViewController;
    });
    SceneFactory::registerScene(storyboard, QStringLiteral("MenuBarPopover"), [] {
        useFixtureBattery();
        // An earlier scene on this battery-less machine put the battery graph to rest.
        UsageGraphView::resetBatteryForTesting();
        return new StatusViewController;
    });
    SceneFactory::registerScene(storyboard, QStringLiteral("MenuBarPopoverWithoutBattery"), [] {
        useNoBattery();
        UsageGraphView::resetBatteryForTesting();
        return new StatusViewController;
    });
    SceneFactory::registerScene(storyboard, QStringLiteral("KeepAwakePane"), [] {
        auto *pane = new MaintenanceSleepViewController;
        pane->loadViewIfNeeded();
        pane->sleepSilder->setValue(4);
        return pane;
    });
    SceneFactory::registerScene(storyboard, QStringLiteral("DNSPane"), [] { return new MaintenanceDNSViewController; });
    SceneFactory::registerScene(storyboard, QStringLiteral("BatteryPane"), [] {
        useFixtureBattery();
        return new MaintenanceBatteryViewController;
    });
}

} // namespace statustour
