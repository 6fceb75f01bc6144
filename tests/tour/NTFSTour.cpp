/*
 * Registers the tour's scenes for the NTFS page of the toolkit window and for the USB volume and
 * guide windows. A scene pairs a factory, which builds the window, with a setup function, which
 * gets that window back as a QObject. The setups begin with prepareMachine, which writes a made-up
 * machine below the root that Paths reports; a scene then removes or rewrites single files to show
 * another machine. Because the base files are written again for the next scene, the scenes do not
 * depend on the order they run in.
 */
#include "tour/NTFSTour.h"

#include "core/Modules.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/ntfs/USBDetailViewController.h"
#include "ui/ntfs/USBGuideViewController.h"
#include "ui/ntfs/USBViewController.h"
#include "tour/TourAlert.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitScenes.h"

#include <QFile>

namespace ntfstour {

namespace {

// A machine with ntfs-3g and FUSE, an NTFS disk holding a few files and a
// removable FAT stick, all under the tour's root.
void prepareMachine()
{
    // The paths below are this root plus an absolute system path, so the root has to be a folder
    // of the tour's own. With an empty root the same strings would name the real /usr/bin, /dev
    // and /proc.
    const QString root = Paths::current().root();
    testsupport::writeFile(root + QStringLiteral("/usr/bin/ntfs-3g"), "");
    testsupport::writeFile(root + QStringLiteral("/dev/fuse"), "");
    // The third field is the device number that the links under /sys/dev/block are named after:
    // 8:17 is sdb1, 8:33 sdc1 and 8:49 sdd1. The doubled backslash puts a literal \040 in the
    // file, which is how mountinfo writes a space, so the first volume's folder on disk is
    // "Archive Disk".
    testsupport::writeFile(root + QStringLiteral("/proc/self/mountinfo"),
                           "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "90 22 8:17 / /media/tester/Archive\\040Disk rw - ntfs3 /dev/sdb1 rw\n"
                           "91 22 8:33 / /media/tester/Camera rw - fuseblk /dev/sdc1 rw\n"
                           "92 22 8:49 / /media/tester/STICK rw - vfat /dev/sdd1 rw\n");
    const QString disk = root + QStringLiteral("/media/tester/Archive Disk");
    // A name without a dot stands for a folder and gets a .keep file inside: "Scans" becomes
    // Scans/.keep, while "budget.ods" is written as a file itself.
    for (const char *name : {"Holiday 2024", "Scans", "budget.ods", "notes.txt", "setup.exe"})
        testsupport::writeFile(
            disk + QLatin1Char('/') + QLatin1String(name)
                + (QString::fromLatin1(name).contains(QLatin1Char('.')) ? QString() : QStringLiteral("/.keep")),
            "sample");
    testsupport::writeFile(root + QStringLiteral("/media/tester/Camera/DCIM/IMG_0001.JPG"), "sample");
    testsupport::makeDir(root + QStringLiteral("/media/tester/STICK"));
    // Here `disk` is a device name and hides the folder path of the same name above.
    for (const char *disk : {"sdb", "sdc", "sdd"}) {
        const QString d = QLatin1String(disk);
        // sdb is written as not removable; sdc and sdd get 1, so the Camera volume counts as
        // removable just like the stick.
        testsupport::writeFile(root + QStringLiteral("/sys/block/") + d + QStringLiteral("/removable"),
                               d == QLatin1String("sdb") ? "0\n" : "1\n");
        testsupport::writeFile(
            root + QStringLiteral("/sys/block/") + d + QLatin1Char('/') + d + QStringLiteral("1/partition"), "1\n");
    }
    // The folder has to exist before the links are made, as QFile::link creates no parent folders.
    testsupport::makeDir(root + QStringLiteral("/sys/dev/block"));
    // As in the real sysfs, /sys/dev/block/8:17 leads to /sys/block/sdb/sdb1, which ties a
    // mountinfo line to its disk. When a later scene runs in the same root, link() fails on the
    // name already there and the old link, with the same target, stays.
    for (const auto &[numbers, disk] :
         QList<std::pair<const char *, const char *>>{{"8:17", "sdb"}, {"8:33", "sdc"}, {"8:49", "sdd"}})
        QFile::link(root + QStringLiteral("/sys/block/") + QLatin1String(disk) + QLatin1Char('/') + QLatin1String(disk)
                        + QStringLiteral("1"),
                    root + QStringLiteral("/sys/dev/block/") + QLatin1String(numbers));
}

// Sets the window to the feature titled "NTFS" in the third module and returns it, cast to its
// real type. The result is null when the scene is another kind of object or there are fewer than
// three modules, so callers test it before going on.
ToolKitMainWindowController *ntfsWindow(QObject *scene)
{
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    const QList<ModuleInfoRef> modules = Modules::modelInfo();
    if (!window || modules.size() < 3)
        return nullptr;
    for (const FeatureInfo &f : modules[2]->featureInfo)
        if (f.title == QLatin1String("NTFS")) {
            window->setFeatureInfo(f);
            window->setModelInfo(modules[2]);
        }
    return window;
}

} // namespace

void registerNTFSTourScenes()
{
    const QString storyboard = QStringLiteral("NTFSScreens");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("NTFSOverview"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) {
            prepareMachine();
            ntfsWindow(scene);
        });
    // The disk page with a file chosen for writing.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("NTFSDetail"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) {
            // The files come first, so that whatever the window reads once it has its feature is
            // already the made-up machine.
            prepareMachine();
            ToolKitMainWindowController *window = ntfsWindow(scene);
            if (!window)
                return;
            window->showWindow();
            // The tab controller is the root's second child. Either cast may give null, and then
            // the scene stays on the page the window opened with.
            auto *root = qobject_cast<ToolKitRootViewController *>(window->contentViewController());
            auto *tabs =
                root ? qobject_cast<ToolKitBottomViewTabViewController *>(root->childViewController(1)) : nullptr;
            if (!tabs)
                return;
            // 14 is the tab of USBDetailViewController, used as the target here and again to fetch
            // the page below. The two have to stay equal, or the cast gives null and no file is
            // chosen.
            tabs->FileManagerTransition(tabs->selectedTabViewItemIndex(), 14, TabViewController::Transition::None);
            if (auto *page = qobject_cast<USBDetailViewController *>(tabs->childViewController(14))) {
                // The file is written before the page is told of it, so the URL names something
                // that exists.
                const QString file = Paths::current().home() + QStringLiteral("/Documents/Quarterly report.pdf");
                testsupport::writeFile(file, "sample");
                page->processURL({QUrl::fromLocalFile(file)});
            }
        });
    // The disk page on a machine with no NTFS volume connected.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("NTFSDetailNoVolume"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) {
            prepareMachine();
            // Has to follow prepareMachine, which writes the full table. Only the root disk and
            // the vfat stick stay mounted; ntfs-3g and /dev/fuse are still there, so the volumes
            // are the one thing lacking.
            testsupport::writeFile(Paths::current().root() + QStringLiteral("/proc/self/mountinfo"),
                                   "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                   "92 22 8:49 / /media/tester/STICK rw - vfat /dev/sdd1 rw\n");
            ToolKitMainWindowController *window = ntfsWindow(scene);
            if (!window)
                return;
            window->showWindow();
            auto *root = qobject_cast<ToolKitRootViewController *>(window->contentViewController());
            auto *tabs =
                root ? qobject_cast<ToolKitBottomViewTabViewController *>(root->childViewController(1)) : nullptr;
            if (tabs)
                tabs->FileManagerTransition(tabs->selectedTabViewItemIndex(), 14, TabViewController::Transition::None);
        });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("USBVolumes"),
        [] { return new USBWindowController([] { return new USBViewController; }); },
        [](QObject *scene) {
            prepareMachine();
            if (auto *window = qobject_cast<USBWindowController *>(scene)) {
                window->loadWindowIfNeeded();
                if (auto *screen = qobject_cast<USBViewController *>(window->contentViewController())) {
                    // The volumes are looked up before the view is reloaded, and both happen after
                    // prepareMachine has laid out the disks.
                    screen->getUSBInfo();
                    screen->reloadData();
                }
            }
        });
    // The guide needs nothing but the machine, so the setup ignores the window it is given.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("USBGuide"),
        [] { return new USBGuideWindowController([] { return new USBGuideViewController; }); },
        [](QObject *) { prepareMachine(); });
    // The kernel's FUSE device missing: the guide's first line says so.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("USBGuideNoFuse"),
        [] { return new USBGuideWindowController([] { return new USBGuideViewController; }); },
        [](QObject *) {
            prepareMachine();
            // Removed after prepareMachine, which creates it; ntfs-3g stays in place.
            QFile::remove(Paths::current().root() + QStringLiteral("/dev/fuse"));
        });
    // A page line pressed where no browser opens it: the address is told
    // (the alert drawn as the kit draws it).
    SceneFactory::registerScene(
        storyboard, QStringLiteral("USBGuideNoBrowser"),
        [] { return new USBGuideWindowController([] { return new USBGuideViewController; }); },
        [](QObject *scene) {
            prepareMachine();
            auto *window = qobject_cast<USBGuideWindowController *>(scene);
            if (!window)
                return;
            // The alert is drawn over the content widget, so the window is loaded before that
            // widget is asked for.
            window->loadWindowIfNeeded();
            QWidget *content = window->contentViewController();
            if (!content)
                return;
            UIUtil::Alert alert;
            alert.style = UIUtil::Alert::Style::Informational;
            alert.messageText = QStringLiteral("No web browser");
            alert.informativeText = QStringLiteral("No web browser could open this page:\n")
                + USBGuideViewController::downloadAddress().toString();
            alert.buttons = {QStringLiteral("Confirmation")};
            touralert::drawOver(content, alert);
        });
}

} // namespace ntfstour
