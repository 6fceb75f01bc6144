/*
 * Registers the junk scenes and fills their feature windows with made-up scan results. prepare()
 * takes a feature from the module registry by title, passes a copy through one of the with...()
 * functions, and gives the result to the window together with its module. Those functions build
 * records with item() and put them into categories with fill(), which also works out each
 * category's size and check state. No scan runs: prepare() marks the feature's finder as ended
 * where a scene needs that, and may then queue a move to a result page. States are 1 for checked,
 * 0 for unchecked and -1 for partly checked.
 */
#include "tour/JunkTour.h"
#include "tour/TourRecords.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanScenes.h"
#include "ui/clean/MainWindowController.h"
#include "ui/shell/SceneFactory.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace junktour {

namespace {

// Makes one record from the shared tour fixture and then sets its date, kind and children. The
// kind follows from the children alone: a path such as ".cache/mozilla", given without any, counts
// as a file.
DetailInfoRef item(qint64 findex, const QString &path, qint64 size, int state, QList<DetailInfoRef> children = {})
{
    DetailInfo::Init init = tourrecords::fileAt(findex, path, size, state);
    // Ages grow with the index: 0 is 3 days old, 6 is 21 days old. They are counted from now, so a
    // later run shows the same ages.
    init.date = QDateTime::currentDateTime().addDays(-3 * (findex + 1));
    // Must be read before `children` is moved from on the next line.
    init.kind = children.isEmpty() ? DetailKind::File : DetailKind::Folder;
    init.children = std::move(children);
    return DetailInfo::make(std::move(init));
}

// The first feature with this title wins. It is returned as a copy, along with the module that
// holds it, so changing it leaves the registry alone.
std::optional<std::pair<FeatureInfo, ModuleInfoRef>> registryFeature(const QString &title)
{
    for (const ModuleInfoRef &module : Modules::modelInfo())
        for (const FeatureInfo &f : module->featureInfo)
            if (f.title == title)
                return std::make_pair(f, module);
    return std::nullopt;
}

// Replaces the category's records and derives its totals from them, so sizes and states need not
// be kept in step by hand.
void fill(CategoryInfo &category, QList<DetailInfoRef> details)
{
    category.details = std::move(details);
    category.size = 0;
    int on = 0;
    for (const DetailInfoRef &d : category.details) {
        category.size += d->size;
        on += d->state;
    }
    // Zero is tested first, so an empty list is unchecked and not "all checked". Four checked
    // caches out of seven give -1, three out of three trash items give 1. A single record that is
    // itself partly checked sums to -1 and leaves the category partly checked.
    category.state = on == 0 ? 0 : (on == category.details.size() ? 1 : -1);
}

// What a scan of a lived-in home finds.
FeatureInfo withSystemJunk(FeatureInfo feature)
{
    const QString h = QStringLiteral("/home/alex");
    // The lists are matched to the feature's categories by position, so their order matters, and
    // the empty second list keeps the later ones in place. The application's 18.2 MB is the sum of
    // its two language folders; one of them is checked and the other is not, hence its state of
    // -1.
    QList<QList<DetailInfoRef>> found{
        {item(0, h + "/.cache/thumbnails", 612'400'000, 1), item(1, h + "/.cache/mozilla", 388'500'000, 1),
         item(2, h + "/.cache/pip", 121'700'000, 0), item(3, h + "/.cache/fontconfig", 4'200'000, 1),
         item(4, h + "/.cache/mesa_shader_cache", 33'600'000, 0), item(5, h + "/.cache/yarn", 256'100'000, 1),
         item(6, h + "/.cache/JetBrains", 845'000'000, 0)},
        {}, // the system's caches on Linux are its package managers': never offered
        {item(0, "/Applications/Pages.app", 18'200'000, -1,
              {item(0, "/Applications/Pages.app/Contents/Resources/fr.lproj", 9'100'000, 1),
               item(1, "/Applications/Pages.app/Contents/Resources/ja.lproj", 9'100'000, 0)})},
        {item(0, h + "/.local/state/wireplumber/stream-properties.log", 1'200'000, 1),
         item(1, h + "/.xsession-errors.old", 3'800'000, 1)},
        {item(0, "/var/log/journal", 402'000'000, 0), item(1, "/var/log/syslog.1", 22'700'000, 0)},
    };
    // Stops at the shorter of the two, so a missing category is skipped and an extra one keeps
    // what the registry gave it.
    for (int i = 0; i < feature.categoryInfo.size() && i < found.size(); ++i)
        fill(feature.categoryInfo[i], found[i]);
    return feature;
}

// Three checked items, 5,020.4 MB together, so the category comes out fully checked.
FeatureInfo withTrash(FeatureInfo feature)
{
    const QString t = QStringLiteral("/home/alex/.local/share/Trash/files");
    if (!feature.categoryInfo.isEmpty())
        fill(feature.categoryInfo[0],
             {item(0, t + "/Quarterly report.pdf", 2'400'000, 1), item(1, t + "/Holiday photos", 318'000'000, 1),
              item(2, t + "/ubuntu-22.04-desktop-amd64.iso", 4'700'000'000, 1)});
    return feature;
}

// The trash's files folder a mount showing the user's Documents: the scan
// left it, and the empty list says which folder and why.
FeatureInfo withTrashInAView(FeatureInfo feature)
{
    const QString t = QStringLiteral("/home/alex/.local/share/Trash/files");
    if (!feature.categoryInfo.isEmpty()) {
        // Filling with nothing also resets size and state to 0; the entry for the folder left out
        // is added after that.
        fill(feature.categoryInfo[0], {});
        feature.categoryInfo[0].leftInViews = {{t, t}};
    }
    return feature;
}

// The trash a symbolic link to another folder: the scan left it, and the
// empty list says which link.
FeatureInfo withTrashALink(FeatureInfo feature)
{
    const QString t = QStringLiteral("/home/alex/.local/share/Trash");
    if (!feature.categoryInfo.isEmpty()) {
        fill(feature.categoryInfo[0], {});
        // Unlike the entry for a view, this one names two different paths and states its reason.
        feature.categoryInfo[0].leftInViews = {{t + QStringLiteral("/files"), t, LeftInView::Reason::Link}};
    }
    return feature;
}

// The first category has two of three records checked and becomes partly checked at 1,638.3 MB;
// the second has its only record checked.
FeatureInfo withPhotosCaches(FeatureInfo feature)
{
    const QString l = QStringLiteral("/home/alex/Pictures/Photos Library.photoslibrary/resources");
    QList<QList<DetailInfoRef>> found{
        {item(0, l + "/derivatives", 1'240'000'000, 1), item(1, l + "/caches/faces", 86'300'000, 1),
         item(2, l + "/proxies", 312'000'000, 0)},
        {item(0, l + "/caches/compute", 44'800'000, 1)},
    };
    for (int i = 0; i < feature.categoryInfo.size() && i < found.size(); ++i)
        fill(feature.categoryInfo[i], found[i]);
    return feature;
}

// The first category adds up to 63.12 MB and is partly checked; the second holds one unchecked
// download.
FeatureInfo withMailAttachments(FeatureInfo feature)
{
    const QString m = QStringLiteral("/home/alex/Library/Mail/V10/INBOX.mbox/Attachments");
    QList<QList<DetailInfoRef>> found{
        {item(0, m + "/4112/2/Contract draft.pdf", 3'400'000, 1), item(1, m + "/4187/3/Site photos.zip", 58'900'000, 1),
         item(2, m + "/4203/2/Budget 2024.xlsx", 820'000, 0)},
        {item(0, QStringLiteral("/home/alex/Downloads/Invoice 0412.pdf"), 240'000, 0)},
    };
    for (int i = 0; i < feature.categoryInfo.size() && i < found.size(); ++i)
        fill(feature.categoryInfo[i], found[i]);
    return feature;
}

// Nothing in the first category the screen opens on: its list says so.
FeatureInfo withMailInDownloadsOnly(FeatureInfo feature)
{
    // Starts from the full mail results and empties the first category, so the 240 kB download in
    // the second remains to be found.
    feature = withMailAttachments(std::move(feature));
    if (!feature.categoryInfo.isEmpty())
        fill(feature.categoryInfo[0], {});
    return feature;
}

// Changes nothing. It exists to fit the `results` parameter of prepare() when a scene wants the
// feature as the registry has it.
FeatureInfo asFound(FeatureInfo feature)
{
    return feature;
}

FeatureInfo withLargeAndOld(FeatureInfo feature)
{
    const QString h = QStringLiteral("/home/alex");
    // One record is shared by two categories. Counted once, the total is 2.3 + 0.65 = 2.95 GB;
    // adding up the category sizes would give 5.25 GB.
    const DetailInfoRef film = item(0, h + "/Videos/wedding-2019.mkv", 2'300'000'000, 0);
    if (!feature.categoryInfo.isEmpty())
        fill(feature.categoryInfo[0], {film, item(1, h + "/Downloads/debian-12.iso", 650'000'000, 0)});
    // The film is old too: "Found Files" still counts it once (2.95 GB).
    for (CategoryInfo &category : feature.categoryInfo)
        if (category.type == CategoryKind::LargeAndOldFilesOldThan1Year)
            fill(category, {film});
    return feature;
}

// No file larger than 100 MB, the category the screen opens on.
FeatureInfo withMediumFilesOnly(FeatureInfo feature)
{
    const QString h = QStringLiteral("/home/alex");
    // Fills only the second category, so the first stays as the registry gave it.
    if (feature.categoryInfo.size() > 1)
        fill(feature.categoryInfo[1],
             {item(0, h + "/Music/live-set.flac", 48'000'000, 0),
              item(1, h + "/Downloads/firmware.bin", 12'500'000, 0)});
    return feature;
}

// Brings a feature window to a scene's state. `results` takes and returns the feature by value,
// `tab` is the page to move to or a negative number to stay on the opening one, and `scanned`
// false leaves the finder's scan status alone. If `title` matches no feature, the window is left
// unprepared.
void prepare(QObject *scene, const QString &title, FeatureInfo (*results)(FeatureInfo), int tab, bool scanned = true)
{
    auto *window = qobject_cast<MainWindowController *>(scene);
    const auto found = registryFeature(title);
    if (!window || !found)
        return;
    const FeatureInfo feature = results(found->first);
    window->setFeatureInfo(feature);
    window->setModelInfo(found->second);
    // The status is kept per finder outside the window, so it has to be set as well as the
    // results.
    if (scanned)
        Service::ScanStatus::setValue(feature.finder, ScanState::end);
    if (tab < 0)
        return;
    // Once shown, the window moves on to the results, as "View" does.
    QPointer<MainWindowController> w(window);
    // A zero timer runs when control is back in the event loop, not inside this call. With
    // `window` as its context, the timer is dropped if the window is destroyed first.
    QTimer::singleShot(0, window, [w, tab] {
        ViewController *root = w ? w->contentViewController() : nullptr;
        auto *tabs = root ? qobject_cast<CleanBottomTabViewController *>(root->childViewController(1)) : nullptr;
        if (tabs)
            tabs->transition(tabs->selectedTabViewItemIndex(), tab, TabViewController::Transition::SlideLeft);
    });
}

} // namespace

void registerJunkTourScenes()
{
    // The titles given to prepare() must match the registry's exactly. The result page differs by
    // feature: 1 for system junk and trash, 2 for photos, 3 for mail, 6 for large and old files.
    const QString storyboard = QStringLiteral("JunkScreens");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("TrashBinsScanned"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Trash Bins"), withTrash, -1); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("SystemJunkResults"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("System Junk"), withSystemJunk, 1); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("TrashBinsResults"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Trash Bins"), withTrash, 1); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("TrashBinsLeftInAView"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Trash Bins"), withTrashInAView, 1); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("TrashBinsLeftForALink"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Trash Bins"), withTrashALink, 1); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("PhotosCachesResults"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("iPhoto Junk"), withPhotosCaches, 2); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("MailAttachmentsResults"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Email Junk"), withMailAttachments, 3); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("MailAttachmentsFirstEmpty"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Email Junk"), withMailInDownloadsOnly, 3); });
    // Neither results nor an ended scan are set, so the window shows the feature before its first
    // scan.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("DuplicateFinderReady"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Duplicate Finder"), asFound, -1, false); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("LargeAndOldFilesScanned"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Large & Old Files"), withLargeAndOld, -1); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("LargeAndOldFilesResults"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Large & Old Files"), withLargeAndOld, 6); });
    // Same page as the scene above, but with nothing put into the first category.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("LargeAndOldFilesNoneLarge"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, QStringLiteral("Large & Old Files"), withMediumFilesOnly, 6); });
}

} // namespace junktour
