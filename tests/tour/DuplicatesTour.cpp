/*
 * Shows the duplicate finder's results on made-up records, with no scan and no files behind them.
 * withSets() fills a copy of the feature with sample sets, and prepare() gives it to the window,
 * marks the scan as ended and queues the move to the sets' tab. The scenes share one kind of
 * window and differ only in the Look they pass: ticks, a search text, or notes told in an alert.
 */
#include "tour/DuplicatesTour.h"
#include "tour/TourRecords.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "engines/duplicates/DuplicateService.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanScenes.h"
#include "ui/clean/MainWindowController.h"
#include "ui/duplicates/DuplicateDetailViewController.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/OutlineView.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/SceneFactory.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace duplicatestour {

namespace {

using Kind = DuplicateService::Kind;

// Dates step back 11 days per index: copy 0 is 11 days old, copy 2 is 33. They count from now, so
// the age stays the same on every run while the date itself moves.
DetailInfoRef copy(qint64 findex, const QString &path, qint64 size, int state)
{
    DetailInfo::Init init = tourrecords::fileAt(findex, path, size, state);
    init.date = QDateTime::currentDateTime().addDays(-11 * (findex + 1));
    return DetailInfo::make(std::move(init));
}

// One set of identical files. Its kind picks the category that lists it besides the two that take
// every set.
struct Found {
    Kind kind;
    QList<DetailInfoRef> copies;
};

// `ticked`: the sets as the user left them; else as a new scan lists them.
FeatureInfo withSets(FeatureInfo feature, bool ticked)
{
    const QString h = QStringLiteral("/home/alex");
    // The last argument of copy() is the tick: 0 for a copy left alone, 1 for one chosen. The
    // first copy of each set also lends the set its title, address and date, so no list may be
    // empty.
    const QList<Found> found{
        {Kind::media,
         {copy(0, h + "/Music/Nils Frahm - Says.flac", 61'200'000, 0),
          copy(1, h + "/Downloads/Nils Frahm - Says.flac", 61'200'000, 1),
          copy(2, h + "/Backup/Music/Nils Frahm - Says.flac", 61'200'000, 1)}},
        {Kind::image,
         {copy(0, h + "/Pictures/2024/lisbon-tram.jpg", 6'400'000, 0),
          copy(1, h + "/Desktop/lisbon-tram (copy).jpg", 6'400'000, 0)}},
        {Kind::documents,
         {copy(0, h + "/Documents/Taxes/2023-return.pdf", 1'850'000, 1),
          copy(1, h + "/Downloads/2023-return.pdf", 1'850'000, 1)}},
        {Kind::media,
         {copy(0, h + "/Videos/holiday-cut.mp4", 734'000'000, 0),
          copy(1, h + "/Videos/export/holiday-cut.mp4", 734'000'000, 0)}},
        {Kind::other,
         {copy(0, h + "/Downloads/debian-12.5.0-amd64-netinst.iso", 659'000'000, 0),
          copy(1, h + "/Downloads/old/debian-12.5.0-amd64-netinst.iso", 659'000'000, 0)}},
    };
    // Categories are found by title, so their order in the module does not matter, and a title the
    // feature lacks is skipped below.
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < feature.categoryInfo.size(); ++i)
        positions.insert(feature.categoryInfo[i].title, i);
    // Emptied first, because sizes are added up from here and earlier details would be counted in.
    for (CategoryInfo &category : feature.categoryInfo) {
        category.details.clear();
        category.size = 0;
        category.state = 0;
    }
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QList<DetailInfoRef> &copies = found[i].copies;
        // Must come before the set is built, as the set's state is calculated from its copies. The
        // references point at shared records, so the change reaches the list in `found`.
        if (!ticked)
            for (const DetailInfoRef &c : copies)
                c->state = 0;
        DetailInfo::Init init{.state = Modules::calculateParentState(copies),
                              .findex = i,
                              .title = copies.first()->title,
                              .size = DuplicateService::reclaimableSize(copies),
                              .description = {},
                              .childrenInfos = {}};
        init.url = copies.first()->url;
        init.date = copies.first()->date;
        init.kind = DetailKind::File;
        init.children = copies;
        const DetailInfoRef set = DetailInfo::make(std::move(init));
        // A media set is listed under "All", under media and under file, and its size is added to
        // each, so category sizes overlap and do not add up to a total. A set of Kind::file would
        // be entered twice in that category; the samples have none.
        for (const QString &title : {QStringLiteral("All"), DuplicateService::rawValue(found[i].kind),
                                     DuplicateService::rawValue(Kind::file)}) {
            if (!positions.contains(title))
                continue;
            CategoryInfo &category = feature.categoryInfo[positions.value(title)];
            category.details.append(set);
            category.size += set->size;
        }
    }
    // Done last, since a category's state depends on its complete list of sets.
    for (CategoryInfo &category : feature.categoryInfo)
        category.state = Modules::calculateParentState(category.details);
    return feature;
}

// What sets one scene apart from another; the defaults give ticked sets with no search and no
// alert.
struct Look {
    QString search; // typed into the search field once the sets show
    bool ticked = true;
    QStringList notes; // the end of a clean, told over the sets
};

// Searches the modules for the feature titled "Duplicate Finder" and stops at the first match.
// Without a match, or with another type of scene, the window is left untouched.
void prepare(QObject *scene, const Look &look = {})
{
    auto *window = qobject_cast<MainWindowController *>(scene);
    if (!window)
        return;
    for (const ModuleInfoRef &module : Modules::modelInfo()) {
        for (const FeatureInfo &f : module->featureInfo) {
            if (f.title != QLatin1String("Duplicate Finder"))
                continue;
            const FeatureInfo feature = withSets(f, look.ticked);
            window->setFeatureInfo(feature);
            window->setModelInfo(module);
            // The feature keeps the module's own identifier, so every window prepared here shares
            // this state entry.
            Service::ScanStatus::setValue(feature.finder, ScanState::end);
            // Once shown, the window moves on to the sets, as "View" does, and opens the first.
            QPointer<MainWindowController> w(window);
            // A zero timer fires only after control returns to the event loop, that is, after this
            // function has ended. The look is therefore captured by value, and the timer is
            // dropped if the window is destroyed first.
            QTimer::singleShot(0, window, [w, look] {
                ViewController *root = w ? w->contentViewController() : nullptr;
                auto *tabs =
                    root ? qobject_cast<CleanBottomTabViewController *>(root->childViewController(1)) : nullptr;
                if (!tabs)
                    return;
                // Index 5 is the tab with the sets. The same number fetches the screen in the next
                // line, so the two must change together.
                tabs->transition(tabs->selectedTabViewItemIndex(), 5, TabViewController::Transition::SlideLeft);
                if (auto *screen = qobject_cast<DuplicateDetailViewController *>(tabs->childViewController(5))) {
                    // Row 0 at the top level is the first set; expanding it shows its copies.
                    screen->detailOutlineView->expand(screen->detailOutlineView->model()->index(0, 0));
                    if (!look.search.isEmpty())
                        screen->searchField->setText(look.search);
                    if (!look.notes.isEmpty()) {
                        UIUtil::Alert alert;
                        alert.style = UIUtil::Alert::Style::Informational;
                        alert.messageText =
                            SwitchLanguageService::getLocalString(QStringLiteral("Not everything was cleaned"));
                        alert.informativeText = look.notes.join(QLatin1Char('\n'));
                        alert.buttons = {QStringLiteral("Confirmation")};
                        // The alert is rendered to a picture and laid over the sets, as running a
                        // real dialog would hold up the tour.
                        const auto box = UIUtil::makeMessageBox(alert);
                        box->adjustSize();
                        auto *shot = new QLabel(screen);
                        shot->setPixmap(box->grab());
                        shot->setGeometry(QRect(QPoint(28, 28), shot->pixmap().size()));
                        shot->show();
                    }
                }
            });
            // Ends both loops, so the move to the sets is queued once.
            return;
        }
    }
}

} // namespace

void registerDuplicatesTourScenes()
{
    SceneFactory::registerScene(
        QStringLiteral("DuplicateScreens"), QStringLiteral("DuplicateFinderResults"),
        [] { return new MainWindowController(makeFeatureWindowContent); }, [](QObject *scene) { prepare(scene); });
    // A search that matches nothing says so.
    SceneFactory::registerScene(
        QStringLiteral("DuplicateScreens"), QStringLiteral("DuplicateFinderNoResults"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) {
            Look look;
            // Occurs in none of the sample paths, so the list comes out empty.
            look.search = QStringLiteral("zebra");
            prepare(scene, look);
        });
    // A scan run again lists its sets with nothing ticked, on either pane.
    SceneFactory::registerScene(
        QStringLiteral("DuplicateScreens"), QStringLiteral("DuplicateFinderRescanned"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) {
            Look look;
            // Clears the ticks on the copies, and the states of sets and categories are then
            // calculated from those.
            look.ticked = false;
            prepare(scene, look);
        });
    // The copy meant to stay changed before its duplicates went: they stay, and the end says why.
    SceneFactory::registerScene(
        QStringLiteral("DuplicateScreens"), QStringLiteral("DuplicateFinderKeptCopyChanged"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) {
            const QString h = QStringLiteral("/home/alex");
            const auto keptChanged = CleanOutcome::LeftCopy::Reason::KeptChanged;
            Look look;
            // Two left for their kept copy, one edited itself: both forms of the number.
            look.notes = CleanOutcome::copiesLeftNotes(
                {{h + "/Downloads/Nils Frahm - Says.flac", keptChanged},
                 {h + "/Backup/Music/Nils Frahm - Says.flac", keptChanged},
                 {h + "/Downloads/2023-return.pdf", CleanOutcome::LeftCopy::Reason::Changed}});
            prepare(scene, look);
        });
}

} // namespace duplicatestour
