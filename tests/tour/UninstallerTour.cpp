/*
 * Builds a made-up scan result of the uninstaller and registers the screens that show it: the
 * finished scan, its result page, the leftovers window and an end alert. Each application becomes
 * a category whose first row stands for the application itself and whose other rows are its
 * leftovers. A hook puts these categories into the feature handed to the window and marks the scan
 * as ended, so no scan has to run. The paths are only text in the records and nothing is created
 * on disk.
 */
#include "tour/UninstallerTour.h"

#include "tour/KitSamples.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "core/SwitchLanguageService.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/BottomToolKitMainController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitScenes.h"
#include "ui/uninstaller/UninstallerEjectViewController.h"
#include "ui/uninstaller/UninstallerWindowController.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace uninstallertour {

namespace {

// A row as the scan titles it: where it lies, the home as "~".
DetailInfoRef record(qint64 findex, const QString &path, const QString &title, qint64 size, int state, DetailKind kind)
{
    DetailInfo::Init init{.state = state,
                          .findex = findex,
                          .title = title,
                          .size = size,
                          .description = {},
                          .childrenInfos = ChildrenInfos(findex, findex, 0, 0)};
    init.url = QUrl::fromLocalFile(path);
    init.kind = kind;
    // Only rows under the sample home count as changeable. Launchers in /usr/share or /var/lib do
    // not, as on a system where they belong to the administrator.
    init.canModify = path.startsWith(QLatin1String("/home/alex/"));
    // Rows get older down the list: row 0 is 30 days old, row 3 is 120. Counting back from today
    // keeps the ages the same whenever the tour runs, though the dates themselves differ.
    init.date = QDateTime::currentDateTime().addDays(-30 * (findex + 1));
    init.icon = ImageRef::themeIcon(kind == DetailKind::Package ? QStringLiteral("application-x-desktop")
                                                                : QStringLiteral("folder"));
    return DetailInfo::make(std::move(init));
}

QString shown(const QString &path)
{
    // "/home/alex" has 10 characters, so mid(10) keeps the slash after it:
    // "/home/alex/.cache/Editor" becomes "~/.cache/Editor". The test includes that slash, so a
    // folder such as "/home/alexa" is left as it is.
    return path.startsWith(QLatin1String("/home/alex/")) ? QStringLiteral("~") + path.mid(10) : path;
}

// `removal`: "files" (the launcher is a row of its own), or the package or
// Flatpak application that stands for it. `entrySize`: the launcher's size,
// or what dpkg says the package takes (a Flatpak's is not known).
CategoryInfo application(qint64 finder, const QString &name, const QString &entry, const QString &removal,
                         const QList<QPair<QString, qint64>> &leftovers, qint64 entrySize, int checked)
{
    const bool files = removal == QLatin1String("files");
    // The first row is titled by how the application is removed: "files" shows the launcher's
    // path, "package:vlc" gives "Package vlc", and "flatpak:com.spotify.Client" gives "Flatpak
    // com.spotify.Client". section() keeps everything after the first colon.
    const QString first = files
        ? shown(entry)
        : (removal.startsWith(QLatin1String("package:")) ? QStringLiteral("Package ") : QStringLiteral("Flatpak "))
            + removal.section(QLatin1Char(':'), 1);
    // A Flatpak's row always gets size 0, so the 611 passed for Spotify does not count. The row is
    // checked as soon as `checked` is at least 1.
    QList<DetailInfoRef> details{record(0, entry, first, removal.startsWith(QLatin1String("flatpak:")) ? 0 : entrySize,
                                        checked > 0 ? 1 : 0, DetailKind::Package)};
    // The first row carries the removal string as its id, and the category below gets the same
    // string, so the two have to stay equal.
    details.first()->id = removal;
    // The size of the list before the append is the index of the new row, and rows below `checked`
    // are ticked. With 3 for Editor, the launcher and the first two leftovers are ticked and the
    // third is not, which gives a partly selected application.
    for (const auto &[path, size] : leftovers)
        details.append(
            record(details.size(), path, shown(path), size, details.size() < checked ? 1 : 0, DetailKind::Folder));
    // Adds up all rows, ticked or not. Editor comes to 520 + 212,000,000 + 1,200,000 + 96,000 =
    // 213,296,520 bytes.
    qint64 total = 0;
    for (const DetailInfoRef &d : details)
        total += d->size;
    // The category's own check state is worked out from its rows, so it cannot disagree with them.
    return CategoryInfo(Modules::calculateParentState(details), finder, name, QString(), std::nullopt, total, removal,
                        CategoryKind::Clean, details);
}

QList<CategoryInfo> applications()
{
    // The finder numbers follow the positions in the list. Editor has to stay first, since the
    // leftovers scene takes only the first entry. Package sizes are multiplied by 1024 because
    // dpkg states them in KiB: 6,262 becomes 6,412,288 bytes.
    const QString h = QStringLiteral("/home/alex");
    return {application(0, QStringLiteral("Editor"), h + "/.local/share/applications/org.example.Editor.desktop",
                        QStringLiteral("files"),
                        {{h + "/.cache/Editor", 212'000'000},
                         {h + "/.config/Editor", 1'200'000},
                         {h + "/.local/state/Editor", 96'000}},
                        520, 3),
            application(1, QStringLiteral("Maps"), "/usr/share/applications/org.gnome.Maps.desktop",
                        QStringLiteral("package:gnome-maps"),
                        {{h + "/.cache/gnome-maps", 48'200'000}, {h + "/.local/share/gnome-maps", 3'100'000}},
                        6'262 * 1024, 0),
            application(2, QStringLiteral("VLC media player"), "/usr/share/applications/org.videolan.VLC.desktop",
                        QStringLiteral("package:vlc"), {{h + "/.config/vlc", 84'000}, {h + "/.cache/vlc", 17'500'000}},
                        3'650 * 1024, 0),
            application(3, QStringLiteral("Spotify"),
                        "/var/lib/flatpak/exports/share/applications/com.spotify.Client.desktop",
                        QStringLiteral("flatpak:com.spotify.Client"),
                        {{h + "/.var/app/com.spotify.Client", 1'340'000'000}}, 611, 0)};
}

// The uninstaller's window after a scan that found `applications()`;
// `detail`: moved on to the result page once shown.
void prepareToolKit(QObject *scene, bool detail)
{
    // A scene of another type, or a module list too short to hold the toolkit, is left untouched;
    // the window is then shown without the sample data.
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    const auto modules = Modules::modelInfo();
    if (!window || modules.size() <= BottomToolKitMainController::kToolKitIndex)
        return;
    const ModuleInfoRef toolkit = modules[BottomToolKitMainController::kToolKitIndex];
    // The feature is taken by value on purpose: the sample categories go into this copy and the
    // window, not into the module's own list that other scenes read.
    for (FeatureInfo f : toolkit->featureInfo) {
        if (f.title != QLatin1String("Uninstaller"))
            continue;
        f.categoryInfo = applications();
        window->setFeatureInfo(f);
        window->setModelInfo(toolkit);
        // The scan state is kept per finder outside the window, so it stays at "end" after this
        // scene is gone.
        Service::ScanStatus::setValue(f.finder, ScanState::end);
        if (!detail)
            return;
        // The window is shown only after this hook returns, so the page change waits for the event
        // loop. The window is the timer's context, which drops the call if the window is deleted
        // first, and the guarded pointer covers the same case inside.
        QPointer<ToolKitMainWindowController> w(window);
        QTimer::singleShot(0, window, [w] {
            ViewController *root = w ? w->contentViewController() : nullptr;
            auto *tabs =
                root ? qobject_cast<ToolKitBottomViewTabViewController *>(root->childViewController(1)) : nullptr;
            // The tabs are the root's second child, and index 10 is the result page. If the tabs
            // are not there, the window stays on the page it opened with.
            if (tabs)
                tabs->transition(tabs->selectedTabViewItemIndex(), 10, TabViewController::Transition::SlideLeft);
        });
        return;
    }
}

} // namespace

// Window scenes only store functions here, and their windows and records are made anew for each
// appearance. The alert's text, however, is put together and translated right away, so the
// language has to be set before this is called.
void registerUninstallerTourScenes()
{
    const QString storyboard = QStringLiteral("UninstallerScreens");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("UninstallerScanned"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { prepareToolKit(scene, false); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("UninstallerResults"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { prepareToolKit(scene, true); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("UninstallerLeftovers"),
        [] { return new UninstallerWindowController([] { return new UninstallerEjectViewController; }); },
        [](QObject *scene) {
            auto *window = qobject_cast<UninstallerWindowController *>(scene);
            if (!window)
                return;
            // One application just moved to the Trash, first in its own list.
            window->setCategories(applications().mid(0, 1));
        });
    // A package its installer kept keeps its leftovers, and the end says so.
    kitsamples::registerCleanEndAlert(
        storyboard, QStringLiteral("UninstallerKeptLeftovers"),
        QStringLiteral("Remove the package \"vlc\" with the system's package manager.\n")
            + SwitchLanguageService::getLocalString(QStringLiteral("%1 is still installed: its leftovers were kept."))
                  .arg(QStringLiteral("VLC media player")));
}

} // namespace uninstallertour
