// The similar-picture road through its window on a temporary home with
// pictures made at test time: scan, groups as blocks with thumbnails made
// in the background, ticks in blocks and list, clean, regroup, "Cleaned"
// equal to what left the disk.
#include "JunkScreenFixture.h"

#include "core/ByteCount.h"
#include "engines/similar/SimilarService.h"
#include "platform/Appearance.h"
#include "platform/Workspace.h"
#include "ui/kit/PreviewPanel.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"
#include "support/Undeletable.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/similar/SimilarConfigureViewController.h"
#include "ui/similar/SimilarDetailBlockStyleViewController.h"
#include "ui/similar/SimilarDetailCategoryDD.h"
#include "ui/similar/SimilarDetailListStyleViewController.h"
#include "ui/similar/SimilarDetailTabViewController.h"
#include "ui/similar/SimilarDetailViewController.h"
#include "ui/similar/SimilarScenes.h"
#include "ui/similar/ThumbnailLoader.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace junktest;

namespace {

// A picture with structure: bands and a disc, placed by `seed`.
QImage scene(int seed, int width = 480, int height = 320)
{
    // A seed gives the same picture each time. At the default size, seed 1 has a background of hue
    // 67, its first band at x 53 and 37 wide, and a disc of radius 61 centred on (71, 43); seed 7
    // moves the disc to (17, 301).
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv((seed * 67) % 360, 120, 230));
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect((i * 97 + seed * 53) % width, 0, 24 + (seed * 13 + i * 7) % 40, height),
                   QColor::fromHsv((seed * 29 + i * 40) % 360, 200, 60 + (i * 30) % 150));
    p.setBrush(QColor::fromHsv((seed * 101) % 360, 255, 255));
    p.drawEllipse(QPoint((seed * 71) % width, (seed * 43) % height), 60 + seed % 30, 60 + seed % 30);
    // The painter lets go of the image before it is returned.
    p.end();
    return image;
}

// SetUp lays out the pictures, scanAndView() leads to the result screen, and the click helpers act
// on it as a user would. They find groups, blocks and rows by picture title, because positions
// depend on grouping and sorting. They let events settle after a click, so a caller can check the
// state at once.
class SimilarRoad : public JunkScreenTest
{
public:
    using JunkScreenTest::feature;

    void SetUp() override
    {
        JunkScreenTest::SetUp();
        registerSimilarScenes();
        // Only Pictures is scanned, so a file elsewhere in the home, such as in Archive, is not
        // listed. Path and threshold are static state of the service and outlast a test, which is
        // why TearDown puts both back.
        SimilarService::setPath(home(QStringLiteral("Pictures")));
        SimilarService::setThreshold(SimilarService::defaultThreshold);
        // Dialogs are not shown: each is answered with 0 and kept as "message|details", the form
        // in which the tests look for it.
        UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
            dialogTexts << alert.messageText + QLatin1Char('|') + alert.informativeText;
            return 0;
        });
        // A beach photo kept three times (another size, another format), a
        // forest photo twice, and a cat alone.
        const QImage beach = scene(1);
        save(beach, QStringLiteral("Pictures/beach.jpg"));
        // Half of 480 by 320 in both directions, so ignoring the aspect ratio distorts nothing.
        save(beach.scaled(240, 160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
             QStringLiteral("Pictures/Trip/beach small.jpg"));
        save(beach, QStringLiteral("Pictures/beach.png"));
        const QImage forest = scene(7);
        save(forest, QStringLiteral("Pictures/forest.jpg"));
        // The lower quality gives a file with other bytes that still shows the same forest.
        save(forest, QStringLiteral("Pictures/Backup/forest-2.jpg"), 70);
        save(scene(12), QStringLiteral("Pictures/cat.png"));
    }
    void TearDown() override
    {
        JunkScreenTest::TearDown();
        SimilarService::resetPathForTesting();
        SimilarService::setThreshold(SimilarService::defaultThreshold);
    }

    void save(const QImage &image, const QString &relative, int quality = 90)
    {
        // The folder comes first, since QImage does not create it. With no format given, QImage
        // takes it from the file's suffix. A failed assertion leaves only this helper; the test
        // itself goes on with the failure recorded.
        testsupport::makeDir(QFileInfo(home(relative)).path());
        ASSERT_TRUE(image.save(home(relative), nullptr, quality)) << relative.toStdString();
    }

    // Null when tab 7 holds no such screen. blocks() and list() use the result unchecked, so call
    // them only after scanAndView() has returned true.
    SimilarDetailViewController *screen() const { return qobject_cast<SimilarDetailViewController *>(tab(7)); }
    SimilarDetailBlockStyleViewController *blocks() const
    {
        return qobject_cast<SimilarDetailBlockStyleViewController *>(screen()->childrenTabView->childViewController(0));
    }
    SimilarDetailListStyleViewController *list() const
    {
        return qobject_cast<SimilarDetailListStyleViewController *>(screen()->childrenTabView->childViewController(1));
    }

    // Opens the tool, scans to the end and views the result. It returns false instead of failing
    // the test, so callers must assert on it.
    bool scanAndView()
    {
        if (!open(QStringLiteral("Similar Photo")) || !scanToCompletion())
            return false;
        scanScreen()->scanBtn->click(); // "View"
        settle();
        return tabs()->selectedTabViewItemIndex() == 7 && screen();
    }

    // What the home takes on its disk, as `du` counts it.
    qint64 bytesOnDisk() const { return testsupport::usedBytes(home()); }

    // The group holding the picture named `title`, by its position.
    int groupOf(const QString &title) const
    {
        // Searches the feature's full list and not the rows on screen, so the result does not
        // depend on the search field. It can be compared with a group's finder; -1 means that no
        // group holds the picture.
        const QList<CategoryInfo> groups = feature()->categoryInfo;
        for (int g = 0; g < groups.size(); ++g)
            for (const DetailInfoRef &d : groups.at(g).details)
                if (d->title == title)
                    return g;
        return -1;
    }
    QStringList blockTitles() const
    {
        QStringList titles;
        SimilarDetailCollectionItemDD *model = blocks()->collectionItem;
        for (int r = 0; r < model->rowCount(); ++r)
            titles << model->recordAt(r)->title;
        return titles;
    }
    // Shows the group holding `title` by clicking its row.
    void showGroupOf(const QString &title)
    {
        TableView *table = screen()->categoryTableView;
        // The rows may be fewer than the groups or stand in another order, and finder leads from a
        // row back to the position in the full list. If a search leaves only group 1, it stands in
        // row 0 and is matched by its finder of 1.
        const QList<CategoryInfo> shown = screen()->groupList()->filterCategories;
        const int group = groupOf(title);
        for (int row = 0; row < shown.size(); ++row) {
            if (shown.at(row).finder != group)
                continue;
            const QRect rect = table->visualRect(table->model()->index(row, 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(40, 0));
            settle();
            return;
        }
        ADD_FAILURE() << "no group row for " << title.toStdString();
    }
    // Clicks the box of the block showing `title`.
    void clickBlock(const QString &title)
    {
        QListView *grid = blocks()->collectionView;
        // The grid holds only the shown group, so a title from another group gives -1 and ends
        // this helper. Call showGroupOf() first where the group matters.
        const int row = blockTitles().indexOf(title);
        ASSERT_GE(row, 0) << title.toStdString();
        const QModelIndex index = grid->model()->index(row, 0);
        // visualRect() depends on the scroll position, so the block is brought into view and
        // events settle before its place is measured.
        grid->scrollTo(index);
        settle();
        // The click must land on the rectangle that the delegate computes for the box, because the
        // rest of the block reacts differently.
        const QRect box = SimilarBlockDelegate::boxRect(grid->visualRect(index));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
        settle();
    }
    // Ticks the forest's backup and the beach's other format, one in each group.
    void tickACopyInEachGroup()
    {
        // A group must be on screen before its pictures can be clicked. The beach is left as the
        // shown group.
        showGroupOf(QStringLiteral("forest.jpg"));
        clickBlock(QStringLiteral("forest-2.jpg"));
        showGroupOf(QStringLiteral("beach.jpg"));
        clickBlock(QStringLiteral("beach.png"));
    }
    // Clicks the box of the list row showing `title`.
    void clickListRow(const QString &title)
    {
        OutlineView *outline = list()->detailOutlineView;
        for (int r = 0; r < outline->model()->rowCount(); ++r) {
            const QModelIndex index = outline->model()->index(r, 0);
            if (list()->detailOutlineDD->itemAt(index)->title != title)
                continue;
            const QRect row = outline->visualRect(index);
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(23, row.height() / 2));
            settle();
            return;
        }
        ADD_FAILURE() << "no row " << title.toStdString();
    }
    bool cleanAndWait()
    {
        SimilarDetailViewController *s = screen();
        s->cleanBtn->click();
        // The clean goes on after the click returns, so events must run until it ends. True says
        // only that no clean is running any more; what was deleted is for the test to check.
        const bool done = testsupport::spinUntil([s] { return !s->isCleaning(); });
        settle();
        return done;
    }
};

TEST_F(SimilarRoad, GroupsShowAsBlocksWithThumbnailsMadeInTheBackground)
{
    ASSERT_TRUE(scanAndView());
    SimilarDetailViewController *s = screen();
    // Three beaches and two forests make two groups. The cat resembles nothing else and is in
    // neither.
    ASSERT_EQ(feature()->categoryInfo.size(), 2);
    EXPECT_EQ(groupOf(QStringLiteral("cat.png")), -1);
    EXPECT_EQ(feature()->categoryInfo.at(groupOf(QStringLiteral("beach.jpg"))).details.size(), 3);
    EXPECT_EQ(s->currentCategoryIndex(), 0);
    EXPECT_EQ(s->childrenTabView->selectedTabViewItemIndex(), 0);
    // The blocks show the first group in its own order.
    QStringList own;
    const QList<CategoryInfo> shownGroups = s->groupList()->filterCategories;
    for (const DetailInfoRef &d : shownGroups.at(0).details)
        own << d->title;
    EXPECT_EQ(blockTitles(), own);

    // The grid was painted: its thumbnails were asked for and arrive without blocking it.
    blocks()->collectionView->viewport()->repaint();
    ThumbnailLoader *loader = ThumbnailLoader::shared();
    // Idle tells something only after the repaint has put in its requests; before that the loader
    // could be idle with nothing made.
    ASSERT_TRUE(testsupport::spinUntil([loader] { return loader->idle(); }));
    for (const DetailInfoRef &d : shownGroups.at(0).details) {
        const QImage thumbnail = loader->thumbnail(d->url.toLocalFile(), SimilarBlockDelegate::kThumbnailSize);
        ASSERT_FALSE(thumbnail.isNull()) << d->title.toStdString();
        // 3:2 pictures, fitted into the block's size.
        EXPECT_EQ(thumbnail.width(), SimilarBlockDelegate::kThumbnailSize) << d->title.toStdString();
        // Two thirds of the width, where rounding may move the height by 1.
        EXPECT_NEAR(thumbnail.height(), SimilarBlockDelegate::kThumbnailSize * 2 / 3, 1) << d->title.toStdString();
    }
}

TEST_F(SimilarRoad, TheListRepaintsItsRowsAsTheirThumbnailsArrive)
{
    ASSERT_TRUE(scanAndView());
    SimilarDetailViewController *s = screen();
    showGroupOf(QStringLiteral("beach.jpg"));
    QWidget *viewport = list()->detailOutlineView->viewport();
    // Paints of the list, and how many had happened when the last thumbnail came.
    struct PaintCounter : QObject {
        int paints = 0;
        // Returns false so that the viewport still gets its events; the filter just counts the
        // paints among them.
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    viewport->installEventFilter(&counter);
    // -1 means that no thumbnail has come yet. 0 would be a thumbnail that came before the first
    // paint.
    int paintsAtLastThumbnail = -1;
    // The loader is shared and lives on after this test, while the lambda refers to locals. With
    // counter as the context object, the connection ends when counter is destroyed.
    QObject::connect(ThumbnailLoader::shared(), &ThumbnailLoader::ready, &counter, [&](const QString &, int size) {
        // The blocks use the same loader, so thumbnails of a size other than the list's are passed
        // over.
        if (size == SimilarDetailListDD::kThumbnailSize)
            paintsAtLastThumbnail = counter.paints;
    });
    s->listBtn->click();
    ThumbnailLoader *loader = ThumbnailLoader::shared();
    ASSERT_TRUE(testsupport::spinUntil([loader] { return loader->idle(); }));
    settle();
    ASSERT_GE(paintsAtLastThumbnail, 0);
    // Strictly greater, because a paint must follow the last thumbnail. An equal count would mean
    // that it arrived and was never drawn.
    EXPECT_GT(counter.paints, paintsAtLastThumbnail);
    viewport->removeEventFilter(&counter);
}

TEST_F(SimilarRoad, TicksInBlocksAndListWriteTheSamePicture)
{
    ASSERT_TRUE(scanAndView());
    SimilarDetailViewController *s = screen();
    showGroupOf(QStringLiteral("beach.jpg"));
    clickBlock(QStringLiteral("beach small.jpg"));
    const DetailInfoRef small = record(QStringLiteral("beach small.jpg"));
    EXPECT_EQ(small->state, 1);
    // One of three pictures is ticked, so the group is neither off (0) nor on (1) but mixed (-1),
    // and the two buttons checked next follow it.
    EXPECT_EQ(feature()->categoryInfo.at(groupOf(QStringLiteral("beach.jpg"))).state, -1);
    EXPECT_EQ(s->rightDetailBtn->state(), -1);
    EXPECT_EQ(s->leftCategoryBtn->state(), -1);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(small->size));

    // The list goes by name; a tick there writes the picture of its row.
    s->listBtn->click();
    settle();
    EXPECT_EQ(s->childrenTabView->selectedTabViewItemIndex(), 1);
    EXPECT_EQ(s->currentDetailStyleID, 1);
    QStringList rows;
    for (const DetailInfoRef &d : list()->detailOutlineDD->filterDetailsList)
        rows << d->title;
    // A space sorts before a dot, so "beach small.jpg" comes first, and jpg comes before png.
    EXPECT_EQ(rows, (QStringList{"beach small.jpg", "beach.jpg", "beach.png"}));
    // The rows asked for their thumbnails at their own size; they arrive in the background.
    ThumbnailLoader *loader = ThumbnailLoader::shared();
    ASSERT_TRUE(testsupport::spinUntil([loader] { return loader->idle(); }));
    for (const DetailInfoRef &d : list()->detailOutlineDD->filterDetailsList)
        EXPECT_FALSE(loader->thumbnail(d->url.toLocalFile(), SimilarDetailListDD::kThumbnailSize).isNull())
            << d->title.toStdString();
    clickListRow(QStringLiteral("beach.png"));
    // The picture stands in the third row here, which need not be its place in the group's own
    // order. The tick must go to the record of the row, and its neighbour must stay at 0.
    EXPECT_EQ(record(QStringLiteral("beach.png"))->state, 1);
    EXPECT_EQ(record(QStringLiteral("beach.jpg"))->state, 0);
    EXPECT_EQ(s->cleanSizeTextField->text(),
              "Selection " + ByteCount::string(small->size + record(QStringLiteral("beach.png"))->size));
    // Unticking in the list shows in the blocks.
    clickListRow(QStringLiteral("beach small.jpg"));
    // small refers to the shared record, so it shows the change made through the list without
    // being fetched again.
    EXPECT_EQ(small->state, 0);
    s->blockBtn->click();
    settle();
    EXPECT_EQ(s->childrenTabView->selectedTabViewItemIndex(), 0);
}

TEST_F(SimilarRoad, ABlocksPictureOpensThePreviewAndItsNameRevealsTheFile)
{
    ASSERT_TRUE(scanAndView());
    QStringList revealed;
    // Stands in for the real reveal and reports success. It refers to a local list, so it is taken
    // out again once both clicks are done.
    Workspace::setRevealerForTesting([&revealed](const QString &path) {
        revealed << path;
        return true;
    });
    QListView *grid = blocks()->collectionView;
    const QString title = blockTitles().last();
    const QModelIndex index = grid->model()->index(int(blockTitles().size()) - 1, 0);
    const QRect item = grid->visualRect(index);
    const DetailInfoRef shown = record(title);
    // A block has separate zones: its picture opens the preview, its title reveals the file, and
    // its box sets the tick.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, SimilarBlockDelegate::imageRect(item).center());
    settle();
    ASSERT_NE(PreviewPanel::existingPanel(), nullptr);
    EXPECT_EQ(PreviewPanel::existingPanel()->shownItem(), shown->url);
    PreviewPanel::existingPanel()->hide();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, SimilarBlockDelegate::titleRect(item).center());
    settle();
    Workspace::setRevealerForTesting({});
    EXPECT_EQ(revealed, QStringList{shown->url.toLocalFile()});
    // Neither click ticks the picture.
    EXPECT_EQ(shown->state, 0);
}

TEST_F(SimilarRoad, ASearchNarrowsTheGroupsAndTicksStillReachTheShownGroup)
{
    ASSERT_TRUE(scanAndView());
    SimilarDetailViewController *s = screen();
    const QString forestTitle = feature()->categoryInfo.at(groupOf(QStringLiteral("forest.jpg"))).title;
    // Typed in capitals to check that the search ignores case.
    s->searchField->setText(forestTitle.toUpper());
    settle();
    ASSERT_EQ(s->groupList()->filterCategories.size(), 1);
    // This button is off while a search narrows the groups, and comes back when the field is
    // cleared.
    EXPECT_FALSE(s->rightDetailBtn->isEnabled());
    // The forest is now in row 0 whatever its place in the full list. A tick that went by the row
    // number alone could end up in the beach group.
    clickBlock(QStringLiteral("forest-2.jpg"));
    EXPECT_EQ(record(QStringLiteral("forest-2.jpg"))->state, 1);
    EXPECT_EQ(record(QStringLiteral("beach.jpg"))->state, 0);
    s->searchField->setText(QStringLiteral("no such group"));
    settle();
    EXPECT_EQ(s->currentCategoryIndex(), -1);
    EXPECT_TRUE(blockTitles().isEmpty());
    // A disabled button passes on no click, so the action is called directly. With no group shown
    // there is nothing to tick, and the state must stay 0.
    s->rightDetailAction(s->rightDetailBtn);
    EXPECT_EQ(s->rightDetailBtn->state(), 0);
    s->searchField->clear();
    settle();
    EXPECT_EQ(s->currentCategoryIndex(), 0);
    EXPECT_TRUE(s->rightDetailBtn->isEnabled());
}

TEST_F(SimilarRoad, CleanedIsWhatLeftTheDiskAndGroupsOfOneAreDropped)
{
    ASSERT_TRUE(scanAndView());
    SimilarDetailViewController *s = screen();
    tickACopyInEachGroup();
    // Measured after the ticks and right before the clean, so that the difference is what the
    // clean freed.
    const qint64 before = bytesOnDisk();

    ASSERT_TRUE(cleanAndWait());
    const qint64 gone = before - bytesOnDisk();
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Pictures/Backup/forest-2.jpg"))));
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Pictures/beach.png"))));
    EXPECT_GT(gone, 0);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(gone));
    // The forest is alone now: its group is gone; the beach keeps two.
    ASSERT_EQ(feature()->categoryInfo.size(), 1);
    EXPECT_EQ(groupOf(QStringLiteral("forest.jpg")), -1);
    EXPECT_EQ(feature()->categoryInfo.at(0).details.size(), 2);
    // The remaining group is numbered anew. finder must match the position in the list, now 0,
    // because rows are traced back to their groups by it.
    EXPECT_EQ(feature()->categoryInfo.at(0).finder, 0);
    EXPECT_EQ(s->currentCategoryIndex(), 0);
    EXPECT_EQ(blockTitles().size(), 2);
    EXPECT_TRUE(s->cleanBtn->isEnabled());
}

// Once the last group is cleaned away, the empty panes say why.
TEST_F(SimilarRoad, TheLastGroupCleanedAwaySaysNothingIsLeft)
{
    ASSERT_TRUE(scanAndView());
    SimilarDetailViewController *s = screen();
    // The label may not exist yet, so the pointer is tested first; a null one counts as not
    // visible.
    EXPECT_FALSE(s->emptyTextField && s->emptyTextField->isVisible());
    tickACopyInEachGroup();
    ASSERT_TRUE(cleanAndWait());
    EXPECT_FALSE(s->emptyTextField && s->emptyTextField->isVisible());
    const QStringList left = blockTitles();
    ASSERT_EQ(left.size(), 2);
    // Ticks the block that is not beach.jpg, whichever comes first. Once that picture is gone
    // beach.jpg is alone, and a group of one is dropped as well.
    clickBlock(left.at(left.at(0) == QLatin1String("beach.jpg") ? 1 : 0));

    ASSERT_TRUE(cleanAndWait());
    ASSERT_TRUE(feature()->categoryInfo.isEmpty());
    ASSERT_TRUE(s->emptyTextField);
    EXPECT_TRUE(s->emptyTextField->isVisible());
    EXPECT_EQ(s->emptyTextField->text(), "Nothing is left here: everything listed was cleaned.");
    // A switch between dark and light repaints the emptied screen too, and
    // it still says so.
    for (const char *name : {"NSAppearanceNameDarkAqua", "NSAppearanceNameAqua"}) {
        SCOPED_TRACE(name);
        Appearance::shared().setForcedName(QString::fromLatin1(name));
        settle();
        // The expected colour is asked for after the switch, so one kept from the previous
        // appearance fails wherever the two differ.
        EXPECT_EQ(s->leftTopCustomView->layer()->backgroundColor,
                  UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color")));
        EXPECT_EQ(blocks()->palette().color(QPalette::Window),
                  UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color")));
        EXPECT_TRUE(s->emptyTextField->isVisible());
        EXPECT_EQ(s->emptyTextField->text(), "Nothing is left here: everything listed was cleaned.");
    }
    // The forced name is held by a shared object, so it is lifted here and does not reach later
    // tests.
    Appearance::shared().setForcedName(std::nullopt);
}

// The last group cleaned with one of its pictures changed since the scan:
// that one stays, alone, so no group is left to list. The empty panes do not
// claim that everything listed was cleaned.
TEST_F(SimilarRoad, TheLastGroupLeftAloneSaysNotEverythingWasCleaned)
{
    // Removed before the scan, which leaves the forest as the only group.
    for (const char *other : {"Pictures/beach.jpg", "Pictures/Trip/beach small.jpg", "Pictures/beach.png"})
        ASSERT_TRUE(QFile::remove(home(QLatin1String(other)))) << other;
    ASSERT_TRUE(scanAndView());
    ASSERT_EQ(feature()->categoryInfo.size(), 1);
    SimilarDetailViewController *s = screen();
    showGroupOf(QStringLiteral("forest.jpg"));
    clickBlock(QStringLiteral("forest.jpg"));
    clickBlock(QStringLiteral("forest-2.jpg"));
    // Written over after the scan and the ticks. It is the same forest at a lower quality, so the
    // file is no longer the one that was scanned, and the clean must leave it in place.
    save(scene(7), QStringLiteral("Pictures/Backup/forest-2.jpg"), 40);
    // Drops earlier dialogs, so that a match below can come only from the clean.
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());

    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Pictures/forest.jpg"))));
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("Pictures/Backup/forest-2.jpg"))));
    EXPECT_TRUE(
        dialogTexts.contains("Not everything was cleaned|1 item(s) changed since the scan and were not deleted."))
        << dialogTexts.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(feature()->categoryInfo.isEmpty());
    ASSERT_TRUE(s->emptyTextField);
    EXPECT_TRUE(s->emptyTextField->isVisible());
    EXPECT_EQ(s->emptyTextField->text().toStdString(),
              "Nothing is listed here any more, but not everything was cleaned: the "
              "clean's end told what stayed and why.");
}

// A picture that keeps another name frees nothing when one name goes:
// "Cleaned" counts what left the disk, not the picture's listed size.
TEST_F(SimilarRoad, APictureWithAnotherNameFreesNothing)
{
    // A second hard link outside the scanned folder. Deleting beach.png removes one name, while
    // the data stay on disk as long as Archive holds the other.
    testsupport::hardLink(home(QStringLiteral("Pictures/beach.png")), home(QStringLiteral("Archive/beach.png")));
    ASSERT_TRUE(scanAndView());
    SimilarDetailViewController *s = screen();
    tickACopyInEachGroup();
    // The listed size must be above 0, or counting it by mistake would not change the total.
    ASSERT_GT(record(QStringLiteral("beach.png"))->size, 0);
    // Taken while the file still exists. It is the whole expected gain, since beach.png adds 0.
    const qint64 forest = testsupport::leavingBytes(home(QStringLiteral("Pictures/Backup/forest-2.jpg")));
    const qint64 before = testsupport::usedBytes(home());

    ASSERT_TRUE(cleanAndWait());
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Pictures/beach.png"))));
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Pictures/Backup/forest-2.jpg"))));
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("Archive/beach.png"))));
    EXPECT_EQ(before - testsupport::usedBytes(home()), forest);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(forest));
}

// Pictures that cannot go stay listed, ticked and uncounted; pictures the
// user may not delete are not handed to the root helper at all.
struct LeftCase {
    const char *name;
    bool mayNotDelete; // else: its folder refuses the deletion
    bool told;         // the user is told at the end
};

class SimilarLeft : public SimilarRoad, public ::testing::WithParamInterface<LeftCase>
{};

TEST_P(SimilarLeft, APictureThatStaysIsNotCountedAndStaysListed)
{
    ASSERT_TRUE(scanAndView());
    SimilarDetailViewController *s = screen();
    tickACopyInEachGroup();
    // Only one of the cases locks a folder, hence the optional. It is declared outside the branch
    // so that it lives through the clean.
    std::optional<Undeletable> locked;
    if (GetParam().mayNotDelete) {
        // Only the record is changed and not the file, so the picture's survival shows that the
        // clean heeds canModify.
        record(QStringLiteral("forest-2.jpg"))->canModify = false;
    } else {
        locked.emplace(home(QStringLiteral("Pictures/Backup")));
        // Where the folder cannot be locked, the picture would simply be deleted and the case
        // would prove nothing.
        if (!locked->ok())
            GTEST_SKIP() << "this machine cannot make a folder undeletable";
    }
    // beach.png is the one ticked picture that can go, so its bytes are all that "Cleaned" may
    // report.
    const qint64 pngSize = testsupport::leavingBytes(home(QStringLiteral("Pictures/beach.png")));
    const qint64 before = bytesOnDisk();
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("Pictures/Backup/forest-2.jpg"))));
    EXPECT_EQ(before - bytesOnDisk(), pngSize);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(pngSize));
    // Both forests are still there, so their group has two pictures and is not dropped.
    ASSERT_NE(groupOf(QStringLiteral("forest-2.jpg")), -1);
    EXPECT_EQ(record(QStringLiteral("forest-2.jpg"))->state, 1);
    // withheld() holds the picture kept back for canModify; one that its folder refuses to let go
    // does not count there.
    EXPECT_EQ(s->withheld().size(), GetParam().mayNotDelete ? 1 : 0);
    const bool told = std::any_of(dialogTexts.cbegin(), dialogTexts.cend(),
                                  [](const QString &t) { return t.contains(QLatin1String("may not delete")); });
    EXPECT_EQ(told, GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(Reasons, SimilarLeft,
                         ::testing::Values(LeftCase{"TheUserMayNotDeleteIt", true, true},
                                           LeftCase{"ItsFolderRefuses", false, false}),
                         [](const ::testing::TestParamInfo<LeftCase> &info) { return std::string(info.param.name); });

TEST_F(SimilarRoad, ASecondCleanDoesNotStartWhileOneRuns)
{
    ASSERT_TRUE(scanAndView());
    SimilarDetailViewController *s = screen();
    clickBlock(blockTitles().first());
    dialogTexts.clear();
    s->cleanBtn->click();
    EXPECT_TRUE(s->isCleaning());
    EXPECT_FALSE(s->cleanBtn->isEnabled());
    EXPECT_FALSE(s->childrenTabView->isEnabled());
    // The disabled button would swallow a second click, so the action is called directly to reach
    // its own check. The single dialog belongs to the first clean; a second one starting would
    // have added another.
    s->cleanAction();
    EXPECT_EQ(dialogTexts.size(), 1);
    ASSERT_TRUE(testsupport::spinUntil([s] { return !s->isCleaning(); }));
    settle();
    EXPECT_TRUE(s->cleanBtn->isEnabled());
}

// The settings sheet: a picked number is the threshold of the next scans;
// a title that is no whole number gives 3.
TEST_F(SimilarRoad, TheSettingsSheetSetsTheThresholdOfTheNextScans)
{
    // A sign is accepted, so "+4" gives 4, while "4.5" is not cut to 4 but falls back to 3.
    const struct {
        const char *title;
        int threshold;
    } cases[] = {{"7", 7}, {"+4", 4}, {"12", 12}, {"seven", 3}, {"4.5", 3}, {"", 3}};
    for (const auto &c : cases)
        EXPECT_EQ(SimilarConfigureViewController::thresholdOf(QLatin1String(c.title)), c.threshold) << c.title;

    SimilarConfigureViewController sheet;
    // Loads the current threshold into the box, so it has to run before the box is read or
    // changed.
    sheet.viewWillAppear();
    EXPECT_EQ(sheet.sortPopBtn->currentText(), QString::number(SimilarService::defaultThreshold));
    sheet.sortPopBtn->setCurrentIndex(sheet.sortPopBtn->findText(QStringLiteral("8")));
    // The action reads the entry chosen in the box and stores it in the service, here 8.
    sheet.sortAction(sheet.sortPopBtn);
    EXPECT_EQ(SimilarService::threshold(), 8);
    SimilarService::setThreshold(SimilarService::defaultThreshold);
}

} // namespace
