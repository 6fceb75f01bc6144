/*
 * Registers the similar-photo scenes on pictures it paints itself. Landscapes are saved as JPEG
 * files in temporary folders and listed as records; the thumbnails are loaded, the window gets the
 * feature, and a queued step opens the page in the wanted layout. The folders are static, so the
 * pictures outlast a single scene and go when the program ends. One scene runs a real clean, which
 * is why it has a folder to itself, while the others share one and leave its files in place.
 */
#include "tour/SimilarTour.h"

#include "core/Modules.h"
#include "core/SeenStat.h"
#include "core/Service.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanScenes.h"
#include "ui/clean/MainWindowController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/similar/SimilarDetailBlockStyleViewController.h"
#include "ui/similar/SimilarDetailListStyleViewController.h"
#include "ui/similar/SimilarDetailViewController.h"
#include "ui/similar/ThumbnailLoader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

namespace similartour {

namespace {

// A landscape: sky, sun and hills, coloured and placed by `seed`; `shift`
// moves the framing a little, as a second shot of the same view would.
QImage landscape(int seed, int shift = 0, QSize size = QSize(640, 427))
{
    // The new image holds undefined pixels until the sky is filled over the whole of it.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    // The remainder keeps the hue within 0 to 359, as fromHsv requires: seed 9 gives 533, which
    // becomes 173.
    sky.setColorAt(0, QColor::fromHsv((200 + seed * 37) % 360, 140, 235));
    sky.setColorAt(1, QColor::fromHsv((30 + seed * 23) % 360, 90, 250));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((40 + seed * 11) % 360, 200, 255));
    // The seed picks one of five places across the sky. Seed 7 gives 0.2 + 0.12 * 2 = 0.44 of the
    // width, 281.6 pixels of 640, and a shift of 6 makes it 287.6.
    p.drawEllipse(QPointF(size.width() * (0.2 + 0.12 * (seed % 5)) + shift, size.height() * 0.28), 46, 46);
    // The hills are painted from back to front: each layer starts lower and is darker (value 170,
    // 125, 80) and covers part of the one before.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        hill.moveTo(0, size.height());
        // With a width of 640 the steps of 16 end exactly at the right edge. For a width that is
        // no multiple of 16, the line to the corner below closes the shape.
        for (int x = 0; x <= size.width(); x += 16) {
            const double y = size.height() * (0.55 + 0.12 * layer)
                - 40 * std::sin((x + shift + seed * 90 + layer * 130) / (90.0 + layer * 25));
            hill.lineTo(x, y);
        }
        hill.lineTo(size.width(), size.height());
        p.setBrush(QColor::fromHsv((100 + seed * 29 + layer * 18) % 360, 150 + layer * 30, 170 - layer * 45));
        p.drawPath(hill);
    }
    // Painting is ended by hand, so that no painter is still at work on the image when it is
    // returned.
    p.end();
    return image;
}

// Pictures of one group share a seed and differ in shift. Equal seed and shift, as in
// "hike-summit.jpg" and its copy, give the same picture twice.
struct Picture {
    const char *name;
    int seed;
    int shift;
    int state;
};

// Made on the first call and shared by the scenes; prepare() checks that it could be created.
QTemporaryDir &pictureFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// Size and name are read from the path, so the file has to be saved first; the size of a missing
// file would be 0.
DetailInfoRef picture(const QString &path, int state, qint64 findex)
{
    DetailInfo::Init init{.state = state,
                          .findex = findex,
                          .title = QFileInfo(path).fileName(),
                          .size = QFileInfo(path).size(),
                          .description = QStringLiteral("JPEG image"),
                          .childrenInfos = {}};
    init.url = QUrl::fromLocalFile(path);
    // Later pictures get older dates: findex 0 is three days ago, 1 is six, 2 is nine.
    init.date = QDateTime::currentDateTime().addDays(-3 * (findex + 1));
    init.kind = DetailKind::File;
    return DetailInfo::make(std::move(init));
}

// Fills a copy of the feature with four groups; whatever categories it came with are dropped.
FeatureInfo withGroups(FeatureInfo feature)
{
    const QString root = pictureFolder().path();
    const QList<QList<Picture>> groups{
        {{"IMG_2041.jpg", 1, 0, 0},
         {"IMG_2042.jpg", 1, 8, 1},
         {"IMG_2043.jpg", 1, 16, 1},
         {"IMG_2041 (edited).jpg", 1, 2, 0}},
        {{"lake-morning.jpg", 4, 0, 0}, {"lake-morning-2.jpg", 4, 10, 0}},
        {{"DSC00317.jpg", 7, 0, 0}, {"DSC00318.jpg", 7, 6, 1}, {"DSC00319.jpg", 7, 12, 0}},
        {{"hike-summit.jpg", 9, 0, 0}, {"hike-summit copy.jpg", 9, 0, 0}},
    };
    feature.categoryInfo.clear();
    feature.categoryURL.clear();
    for (qsizetype g = 0; g < groups.size(); ++g) {
        QList<DetailInfoRef> records;
        qint64 size = 0;
        for (qsizetype i = 0; i < groups[g].size(); ++i) {
            const Picture &pic = groups[g][i];
            const QString path = QDir(root).filePath(QLatin1String(pic.name));
            // An earlier scene may have saved this picture already, and then it is used as it is.
            if (!QFileInfo::exists(path))
                landscape(pic.seed, pic.shift).save(path, "JPG", 88);
            records.append(picture(path, pic.state, i));
            size += records.last()->size;
        }
        // The group's state comes from its pictures, and its title from the first one without the
        // last suffix: "IMG_2041.jpg" gives "IMG_2041".
        CategoryInfo group(Modules::calculateParentState(records), g,
                           QFileInfo(records.first()->title).completeBaseName(), QString(), std::nullopt, size,
                           QString(), CategoryKind::Similar, records);
        feature.categoryInfo.append(group);
    }
    return feature;
}

// The thumbnails the pages show, made before the picture is taken.
void warmThumbnails(const FeatureInfo &feature)
{
    ThumbnailLoader *loader = ThumbnailLoader::shared();
    for (const CategoryInfo &group : feature.categoryInfo)
        for (const DetailInfoRef &d : group.details) {
            // The block and list layouts use different thumbnail sizes, so both are asked for
            // whichever one is shown.
            loader->thumbnail(d->url.toLocalFile(), SimilarBlockDelegate::kThumbnailSize);
            loader->thumbnail(d->url.toLocalFile(), SimilarDetailListDD::kThumbnailSize);
        }
    QElapsedTimer waited;
    waited.start();
    // Events are processed while waiting, so that work finishing through the event loop can
    // arrive. After ten seconds the tour goes on with what there is.
    while (!loader->idle() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// One group of two shots, both ticked, in a folder of its own: a real clean
// takes them.
FeatureInfo withALastGroup(FeatureInfo feature)
{
    static QTemporaryDir dir;
    QList<DetailInfoRef> records;
    qint64 size = 0;
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("harbour-%1.jpg").arg(i + 1));
        // Saved on each call without a look at what exists, since an earlier clean may have taken
        // the files.
        landscape(5, 6 * i).save(path, "JPG", 88);
        records.append(picture(path, 1, i));
        // Noted after the save, so it describes the file as it was listed; the later re-save is
        // measured against this.
        records.last()->seen = SeenStat::of(path);
        size += records.last()->size;
    }
    // The state is given as 1 outright, as both pictures are ticked.
    feature.categoryInfo = {CategoryInfo(1, 0, QStringLiteral("harbour-1"), QString(), std::nullopt, size, QString(),
                                         CategoryKind::Similar, records)};
    feature.categoryURL.clear();
    return feature;
}

// The second shot is saved anew after it was listed: the clean leaves it,
// alone, and the group is no group any more.
void cleanWithOnePictureChanged(SimilarDetailViewController *screen, const FeatureInfo &feature)
{
    const DetailInfoRef second = feature.categoryInfo.first().details.at(1);
    // The same view at quality 40 instead of 88: it looks alike, but the file is a different one.
    landscape(5, 6).save(second->url.toLocalFile(), "JPG", 40);
    screen->cleanAction();
    QElapsedTimer waited;
    waited.start();
    // The clean may go on after cleanAction returns, so events are processed until it ends, for
    // ten seconds at most.
    while (screen->isCleaning() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Blocks and List choose a layout. CleanedAway and LeftAlone use blocks and go on to the end of a
// clean, which is acted out for the first and really run for the second.
enum class Shown { Blocks, List, CleanedAway, LeftAlone };

void prepare(QObject *scene, Shown shown)
{
    auto *window = qobject_cast<MainWindowController *>(scene);
    if (!window || !pictureFolder().isValid())
        return;
    for (const ModuleInfoRef &module : Modules::modelInfo()) {
        for (const FeatureInfo &f : module->featureInfo) {
            if (f.title != QLatin1String("Similar Photo"))
                continue;
            const FeatureInfo feature = shown == Shown::LeftAlone ? withALastGroup(f) : withGroups(f);
            // Done before the window gets the feature, so the pages find their thumbnails ready.
            warmThumbnails(feature);
            window->setFeatureInfo(feature);
            window->setModelInfo(module);
            Service::ScanStatus::setValue(feature.finder, ScanState::end);
            QPointer<MainWindowController> w(window);
            // The feature is captured by value, because the local one is gone by the time the
            // timer fires.
            QTimer::singleShot(0, window, [w, shown, feature] {
                ViewController *root = w ? w->contentViewController() : nullptr;
                auto *tabs =
                    root ? qobject_cast<CleanBottomTabViewController *>(root->childViewController(1)) : nullptr;
                if (!tabs)
                    return;
                // 7 is the tab of SimilarDetailViewController, used again below to fetch the page.
                tabs->transition(tabs->selectedTabViewItemIndex(), 7, TabViewController::Transition::SlideLeft);
                auto *screen = qobject_cast<SimilarDetailViewController *>(tabs->childViewController(7));
                if (!screen)
                    return;
                if (shown == Shown::List)
                    screen->changeListAction();
                else
                    screen->changeBlockAction();
                if (shown == Shown::LeftAlone) {
                    cleanWithOnePictureChanged(screen, feature);
                    return;
                }
                if (shown != Shown::CleanedAway)
                    return;
                // The end of a clean that took every group away, as the
                // engine reports it; the pictures themselves stay.
                CleanOutcome outcome;
                // The freed amount is the sum of the group sizes, although no file is removed.
                for (const CategoryInfo &group : feature.categoryInfo)
                    outcome.freed += group.size;
                static_cast<SystemJunkDetailViewController *>(screen)->finishClean(outcome);
            });
            // Leaves both loops: the first feature with the title is the one shown.
            return;
        }
    }
}

} // namespace

// The scenes differ in the Shown value alone; prepare() does the rest.
void registerSimilarTourScenes()
{
    SceneFactory::registerScene(
        QStringLiteral("SimilarScreens"), QStringLiteral("SimilarPhotoBlocks"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, Shown::Blocks); });
    SceneFactory::registerScene(
        QStringLiteral("SimilarScreens"), QStringLiteral("SimilarPhotoList"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, Shown::List); });
    SceneFactory::registerScene(
        QStringLiteral("SimilarScreens"), QStringLiteral("SimilarPhotoCleanedAway"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, Shown::CleanedAway); });
    // A clean that left a changed picture alone: the list is empty, and it
    // says that not everything was cleaned.
    SceneFactory::registerScene(
        QStringLiteral("SimilarScreens"), QStringLiteral("SimilarPhotoLeftAlone"),
        [] { return new MainWindowController(makeFeatureWindowContent); },
        [](QObject *scene) { prepare(scene, Shown::LeftAlone); });
}

} // namespace similartour
