// The duplicate finder's road through its window on a temporary home: scan,
// view the sets, open one, check copies, search, sort, clean, "Cleaned".
// Every file lives in the test's temporary home.
#include "JunkScreenFixture.h"

#include "core/ByteCount.h"
#include "engines/duplicates/DuplicateService.h"
#include "platform/Appearance.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/duplicates/DuplicateDetailDD.h"
#include "ui/duplicates/DuplicateDetailViewController.h"
#include "ui/duplicates/DuplicateScenes.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/MainQueueCleanReceiver.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIUtil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace junktest;

namespace {

QByteArray pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + (i * 7) % 251);
    return bytes;
}

class DuplicateRoad : public JunkScreenTest
{
protected:
    void SetUp() override
    {
        JunkScreenTest::SetUp();
        registerDuplicateScenes();
        DuplicateService::resetForTesting();
        DuplicateService::setScanPath(home());
        DuplicateService::setLimitSize(1);
        // Every dialog takes the next answer, "Confirm" (0) once they run out.
        UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
            dialogTexts << alert.messageText + QLatin1Char('|') + alert.informativeText;
            return answers.isEmpty() ? 0 : answers.takeFirst();
        });
        // A music file kept three times, a photo twice, a report twice.
        for (const char *p : {"Music/song.mp3", "Backup/song.mp3", "Downloads/song (1).mp3"})
            testsupport::writeFile(home(QLatin1String(p)), pattern(40'000, 'a'));
        for (const char *p : {"Pictures/beach.jpg", "Desktop/beach copy.jpg"})
            testsupport::writeFile(home(QLatin1String(p)), pattern(30'000, 'b'));
        for (const char *p : {"Documents/report.pdf", "Documents/old/report.pdf"})
            testsupport::writeFile(home(QLatin1String(p)), pattern(20'000, 'c'));
        testsupport::writeFile(home(QStringLiteral("Documents/alone.txt")), pattern(5'000, 'd'));
    }
    void TearDown() override
    {
        JunkScreenTest::TearDown();
        DuplicateService::resetForTesting();
    }

    DuplicateDetailViewController *screen() const { return qobject_cast<DuplicateDetailViewController *>(tab(5)); }

    // What the home takes on its disk, as `du` counts it.
    qint64 bytesOnDisk() const { return testsupport::usedBytes(home()); }

    QModelIndex setRow(const QString &title) const
    {
        OutlineView *outline = screen()->detailOutlineView;
        for (int r = 0; r < outline->model()->rowCount(); ++r) {
            const QModelIndex index = outline->model()->index(r, 0);
            if (screen()->detailOutlineDD->itemAt(index)->title == title)
                return index;
        }
        return {};
    }
    DetailInfoRef set(const QString &title) const
    {
        const QModelIndex index = setRow(title);
        return index.isValid() ? screen()->detailOutlineDD->itemRefAt(index) : nullptr;
    }
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const DetailInfoRef &d : screen()->detailOutlineDD->filterDetailsList)
            titles << d->title;
        return titles;
    }
    // Clicks the box of a row, as the user does.
    void clickRow(const QModelIndex &index)
    {
        OutlineView *outline = screen()->detailOutlineView;
        outline->scrollTo(index);
        settle();
        const QRect row = outline->visualRect(index);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(23, row.height() / 2));
        settle();
    }
    // Opens a set and clicks the box of its copy at `path`.
    void clickCopy(const QString &setTitle, const QString &path)
    {
        const QModelIndex parent = setRow(setTitle);
        ASSERT_TRUE(parent.isValid()) << setTitle.toStdString();
        screen()->detailOutlineView->expand(parent);
        settle();
        const QModelIndex refreshed = setRow(setTitle);
        QAbstractItemModel *model = screen()->detailOutlineView->model();
        for (int r = 0; r < model->rowCount(refreshed); ++r) {
            const QModelIndex child = model->index(r, 0, refreshed);
            if (screen()->detailOutlineDD->itemAt(child)->url.toLocalFile() == path) {
                clickRow(child);
                return;
            }
        }
        ADD_FAILURE() << "no copy " << path.toStdString();
    }
    void pickSort(const QString &title)
    {
        QComboBox *sort = screen()->sortBtn;
        sort->setCurrentIndex(sort->findText(title));
        emit sort->activated(sort->currentIndex());
        settle();
    }
    bool cleanAndWait()
    {
        DuplicateDetailViewController *s = screen();
        s->cleanBtn->click();
        const bool done = testsupport::spinUntil([s] { return !s->isCleaning(); });
        settle();
        return done;
    }
    bool scanAndView()
    {
        if (!open(QStringLiteral("Duplicate Finder")) || !scanToCompletion())
            return false;
        scanScreen()->scanBtn->click(); // "View"
        settle();
        return tabs()->selectedTabViewItemIndex() == 5 && screen();
    }

    QList<int> answers;
};

TEST_F(DuplicateRoad, FromScanToCleanedWithOneCopyOfEveryContentLeft)
{
    ASSERT_TRUE(scanAndView());
    DuplicateDetailViewController *s = screen();
    const std::optional<FeatureInfo> f = feature();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->categoryInfo.at(s->allFinder).title, "All");
    EXPECT_EQ(s->currentCategoryIndex(), 0);
    EXPECT_EQ(shownTitles().size(), 3);
    const DetailInfoRef song = set(QStringLiteral("song.mp3"));
    ASSERT_TRUE(song);
    ASSERT_EQ(song->children.size(), 3);
    // What the set frees: two of its three copies.
    EXPECT_EQ(song->size, 2 * 40'000);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(0));

    // Check two copies of the song: the set reads mixed, wherever it is listed.
    clickCopy(QStringLiteral("song.mp3"), home(QStringLiteral("Backup/song.mp3")));
    clickCopy(QStringLiteral("song.mp3"), home(QStringLiteral("Downloads/song (1).mp3")));
    EXPECT_EQ(song->state, -1);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(80'000));
    EXPECT_EQ(s->leftCategoryBtn->state(), -1);

    // Search narrows the sets by title and turns the sets' box off.
    s->searchField->setText(QStringLiteral("BEACH"));
    settle();
    EXPECT_EQ(shownTitles().size(), 1);
    EXPECT_FALSE(s->rightDetailBtn->isEnabled());
    s->searchField->clear();
    settle();
    EXPECT_EQ(shownTitles().size(), 3);
    EXPECT_TRUE(s->rightDetailBtn->isEnabled());

    // Sort by size, largest first.
    pickSort(QStringLiteral("Size"));
    pickSort(QStringLiteral("Descending"));
    ASSERT_EQ(shownTitles().size(), 3);
    EXPECT_EQ(shownTitles().first(), "song.mp3");

    // The whole photo set: its content would be lost. The second question says so; "Cancel" keeps all.
    const DetailInfoRef photo = set(shownTitles().at(1));
    ASSERT_TRUE(photo);
    clickRow(setRow(photo->title));
    EXPECT_EQ(photo->state, 1);
    const qint64 before = bytesOnDisk();
    dialogTexts.clear();
    answers = {0, 1};
    s->cleanBtn->click();
    settle();
    ASSERT_EQ(dialogTexts.size(), 2);
    EXPECT_TRUE(dialogTexts.at(1).contains(QLatin1String("Every copy of 1 file(s)")))
        << dialogTexts.at(1).toStdString();
    EXPECT_FALSE(s->isCleaning());
    EXPECT_EQ(bytesOnDisk(), before);

    // Keep one photo, then clean: the screen is off from "Confirm" to the rebuilt lists.
    clickCopy(photo->title, photo->children.first()->url.toLocalFile());
    EXPECT_EQ(photo->state, -1);
    const qint64 songBlocks = testsupport::usedBytes(home(QStringLiteral("Music/song.mp3")));
    const qint64 beachBlocks = testsupport::usedBytes(home(QStringLiteral("Pictures/beach.jpg")));
    dialogTexts.clear();
    answers.clear();
    s->cleanBtn->click();
    EXPECT_TRUE(s->isCleaning());
    for (QWidget *control : {static_cast<QWidget *>(s->cleanBtn), static_cast<QWidget *>(s->searchField),
                             static_cast<QWidget *>(s->sortBtn), static_cast<QWidget *>(s->detailOutlineView),
                             static_cast<QWidget *>(s->leftCategoryBtn), static_cast<QWidget *>(s->rightDetailBtn)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    ASSERT_TRUE(testsupport::spinUntil([s] { return !s->isCleaning(); }));
    settle();
    EXPECT_EQ(dialogTexts.size(), 1); // the confirmation alone
    EXPECT_TRUE(s->cleanBtn->isEnabled());

    // "Cleaned" is what left the disk; one copy of each content stays.
    const qint64 gone = before - bytesOnDisk();
    EXPECT_EQ(gone, 2 * songBlocks + beachBlocks) << "two songs and a photo, by their blocks";
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(gone));
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("Music/song.mp3"))));
    EXPECT_EQ(QFile::exists(home(QStringLiteral("Pictures/beach.jpg")))
                  + QFile::exists(home(QStringLiteral("Desktop/beach copy.jpg"))),
              1);
    // Sets left with one copy are gone from the lists; the report stays.
    EXPECT_EQ(shownTitles(), QStringList{"report.pdf"});

    // A live switch between dark and light keeps the outcome.
    for (const char *name : {"NSAppearanceNameDarkAqua", "NSAppearanceNameAqua"}) {
        SCOPED_TRACE(name);
        Appearance::shared().setForcedName(QString::fromLatin1(name));
        settle();
        EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(gone));
    }
    Appearance::shared().setForcedName(std::nullopt);
}

// A set is listed under "All", "File" and its kind: "Found Files" is what
// the sets free, once, also when the user comes back from the results.
TEST_F(DuplicateRoad, FoundFilesCountsEverySetOnceAfterBack)
{
    const auto found = [this] {
        auto *size = scanScreen()->findChild<QLabel *>(QStringLiteral("foundFilesSize"));
        return size ? size->text() : QString();
    };
    ASSERT_TRUE(scanAndView());
    // Two of the song's three copies, one photo, one report.
    const qint64 reclaimable = 2 * 40'000 + 30'000 + 20'000;
    screen()->backBtn->click();
    settle();
    ASSERT_EQ(tabs()->selectedTabViewItemIndex(), 4);
    EXPECT_EQ(found(), ByteCount::string(reclaimable));
    scanScreen()->scanBtn->click(); // "View" again
    settle();
    screen()->backBtn->click();
    settle();
    EXPECT_EQ(found(), ByteCount::string(reclaimable));
}

// The copies a clean leaves are part of its one outcome: one alert at its
// end, each reason in a line of its own, the number in its own form.
TEST_F(DuplicateRoad, TheCopiesLeftAreToldOnceWithTheWholeOutcome)
{
    ASSERT_TRUE(scanAndView());
    const QString edited = home(QStringLiteral("Documents/old/report.pdf"));
    const QString backup = home(QStringLiteral("Backup/song.mp3"));
    clickCopy(QStringLiteral("report.pdf"), edited);
    clickCopy(QStringLiteral("song.mp3"), backup);
    // After the scan: a ticked copy is edited, and both copies of the song
    // meant to stay are written anew with what they held.
    QByteArray bytes = pattern(20'000, 'c');
    bytes[100] = 'X';
    testsupport::writeFile(edited, bytes);
    for (const char *kept : {"Music/song.mp3", "Downloads/song (1).mp3"})
        testsupport::writeFile(home(QLatin1String(kept)), pattern(40'000, 'a'));
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());

    EXPECT_TRUE(QFile::exists(edited));
    EXPECT_TRUE(QFile::exists(backup));
    QMap<QString, CleanOutcome::LeftCopy::Reason> left;
    for (const CleanOutcome::LeftCopy &copy : screen()->skippedCopies())
        left.insert(copy.path, copy.reason);
    EXPECT_EQ(screen()->skippedCopies().size(), 2);
    EXPECT_EQ(left,
              (QMap<QString, CleanOutcome::LeftCopy::Reason>{{edited, CleanOutcome::LeftCopy::Reason::Changed},
                                                             {backup, CleanOutcome::LeftCopy::Reason::KeptChanged}}));
    // The confirmation, then the outcome, once and whole.
    ASSERT_EQ(dialogTexts.size(), 2);
    EXPECT_EQ(dialogTexts.at(1),
              QStringLiteral("Not everything was cleaned|"
                             "1 copy changed since the scan and was not deleted.\n"
                             "1 copy was not deleted: the copy kept of it changed since the scan."));
    EXPECT_EQ(screen()->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(0));
}

TEST_F(DuplicateRoad, ACopyChangedAfterTheScanIsNotDeletedAndIsReported)
{
    ASSERT_TRUE(scanAndView());
    const QString changed = home(QStringLiteral("Documents/old/report.pdf"));
    clickCopy(QStringLiteral("report.pdf"), changed);
    // Someone edits the file between the scan and the clean; its size stays.
    QByteArray edited = pattern(20'000, 'c');
    edited[100] = 'X';
    testsupport::writeFile(changed, edited);
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());

    QFile file(changed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), edited);
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("Documents/report.pdf"))));
    ASSERT_EQ(screen()->skippedCopies().size(), 1);
    EXPECT_EQ(screen()->skippedCopies().first().path, changed);
    ASSERT_EQ(dialogTexts.size(), 2);
    EXPECT_TRUE(dialogTexts.at(1).contains(QLatin1String("changed since the scan"))) << dialogTexts.at(1).toStdString();
    EXPECT_EQ(screen()->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(0));
    // Told changed, it is no copy of the other any more: the set of one leaves the list.
    EXPECT_FALSE(shownTitles().contains(QStringLiteral("report.pdf")));
    EXPECT_TRUE(shownTitles().contains(QStringLiteral("song.mp3")));
}

// A copy grown since the scan leaves its set; the set keeps the copies that
// are still as compared, and frees what they free.
TEST_F(DuplicateRoad, ACopyResizedAfterTheScanLeavesItsSet)
{
    ASSERT_TRUE(scanAndView());
    const QString changed = home(QStringLiteral("Downloads/song (1).mp3"));
    clickCopy(QStringLiteral("song.mp3"), changed);
    testsupport::writeFile(changed, pattern(40'005, 'a'));
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());

    EXPECT_EQ(QFileInfo(changed).size(), 40'005);
    ASSERT_EQ(dialogTexts.size(), 2);
    EXPECT_TRUE(dialogTexts.at(1).contains(QLatin1String("changed since the scan"))) << dialogTexts.at(1).toStdString();
    const DetailInfoRef song = set(QStringLiteral("song.mp3"));
    ASSERT_TRUE(song);
    QStringList copies;
    for (const DetailInfoRef &copy : song->children)
        copies << copy->url.toLocalFile();
    EXPECT_EQ(copies, QStringList({home(QStringLiteral("Backup/song.mp3")), home(QStringLiteral("Music/song.mp3"))}));
    EXPECT_EQ(song->size, 40'000);
    const std::optional<FeatureInfo> f = feature();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->categoryInfo.at(screen()->allFinder).size, 40'000 + 30'000 + 20'000);
}

TEST_F(DuplicateRoad, ACopyWhoseKeptTwinChangedIsToldAsSuch)
{
    ASSERT_TRUE(scanAndView());
    // Two of the song's three copies ticked; then the one meant to stay is edited.
    clickCopy(QStringLiteral("song.mp3"), home(QStringLiteral("Backup/song.mp3")));
    clickCopy(QStringLiteral("song.mp3"), home(QStringLiteral("Downloads/song (1).mp3")));
    QByteArray edited = pattern(40'000, 'a');
    edited[7] = 'X';
    testsupport::writeFile(home(QStringLiteral("Music/song.mp3")), edited);
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());

    for (const char *ticked : {"Backup/song.mp3", "Downloads/song (1).mp3"})
        EXPECT_TRUE(QFile::exists(home(QLatin1String(ticked)))) << ticked;
    ASSERT_EQ(dialogTexts.size(), 2);
    const QString told = dialogTexts.at(1);
    EXPECT_TRUE(
        told.contains(QLatin1String("2 copies were not deleted: the copy kept of them changed since the scan.")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QLatin1String("copies changed since the scan"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QLatin1String("no other copy of theirs"))) << told.toStdString();
    EXPECT_EQ(screen()->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(0));
}

TEST_F(DuplicateRoad, AfterARescanNothingShowsTicked)
{
    ASSERT_TRUE(scanAndView());
    clickCopy(QStringLiteral("song.mp3"), home(QStringLiteral("Backup/song.mp3")));
    ASSERT_EQ(screen()->leftCategoryBtn->state(), -1);
    screen()->backBtn->click();
    settle();
    ASSERT_EQ(tabs()->selectedTabViewItemIndex(), 4);

    scanScreen()->rescanAction();
    ASSERT_TRUE(testsupport::spinUntil([this] { return scanScreen()->scanDoneStatus == 1; }));
    settle();
    scanScreen()->scanBtn->click(); // "View"
    settle();

    ASSERT_EQ(tabs()->selectedTabViewItemIndex(), 5);
    DuplicateDetailViewController *s = screen();
    const std::optional<FeatureInfo> f = feature();
    ASSERT_TRUE(f);
    for (const CategoryInfo &category : f->categoryInfo) {
        EXPECT_EQ(category.state, 0) << category.title.toStdString();
        for (const DetailInfoRef &set : category.details)
            EXPECT_EQ(set->state, 0) << set->title.toStdString();
    }
    // The left pane: the marks its rows are drawn with, and the header's.
    ASSERT_TRUE(s->categoryTableDD);
    ASSERT_FALSE(s->categoryTableDD->filterCategories.isEmpty());
    for (const CategoryInfo &row : s->categoryTableDD->filterCategories)
        EXPECT_EQ(row.state, 0) << row.title.toStdString();
    EXPECT_EQ(s->leftCategoryBtn->state(), 0);
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(0));
}

TEST_F(DuplicateRoad, AFolderSetEmptiedByTheCleanIsNoLongerListed)
{
    for (const char *root : {"Work/site", "Backup/site"}) {
        testsupport::writeFile(home(QStringLiteral("%1/index.html").arg(QLatin1String(root))), pattern(12'000, 'h'));
        testsupport::writeFile(home(QStringLiteral("%1/logo.svg").arg(QLatin1String(root))), pattern(9'000, 'l'));
    }
    // A folder set the clean leaves alone.
    for (const char *root : {"Pictures/album", "Backup/album"}) {
        testsupport::writeFile(home(QStringLiteral("%1/one.png").arg(QLatin1String(root))), pattern(11'000, 'o'));
        testsupport::writeFile(home(QStringLiteral("%1/two.png").arg(QLatin1String(root))), pattern(7'000, 't'));
    }
    ASSERT_TRUE(scanAndView());
    ASSERT_TRUE(set(QStringLiteral("site")));
    ASSERT_TRUE(set(QStringLiteral("album")));
    // Both files of the site in Work, each through its own set: the folder is left empty.
    clickCopy(QStringLiteral("index.html"), home(QStringLiteral("Work/site/index.html")));
    clickCopy(QStringLiteral("logo.svg"), home(QStringLiteral("Work/site/logo.svg")));
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());

    ASSERT_TRUE(QFileInfo(home(QStringLiteral("Work/site"))).isDir());
    EXPECT_TRUE(QDir(home(QStringLiteral("Work/site"))).isEmpty());
    for (const char *title : {"site", "index.html", "logo.svg"})
        EXPECT_FALSE(shownTitles().contains(QLatin1String(title))) << title;
    ASSERT_TRUE(set(QStringLiteral("album")));
    EXPECT_EQ(set(QStringLiteral("album"))->children.size(), 2);
    // Nothing counts what is no longer there to free; the album's files go with its folder.
    const std::optional<FeatureInfo> f = feature();
    ASSERT_TRUE(f);
    const qint64 left = 2 * 40'000 + 30'000 + 20'000 + 18'000; // the song, the photo, the report, the album
    EXPECT_EQ(f->categoryInfo.at(screen()->allFinder).size, left);
}

TEST_F(DuplicateRoad, AFolderCopyWithAFileOfTheOtherCopyLeavesOneCopyAndNoStaleSets)
{
    // A site copied whole: two folders holding the same two files.
    for (const char *root : {"Work/site", "Backup/site"}) {
        testsupport::writeFile(home(QStringLiteral("%1/index.html").arg(QLatin1String(root))), pattern(12'000, 'h'));
        testsupport::writeFile(home(QStringLiteral("%1/logo.svg").arg(QLatin1String(root))), pattern(9'000, 'l'));
    }
    ASSERT_TRUE(scanAndView());
    ASSERT_TRUE(set(QStringLiteral("site")));
    ASSERT_TRUE(set(QStringLiteral("index.html")));
    // The folder copy in Work, and the index in Backup: nothing of the
    // index stays but for the folder set's other copy, which goes.
    clickCopy(QStringLiteral("site"), home(QStringLiteral("Work/site/")));
    clickCopy(QStringLiteral("index.html"), home(QStringLiteral("Backup/site/index.html")));
    const qint64 before = bytesOnDisk();
    const qint64 workSite = testsupport::leavingBytes(home(QStringLiteral("Work/site")));
    dialogTexts.clear();
    answers = {0, 0}; // "Confirm", and "Confirm" to deleting every copy

    ASSERT_TRUE(cleanAndWait());

    ASSERT_GE(dialogTexts.size(), 3);
    EXPECT_TRUE(dialogTexts.at(1).contains(QLatin1String("Every copy of 1 file(s)")))
        << dialogTexts.at(1).toStdString();
    EXPECT_TRUE(dialogTexts.last().contains(QLatin1String("1 copy was not deleted: no other copy of it")))
        << dialogTexts.last().toStdString();
    EXPECT_FALSE(QFile::exists(home(QStringLiteral("Work/site"))));
    for (const char *kept : {"Backup/site/index.html", "Backup/site/logo.svg"})
        EXPECT_TRUE(QFile::exists(home(QLatin1String(kept)))) << kept;
    const qint64 gone = before - bytesOnDisk();
    EXPECT_EQ(gone, workSite) << "the folder and its two files, by their blocks";
    EXPECT_EQ(screen()->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(gone));
    // Every set of the site is down to one copy: none is offered any more.
    for (const char *title : {"site", "index.html", "logo.svg"})
        EXPECT_FALSE(shownTitles().contains(QLatin1String(title))) << title;
    EXPECT_TRUE(shownTitles().contains(QStringLiteral("song.mp3")));
}

TEST_F(DuplicateRoad, ACopyWhoseFileKeepsAnotherNameFreesNothing)
{
    // The photo's copy on the desktop is also reachable under a name outside
    // the scanned folder: deleting the desktop's name frees no byte.
    QTemporaryDir elsewhere(home(QStringLiteral("../elsewhere-XXXXXX")));
    ASSERT_TRUE(elsewhere.isValid());
    const QString copy = home(QStringLiteral("Desktop/beach copy.jpg"));
    ASSERT_EQ(
        ::link(QFile::encodeName(copy).constData(), QFile::encodeName(elsewhere.filePath("beach.jpg")).constData()), 0);
    ASSERT_TRUE(scanAndView());
    const QStringList beach = shownTitles().filter(QStringLiteral("beach"));
    ASSERT_EQ(beach.size(), 1);
    clickCopy(beach.first(), copy);
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());

    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("beach.jpg")));
    EXPECT_EQ(dialogTexts.size(), 1); // the confirmation alone
    EXPECT_EQ(screen()->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(0));
}

TEST_F(DuplicateRoad, CopiesTheDeedFoundChangedAreToldAsTheOutcomeTellsThem)
{
    ASSERT_TRUE(scanAndView());
    DuplicateDetailViewController *s = screen();
    const std::optional<FeatureInfo> f = feature();
    ASSERT_TRUE(f);
    dialogTexts.clear();
    // The clean's report when two copies changed between the screen's look
    // and the deed itself (the checked road left them), in its one outcome.
    const auto receiver = std::make_shared<MainQueueCleanReceiver<SystemJunkDetailViewController>>(s);
    CleanOutcome outcome;
    outcome.left = f->categoryInfo;
    for (const char *copy : {"Backup/song.mp3", "Documents/old/report.pdf"})
        outcome.copiesLeft.append({home(QLatin1String(copy)), CleanOutcome::LeftCopy::Reason::Changed});
    receiver->allFinish(outcome);

    ASSERT_TRUE(testsupport::spinUntil([this] { return !dialogTexts.isEmpty(); }));
    settle();
    ASSERT_EQ(dialogTexts.size(), 1);
    EXPECT_TRUE(dialogTexts.first().contains(QLatin1String("2 copies changed since the scan")))
        << dialogTexts.first().toStdString();
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(0));
}

// A clean that leaves the last set's ticked copy (its kept copy changed
// since the scan) empties the list all the same: the set is no set any more.
// The empty list then says that not everything was cleaned; only a clean
// that left nothing says that everything listed was.
struct EmptiedCase {
    const char *name;
    bool keptChanges;
    const char *line;
};

class DuplicateListEmptied : public DuplicateRoad, public ::testing::WithParamInterface<EmptiedCase>
{};

TEST_P(DuplicateListEmptied, TheEmptyListSaysWhetherEverythingWasCleaned)
{
    // One set: the song in Music and in Backup.
    for (const char *other : {"Downloads/song (1).mp3", "Pictures/beach.jpg", "Desktop/beach copy.jpg",
                              "Documents/report.pdf", "Documents/old/report.pdf"})
        ASSERT_TRUE(QFile::remove(home(QLatin1String(other)))) << other;
    ASSERT_TRUE(scanAndView());
    ASSERT_EQ(shownTitles(), QStringList{QStringLiteral("song.mp3")});
    const QString ticked = home(QStringLiteral("Backup/song.mp3"));
    clickCopy(QStringLiteral("song.mp3"), ticked);
    if (GetParam().keptChanges) {
        QByteArray edited = pattern(40'000, 'a');
        edited[7] = 'X';
        testsupport::writeFile(home(QStringLiteral("Music/song.mp3")), edited);
    }
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());

    EXPECT_EQ(QFile::exists(ticked), GetParam().keptChanges);
    EXPECT_EQ(dialogTexts.size(), GetParam().keptChanges ? 2 : 1);
    EXPECT_TRUE(shownTitles().isEmpty());
    DuplicateDetailViewController *s = screen();
    ASSERT_TRUE(s->emptyTextField);
    EXPECT_TRUE(s->emptyTextField->isVisible());
    EXPECT_EQ(s->emptyTextField->text().toStdString(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cleans, DuplicateListEmptied,
    ::testing::Values(EmptiedCase{"KeptCopyChanged", true,
                                  "Nothing is listed here any more, but not everything was cleaned: "
                                  "the clean's end told what stayed and why."},
                      EmptiedCase{"EverythingCleaned", false, "Nothing is left here: everything listed was cleaned."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
