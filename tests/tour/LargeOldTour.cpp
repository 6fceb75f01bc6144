/*
 * Registers one tour scene that shows the large and old files results without running a scan. The
 * scene factory builds a main window, then hands it to prepare, which finds the feature by title,
 * fills a copy with made-up records and gives it to the window. The scan status is set to ended
 * before a queued step moves the tabs on to the results.
 */
#include "tour/LargeOldTour.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanScenes.h"
#include "ui/clean/MainWindowController.h"
#include "ui/shell/SceneFactory.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace largeoldtour {

namespace {

// Being 64-bit, it keeps products such as 4'300 * MB (4.3 billion) from overflowing a 32-bit int.
constexpr qint64 MB = 1'000'000;

// Builds one file record whose title is the last part of the path. The age is counted back from
// the current time, so a file given as 38 days old stays 38 days old whenever the tour runs.
DetailInfoRef file(const QString &path, qint64 size, int daysOld, int state)
{
    DetailInfo::Init init{.state = state,
                          .findex = 0,
                          .title = path.section(QLatin1Char('/'), -1),
                          .size = size,
                          .description = {},
                          .childrenInfos = {}};
    init.url = QUrl::fromLocalFile(path);
    init.date = QDateTime::currentDateTimeUtc().addDays(-daysOld);
    init.kind = DetailKind::File;
    return DetailInfo::make(std::move(init));
}

// Takes the feature by value, so clearing and refilling the categories works on this copy's own
// list.
FeatureInfo withFiles(FeatureInfo feature)
{
    const QString h = QStringLiteral("/home/alex");
    const QList<DetailInfoRef> files{
        file(h + "/Videos/wedding-2019-full.mkv", 4'300 * MB, 1'900, 1),
        file(h + "/Downloads/debian-12.5.0-amd64-DVD-1.iso", 3'900 * MB, 420, 0),
        file(h + "/Videos/screen-recording-march.webm", 612 * MB, 38, 0),
        file(h + "/Downloads/steam-installer.tar.gz", 212 * MB, 3, 0),
        file(h + "/Music/Live at the Roundhouse.flac", 48 * MB, 760, 1),
        file(h + "/Documents/thesis-final-final.pdf", 22 * MB, 1'200, 0),
        file(h + "/Pictures/panorama-raw.tiff", 96 * MB, 52, 0),
        file(h + "/Downloads/quarterly-figures.xlsx", 6 * MB, 9, 0),
        file(h + "/Documents/notes-2021.odt", 420'000, 900, 0),
        file(h + "/Documents/letters/landlord.odt", 180'000, 75, 0),
    };
    // Each file its own number, as the scan gives them.
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The list is const but its entries are references to records, so the numbers set here
        // show wherever those same records are listed. They replace the findex of 0 that file()
        // put in each.
        files[i]->findex = i;
        files[i]->hashValue = i;
    }
    for (CategoryInfo &category : feature.categoryInfo)
        category.details.clear();
    if (!feature.categoryInfo.isEmpty())
        feature.categoryInfo.first().details = files;
    // Laid out as the scan lays them out: each file once by size, once by age.
    feature.categoryInfo = LargeAndOldFileService::filterAllFile(feature.categoryInfo);
    for (CategoryInfo &category : feature.categoryInfo) {
        // Totals are rebuilt after the filter has settled which records each category holds. A
        // category with just the two .odt files would come to 420'000 + 180'000 = 600'000.
        category.size = 0;
        for (const DetailInfoRef &d : category.details)
            category.size += d->size;
        category.state = Modules::calculateParentState(category.details);
    }
    return feature;
}

void prepare(QObject *scene)
{
    auto *window = qobject_cast<MainWindowController *>(scene);
    if (!window)
        return;
    for (const ModuleInfoRef &module : Modules::modelInfo()) {
        for (const FeatureInfo &f : module->featureInfo) {
            if (f.title != QLatin1String("Large & Old Files"))
                continue;
            // The same filled copy goes to the window and supplies the finder whose status is set,
            // so the two belong together.
            const FeatureInfo feature = withFiles(f);
            window->setFeatureInfo(feature);
            window->setModelInfo(module);
            Service::ScanStatus::setValue(feature.finder, ScanState::end);
            // Once shown, the window moves on to the results, as "View" does.
            QPointer<MainWindowController> w(window);
            // A zero delay runs this on the next pass of the event loop, after the current call
            // has returned. With the window as context, the call is dropped if the window is
            // destroyed first. A missing root or a child of another type leaves the tabs where
            // they are.
            QTimer::singleShot(0, window, [w] {
                ViewController *root = w ? w->contentViewController() : nullptr;
                auto *tabs =
                    root ? qobject_cast<CleanBottomTabViewController *>(root->childViewController(1)) : nullptr;
                if (tabs)
                    tabs->transition(tabs->selectedTabViewItemIndex(), 6, TabViewController::Transition::SlideLeft);
            });
            return;
        }
    }
}

} // namespace

void registerLargeOldTourScenes()
{
    SceneFactory::registerScene(
        QStringLiteral("LargeOldScreens"), QStringLiteral("LargeAndOldFilesResults"),
        [] { return new MainWindowController(makeFeatureWindowContent); }, [](QObject *scene) { prepare(scene); });
}

} // namespace largeoldtour
