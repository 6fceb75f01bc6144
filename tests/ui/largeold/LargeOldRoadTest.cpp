// The large-and-old road through its window on a temporary home: scan, tick
// a file in one category and see it in the other, clean, "Cleaned" equal to
// what left the disk as `du` sees it. Large files are sparse (they take
// almost no blocks), old ones have their modification time set back;
// everything lives in the test's home.
#include "JunkScreenFixture.h"

#include "core/ByteCount.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"
#include "support/Undeletable.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIUtil.h"
#include "ui/largeold/LargeAndOldFileDetailViewController.h"
#include "ui/largeold/LargeOldScenes.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace junktest;

namespace {

constexpr qint64 MB = 1024 * 1024;

// The path is relative to the test's home, and the age in days is turned into a modification time
// in SetUp.
struct FixtureFile {
    const char *path;
    qint64 size;
    int daysOld;
};

// A film kept for years, a fresh disk image, old notes, a recent draft and
// an album from last month.
const FixtureFile kFiles[] = {
    {"Videos/film.mkv", 200 * MB, 800},         {"Downloads/setup.iso", 50 * MB, 0},
    {"Documents/notes-2019.txt", 100'000, 800}, {"Documents/draft.odt", 200'000, 40},
    {"Music/album.flac", 8 * MB, 45},
};

// The values serve both as rows of the category table and as indexes into categoryInfo. With the
// files above, 200 MB falls into Large, 50 MB and 8 MB into Medium; 800 days into Year, 40 and 45
// days into Month. A small file is listed by age alone, and the fresh image by size alone.
enum Category { Large = 0, Medium = 1, Year = 2, Month = 3 };

// The helpers are public because the lambdas of RowCase, further down, call them from outside the
// class. They lean on each other in a fixed order: scanAndView has to succeed first, since the
// others reach through screen() and the scanned feature without checking for null.
class LargeOldRoad : public JunkScreenTest
{
public:
    void SetUp() override
    {
        // Comes first: the paths below are built with home(), which belongs to the base fixture.
        JunkScreenTest::SetUp();
        registerLargeOldScenes();
        // Takes the place of the real dialogs: it notes the texts and answers 0, the first button,
        // so a question before cleaning is confirmed at once.
        UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
            dialogTexts << alert.messageText + QLatin1Char('|') + alert.informativeText;
            return 0;
        });
        const QDateTime now = QDateTime::currentDateTime();
        for (const FixtureFile &f : kFiles) {
            const QString path = home(QLatin1String(f.path));
            testsupport::writeSized(path, f.size);
            // Has to follow the write, which would otherwise set the modification time to the
            // present.
            testsupport::setModified(path, now.addDays(-f.daysOld));
        }
    }

    using JunkScreenTest::feature;

    LargeAndOldFileDetailViewController *screen() const
    {
        // The cast gives null while tab 6 holds no such controller; scanAndView turns that into
        // false.
        return qobject_cast<LargeAndOldFileDetailViewController *>(tab(6));
    }

    bool scanAndView()
    {
        if (!open(QStringLiteral("Large & Old Files")) || !scanToCompletion())
            return false;
        // The button that started the scan opens the results once the scan is over.
        scanScreen()->scanBtn->click(); // "View"
        settle();
        return tabs()->selectedTabViewItemIndex() == 6 && screen();
    }

    // What the home takes on its disk, each file once.
    qint64 bytesOnDisk() const { return testsupport::usedBytes(home()); }
    // What deleting this one file would free. It has to be asked before the clean, while the file
    // is still there.
    qint64 leaving(const char *relative) const { return testsupport::leavingBytes(home(QLatin1String(relative))); }

    QStringList titlesOf(int category) const
    {
        QStringList titles;
        // Held in a local because feature() returns a copy; looping directly over a list inside
        // the temporary would outlive it.
        const std::optional<FeatureInfo> f = feature();
        for (const DetailInfoRef &d : f->categoryInfo.at(category).details)
            titles << d->title;
        // Sorted so that expectations do not depend on the order in which the scan met the files.
        titles.sort();
        return titles;
    }
    QStringList shownTitles() const
    {
        QStringList titles;
        // Reads the list behind the detail view, after search and sorting, and keeps its order,
        // unlike titlesOf.
        for (const DetailInfoRef &d : screen()->detailOutlineDD->filterDetailsList)
            titles << d->title;
        return titles;
    }

    void showCategory(int row)
    {
        TableView *table = screen()->categoryTableView;
        // A row out of view has no usable place in the viewport, so it is brought in before its
        // rectangle is taken.
        table->scrollTo(table->model()->index(row, 0));
        const QRect rect = table->visualRect(table->model()->index(row, 0));
        // Clicks right of the row's centre, well away from the box at its left end, so the row is
        // selected and no tick changes.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(40, 0));
        settle();
    }
    void clickCategoryBox(int row)
    {
        TableView *table = screen()->categoryTableView;
        const QRect rect = table->visualRect(table->model()->index(row, 0));
        // Aims 27 pixels from the left edge at half height, where the row's box is; a click
        // further right would only select the row.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(27, rect.height() / 2));
        settle();
    }
    // Clicks the box of the shown row that lists `title`, as the user does.
    void clickFile(const QString &title)
    {
        OutlineView *outline = screen()->detailOutlineView;
        for (int r = 0; r < outline->model()->rowCount(); ++r) {
            const QModelIndex index = outline->model()->index(r, 0);
            if (screen()->detailOutlineDD->itemAt(index)->title != title)
                continue;
            outline->scrollTo(index);
            // The rectangle is read after the scrolling has settled, or the click would land where
            // the row used to be.
            settle();
            const QRect row = outline->visualRect(index);
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(23, row.height() / 2));
            settle();
            return;
        }
        // Records a failure without ending the test, so the expectations after it still report
        // what they see.
        ADD_FAILURE() << "no row " << title.toStdString();
    }
    void pickSort(const QString &title)
    {
        QComboBox *sort = screen()->sortBtn;
        sort->setCurrentIndex(sort->findText(title));
        // QComboBox sends activated only when a user picks an entry, not from setCurrentIndex, so
        // the signal is sent by hand.
        emit sort->activated(sort->currentIndex());
        settle();
    }
    bool cleanAndWait()
    {
        LargeAndOldFileDetailViewController *s = screen();
        s->cleanBtn->click();
        // The clean goes on after the click has returned, so the helper waits for it to end; the
        // result tells the caller whether it did within the wait.
        const bool done = testsupport::spinUntil([s] { return !s->isCleaning(); });
        settle();
        return done;
    }
};

TEST_F(LargeOldRoad, EachFileStandsInItsSizeAndAgeCategories)
{
    ASSERT_TRUE(scanAndView());
    EXPECT_EQ(titlesOf(Large), QStringList{"film.mkv"});
    EXPECT_EQ(titlesOf(Medium), (QStringList{"album.flac", "setup.iso"}));
    EXPECT_EQ(titlesOf(Year), (QStringList{"film.mkv", "notes-2019.txt"}));
    EXPECT_EQ(titlesOf(Month), (QStringList{"album.flac", "draft.odt"}));
    // One record, listed twice.
    const QList<DetailInfoRef> old = feature()->categoryInfo.at(Year).details;
    EXPECT_TRUE(std::any_of(old.cbegin(), old.cend(), [&](const DetailInfoRef &d) {
        // Compares addresses, not titles: the year list must hold the very record of the large
        // list. That is why a tick made in one category shows in the other.
        return d.get() == feature()->categoryInfo.at(Large).details.first().get();
    }));
    EXPECT_EQ(screen()->currentCategoryIndex(), 0);
    EXPECT_EQ(shownTitles(), QStringList{"film.mkv"});
}

TEST_F(LargeOldRoad, ATickInOneCategoryShowsInTheOtherAndCountsOnce)
{
    ASSERT_TRUE(scanAndView());
    LargeAndOldFileDetailViewController *s = screen();
    clickFile(QStringLiteral("film.mkv"));
    EXPECT_EQ(record(QStringLiteral("film.mkv"))->state, 1);
    EXPECT_EQ(feature()->categoryInfo.at(Large).state, 1);
    // -1 means partly ticked: the year category holds the film and the notes, and only the film is
    // ticked. The large category holds the film alone and is therefore fully ticked at 1.
    EXPECT_EQ(feature()->categoryInfo.at(Year).state, -1);
    // The film is ticked in two categories, yet its 200 MB enter the sum once.
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(200 * MB));

    showCategory(Year);
    EXPECT_EQ(s->currentCategoryIndex(), int(Year));
    clickFile(QStringLiteral("notes-2019.txt"));
    EXPECT_EQ(feature()->categoryInfo.at(Year).state, 1);
    EXPECT_EQ(s->rightDetailBtn->state(), 1);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(200 * MB + 100'000));

    // The medium box: its two files, and the month category follows with the album.
    clickCategoryBox(Medium);
    // Clicking a category's box also makes that category the current one.
    EXPECT_EQ(s->currentCategoryIndex(), int(Medium));
    EXPECT_EQ(record(QStringLiteral("album.flac"))->state, 1);
    EXPECT_EQ(feature()->categoryInfo.at(Month).state, -1);
    // Four of the five files are ticked by now; draft.odt is the one left out, so this box stands
    // at partly.
    EXPECT_EQ(s->leftCategoryBtn->state(), -1);

    // Unticking the film in the year category leaves the large category empty of ticks.
    showCategory(Year);
    clickFile(QStringLiteral("film.mkv"));
    EXPECT_EQ(feature()->categoryInfo.at(Large).state, 0);
    // What remains is the notes, the disk image and the album: 100,000 bytes plus 58 MB.
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(100'000 + 50 * MB + 8 * MB));
}

// The film is large and old, the album medium and a month old: each
// stands in two categories, and "Found Files" counts it once, after the
// scan and again when the user comes back from the results.
TEST_F(LargeOldRoad, FoundFilesCountsAFileOfTwoCategoriesOnce)
{
    qint64 distinct = 0;
    for (const FixtureFile &f : kFiles)
        distinct += f.size;
    const auto found = [this] {
        auto *size = scanScreen()->findChild<QLabel *>(QStringLiteral("foundFilesSize"));
        // An absent label gives an empty text, so the comparison fails with a message instead of
        // crashing.
        return size ? size->text() : QString();
    };
    // Done step by step instead of through scanAndView, because the figure has to be read on the
    // scan screen before "View" leaves it.
    ASSERT_TRUE(open(QStringLiteral("Large & Old Files")));
    ASSERT_TRUE(scanToCompletion());
    settle();
    qint64 categories = 0;
    // feature() hands a copy; held here, it outlives the loop.
    const std::optional<FeatureInfo> scanned = feature();
    ASSERT_TRUE(scanned);
    for (const CategoryInfo &c : scanned->categoryInfo)
        categories += c.size;
    // Confirms that the categories really overlap: their sum exceeds the five files by the film's
    // 200 MB and the album's 8 MB. Without that surplus the check on "Found Files" could not tell
    // the two ways of counting apart.
    ASSERT_EQ(categories, distinct + 200 * MB + 8 * MB);
    EXPECT_EQ(found(), ByteCount::string(distinct));

    scanScreen()->scanBtn->click(); // "View"
    settle();
    ASSERT_TRUE(screen());
    screen()->backBtn->click();
    settle();
    ASSERT_EQ(tabs()->selectedTabViewItemIndex(), 4);
    // Coming back must not swap the figure for the sum over the categories, which would be 208 MB
    // more.
    EXPECT_EQ(found(), ByteCount::string(distinct));
}

// Sorted, searched, or with stored positions that are no numbers, a tick
// ticks the file of its row and no other.
struct RowCase {
    const char *name;
    // Brings the shown month list into the state under test, after the category is opened and
    // before the tick.
    std::function<void(LargeOldRoad &)> arrange;
};

// LargeOldRoad is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LargeOldRows : public LargeOldRoad, public ::testing::WithParamInterface<RowCase>
{};

TEST_P(LargeOldRows, ATickFindsItsFileByItsRecord)
{
    ASSERT_TRUE(scanAndView());
    showCategory(Month);
    GetParam().arrange(*this);
    clickFile(QStringLiteral("draft.odt"));
    EXPECT_EQ(record(QStringLiteral("draft.odt"))->state, 1);
    // The month list holds just these two files, so a tick that went by a stale row number would
    // land on the album.
    EXPECT_EQ(record(QStringLiteral("album.flac"))->state, 0);
    EXPECT_EQ(screen()->cleanSizeTextField->text(), "Selection " + ByteCount::string(200'000));
}

INSTANTIATE_TEST_SUITE_P(Orders, LargeOldRows,
                         ::testing::Values(RowCase{"SortedBySizeDescending",
                                                   [](LargeOldRoad &t) {
                                                       t.pickSort(QStringLiteral("Size"));
                                                       // By size descending, the album with 8 MB stands
                                                       // above the draft with 200,000 bytes.
                                                       t.pickSort(QStringLiteral("Descending"));
                                                   }},
                                           RowCase{"Searched",
                                                   [](LargeOldRoad &t) {
                                                       // Typed in capitals on purpose: the row of draft.odt
                                                       // must still be found, so the search cannot depend
                                                       // on case.
                                                       t.screen()->searchField->setText(QStringLiteral("DRAFT"));
                                                   }},
                                           RowCase{"PositionsThatAreNoNumbers",
                                                   [](LargeOldRoad &t) {
                                                       // The FeatureInfo is a copy, but its lists refer to
                                                       // the same records the screen uses, so the writes
                                                       // below reach the screen.
                                                       const std::optional<FeatureInfo> f = t.feature();
                                                       for (const CategoryInfo &c : f->categoryInfo)
                                                           for (const DetailInfoRef &d : c.details) {
                                                               d->id = QStringLiteral("x");
                                                               d->id2 = QStringLiteral("first");
                                                           }
                                                   }}),
                         [](const ::testing::TestParamInfo<RowCase> &info) { return std::string(info.param.name); });

TEST_F(LargeOldRoad, CleanedIsWhatLeftTheDiskAndTheCategoriesAreRebuilt)
{
    ASSERT_TRUE(scanAndView());
    LargeAndOldFileDetailViewController *s = screen();
    clickFile(QStringLiteral("film.mkv"));
    showCategory(Month);
    clickFile(QStringLiteral("album.flac"));
    const qint64 before = bytesOnDisk();
    // Measured before the clean, and independent of the total: the difference in the home has to
    // match it exactly.
    const qint64 leavingBoth = leaving("Videos/film.mkv") + leaving("Music/album.flac");

    ASSERT_TRUE(cleanAndWait());
    const qint64 gone = before - bytesOnDisk();
    EXPECT_EQ(gone, leavingBoth);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(gone));
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Videos/film.mkv"))));
    // The film was ticked in the large category only by way of its record, yet it must vanish from
    // the year list as well; likewise the album leaves both Month and Medium.
    EXPECT_TRUE(titlesOf(Large).isEmpty());
    EXPECT_EQ(titlesOf(Year), QStringList{"notes-2019.txt"});
    EXPECT_EQ(titlesOf(Month), QStringList{"draft.odt"});
    // 58 MB less the album's 8 MB: the size is worked out again along with the list.
    EXPECT_EQ(feature()->categoryInfo.at(Medium).size, 50 * MB);
    // The next tick finds its file in the rebuilt lists.
    showCategory(Medium);
    clickFile(QStringLiteral("setup.iso"));
    EXPECT_EQ(record(QStringLiteral("setup.iso"))->state, 1);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(50 * MB));
}

TEST_F(LargeOldRoad, AFileThatCouldNotBeDeletedStaysListedAndIsNotCounted)
{
    ASSERT_TRUE(scanAndView());
    LargeAndOldFileDetailViewController *s = screen();
    clickFile(QStringLiteral("film.mkv"));
    showCategory(Month);
    clickFile(QStringLiteral("draft.odt"));
    // The folder is locked, not the file, because removing a name is a change to its directory. It
    // happens after the scan and the ticks, so only the clean meets the obstacle, and the object
    // stays alive until the test ends.
    const Undeletable locked(home(QStringLiteral("Videos")));
    if (!locked.ok())
        GTEST_SKIP() << "this machine cannot make a folder undeletable";
    const qint64 before = bytesOnDisk();
    const qint64 draft = leaving("Documents/draft.odt");

    ASSERT_TRUE(cleanAndWait());
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("Videos/film.mkv"))));
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Documents/draft.odt"))));
    EXPECT_EQ(before - bytesOnDisk(), draft);
    // The film's size is left out of the figure although the film was ticked, since nothing of it
    // left the disk.
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(draft));
    EXPECT_EQ(titlesOf(Large), QStringList{"film.mkv"});
    // The film keeps its tick after the clean, so it is still selected for another attempt.
    EXPECT_EQ(record(QStringLiteral("film.mkv"))->state, 1);
}

TEST_F(LargeOldRoad, ASecondCleanDoesNotStartWhileOneRuns)
{
    ASSERT_TRUE(scanAndView());
    LargeAndOldFileDetailViewController *s = screen();
    clickFile(QStringLiteral("film.mkv"));
    const qint64 film = leaving("Videos/film.mkv");
    // Drops texts from earlier steps, so that the count below is about this clean alone.
    dialogTexts.clear();
    s->cleanBtn->click();
    EXPECT_TRUE(s->isCleaning());
    EXPECT_FALSE(s->cleanBtn->isEnabled());
    // Called directly because the disabled button would swallow a click; the action itself has to
    // refuse while a clean is running.
    s->cleanAction();
    EXPECT_EQ(dialogTexts.size(), 1); // no second question, no second clean
    ASSERT_TRUE(testsupport::spinUntil([s] { return !s->isCleaning(); }));
    settle();
    EXPECT_TRUE(s->cleanBtn->isEnabled());
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(film));
}

// A big file with a second name frees nothing when one name goes; a sparse
// one frees the blocks it holds, not its length. "Cleaned" says what `du`
// saw leave, not what the list showed.
TEST_F(LargeOldRoad, CleanedCountsOnlyTheBlocksThatLeftTheDisk)
{
    // Filled with real bytes, since this test is about blocks: 12 MB under two names that share
    // the same data.
    testsupport::writeFile(home(QStringLiteral("Videos/holiday.mp4")), QByteArray(12 * MB, 'h'));
    testsupport::hardLink(home(QStringLiteral("Videos/holiday.mp4")), home(QStringLiteral("Backup/holiday.mp4")));
    // 300 MB long with only 1 MB written. It is listed as large by its length but frees about 1
    // MB.
    testsupport::writeSparse(home(QStringLiteral("Downloads/disk.img")), 300 * MB, 1 * MB);
    testsupport::writeFile(home(QStringLiteral("Documents/scan.pdf")), QByteArray(6 * MB, 'p'));
    ASSERT_TRUE(scanAndView());
    LargeAndOldFileDetailViewController *s = screen();
    clickFile(QStringLiteral("disk.img"));
    showCategory(Medium);
    clickFile(QStringLiteral("scan.pdf"));
    // Both names show the same title, and clickFile stops at the first match, so one is ticked and
    // the other stays.
    clickFile(QStringLiteral("holiday.mp4")); // one of its two names, both listed
    // The holiday film is left out, because its second name keeps the blocks in use.
    const qint64 expected = leaving("Downloads/disk.img") + leaving("Documents/scan.pdf");
    // About 1 MB plus 6 MB. Staying below 12 MB shows that neither the image's full length nor the
    // linked film has slipped into the expected figure.
    ASSERT_LT(expected, 12 * MB) << "the sparse image holds about 1 MB of its 300";
    const qint64 before = bytesOnDisk();

    ASSERT_TRUE(cleanAndWait());
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Downloads/disk.img"))));
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Documents/scan.pdf"))));
    // Exactly one name must be left. Which one is open, as it depends on which row came first in
    // the list.
    EXPECT_NE(QFile::exists(home(QStringLiteral("Videos/holiday.mp4"))),
              QFile::exists(home(QStringLiteral("Backup/holiday.mp4"))));
    EXPECT_EQ(before - bytesOnDisk(), expected);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(expected));
}

} // namespace
