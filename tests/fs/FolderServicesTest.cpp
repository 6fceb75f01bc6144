/*
 * Walks trees of known sizes with FolderServices and compares records, totals and progress with
 * sums worked out by hand. Most tests build a tree in the fixture's temporary folder, call the
 * `walk` helper with options and perhaps a filter, and look up the result by root URL. A filter
 * decides whether an item is recorded, and can tell the enumerator separately not to enter a
 * folder. The scan status and the home directory provider outlive a test, so the fixtures put them
 * back. Further tests cover single size queries, package names, and roots or folders behind links
 * and mounts.
 */
#include "WalkerFixture.h"

#include "core/FolderInfo.h"
#include "fs/FileManager.h"
#include "support/Mounted.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <thread>

#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::makeDir;
using testsupport::writeFile;
using testsupport::writeSized;

namespace {

// Keeps the walk on the first level. Folders listed there are still measured with everything below
// them, hidden files and package contents included.
constexpr unsigned kOneLevel = FolderServices::SkipsHiddenFiles | FolderServices::SkipsPackageDescendants
    | FolderServices::SkipsSubdirectoryDescendants;

class WalkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Some tests suspend scan number 900, which `walk` uses unless told otherwise. The state
        // is shared by the process, so a suspend left over would empty the walks of later tests.
        Service::ScanStatus::resetForTesting();
    }
    void TearDown() override { Service::ScanStatus::resetForTesting(); }
    QString p(const QString &relative) const { return tmp.path() + '/' + relative; }

    QTemporaryDir tmp;
};

} // namespace

TEST_F(WalkerTest, AnEmptyRootListMakesNoCallAtAll)
{
    // With no roots even the final callback is left out, so a caller must not wait for it after
    // passing an empty list.
    const WalkResult r = walk({}, kOneLevel);
    EXPECT_EQ(r.doneCalls, 0);
    EXPECT_TRUE(r.percents.empty());
    EXPECT_TRUE(r.progress.empty());
}

TEST_F(WalkerTest, AMissingRootGivesZeroTotalsBesideTheOthers)
{
    writeSized(p("a/f"), 3);
    const QUrl a = dirURL(p("a")), missing = dirURL(p("nothing"));
    // The missing root still gets an entry with zero totals and an empty list, so a lookup by its
    // URL works. Both roots together lead to a single percentage of 1, with no progress after it.
    const WalkResult r = walk({a, missing}, kOneLevel);
    EXPECT_EQ(r.doneCalls, 1);
    ASSERT_EQ(r.totals.size(), 2);
    ASSERT_EQ(r.records.size(), 2);
    const FolderRef m = r.folder(missing);
    EXPECT_EQ(m->url, missing);
    EXPECT_EQ(m->fileSize + m->fileNumber + m->folderSize + m->folderNumber, 0);
    EXPECT_TRUE(r.list(missing).isEmpty());
    EXPECT_EQ(r.percents, std::vector<float>{1.0f});
    EXPECT_FALSE(r.progressAfterPercent);
}

TEST_F(WalkerTest, ARootThatIsAFileIsOneFileItemWithoutEnumerator)
{
    writeSized(p("ten"), 10);
    writeSized(p("empty"), 0);
    bool sawEnumerator = false;
    const QUrl ten = QUrl::fromLocalFile(p("ten")), empty = QUrl::fromLocalFile(p("empty"));
    // For a root that is a file the filter gets a null enumerator. A filter that may meet such
    // roots has to test the pointer first; those further down that use it directly are given
    // folders only.
    const WalkResult r = walk({ten, empty}, kOneLevel, [&](const URLResourceValues &, DirectoryEnumerator *en) {
        sawEnumerator |= en != nullptr;
        return true;
    });
    EXPECT_FALSE(sawEnumerator);
    ASSERT_EQ(r.list(ten).size(), 1);
    const DetailInfoRef d = r.list(ten)[0];
    EXPECT_EQ(d->findex, 0);
    EXPECT_EQ(d->size, 10);
    EXPECT_EQ(d->kind, DetailKind::File);
    EXPECT_EQ(d->url, ten);
    EXPECT_EQ(r.folder(ten)->fileSize, 10);
    EXPECT_EQ(r.folder(ten)->fileNumber, 1);
    EXPECT_EQ(r.folder(ten)->folderNumber, 0);
    // An empty file is counted and reported as progress with 0 bytes, but gets no record.
    EXPECT_TRUE(r.list(empty).isEmpty());
    EXPECT_EQ(r.folder(empty)->fileNumber, 1);
    EXPECT_EQ(r.folder(empty)->fileSize, 0);
    ASSERT_EQ(r.progress.size(), 2u);
    EXPECT_EQ(r.progress[0], std::make_pair(p("ten"), qint64(10)));
    EXPECT_EQ(r.progress[1], std::make_pair(p("empty"), qint64(0)));
}

TEST_F(WalkerTest, AOneLevelWalkCountsEmptyFoldersButMakesNoRecordForThem)
{
    makeDir(p("root/empty"));
    writeSized(p("root/five"), 5);
    const QUrl root = dirURL(p("root"));
    const WalkResult r = walk({root}, kOneLevel);
    const FolderRef f = r.folder(root);
    EXPECT_EQ(f->folderNumber, 1);
    EXPECT_EQ(f->folderSize, 0);
    EXPECT_EQ(f->fileNumber, 1);
    EXPECT_EQ(f->fileSize, 5);
    ASSERT_EQ(r.list(root).size(), 1);
    EXPECT_EQ(r.list(root)[0]->title, QStringLiteral("five"));
    // Two progress calls for one record: the empty folder is reported as well, just as it is
    // counted in folderNumber.
    EXPECT_EQ(r.progress.size(), 2u);
}

TEST_F(WalkerTest, FoldersAndPackagesCarryEverythingBelowThemOnce)
{
    writeSized(p("root/Tool.app/Contents/MacOS/tool"), 50);
    writeSized(p("root/Tool.app/.hidden"), 7);
    writeSized(p("root/dir/a"), 100);
    writeSized(p("root/dir/.git/objects/x"), 11);
    writeSized(p("root/dir/sub/b"), 1000);
    // A second name for the 1000 bytes of "sub/b" within the same folder, which must not make the
    // folder 1000 bytes larger.
    ASSERT_EQ(link(QFile::encodeName(p("root/dir/sub/b")), QFile::encodeName(p("root/dir/b-again"))), 0);
    // Followed, this link would lead out over the whole file system, and the next one would lead
    // back up into the same tree without end.
    ASSERT_EQ(symlink("/", QFile::encodeName(p("root/dir/to-root")).constData()), 0);
    ASSERT_EQ(symlink("..", QFile::encodeName(p("root/dir/sub/loop")).constData()), 0);
    writeSized(p("root/.hidden-top"), 3);
    const QUrl root = dirURL(p("root"));
    const WalkResult r = walk({root}, kOneLevel);
    QHash<QString, DetailInfoRef> byTitle;
    for (const auto &d : r.list(root))
        byTitle.insert(d->title, d);
    ASSERT_TRUE(byTitle.contains("Tool.app"));
    ASSERT_TRUE(byTitle.contains("dir"));
    EXPECT_FALSE(byTitle.contains(".hidden-top"));
    EXPECT_EQ(byTitle["Tool.app"]->kind, DetailKind::Package);
    // 50 bytes in the tool and 7 in a hidden file. Skipping hidden files applies to what is
    // listed, as with ".hidden-top", and not to what is measured.
    EXPECT_EQ(byTitle["Tool.app"]->size, 57);
    EXPECT_EQ(byTitle["dir"]->kind, DetailKind::Folder);
    // links count their own length and are never followed; the hard link once
    const qint64 links = 1 + 2; // "/" and ".."
    // This makes 1114 for "dir", and with the 57 of the package 1171 for the root. The file
    // ".hidden-top" is in neither sum.
    EXPECT_EQ(byTitle["dir"]->size, 100 + 11 + 1000 + links);
    EXPECT_EQ(r.folder(root)->folderSize, 57 + 1111 + links);
    EXPECT_EQ(r.folder(root)->folderNumber, 2);
    EXPECT_TRUE(byTitle["dir"]->url.toString().endsWith('/'));
    EXPECT_EQ(Service::handleURLToString(byTitle["dir"]->url), p("root/dir/"));
}

TEST_F(WalkerTest, AHardLinkIsCountedOnceInEachFolderThatHoldsIt)
{
    writeSized(p("root/a/x"), 400);
    writeSized(p("root/b/y"), 1);
    // The 400 bytes now have a name in "b" too, and with the next line a second one in "a".
    ASSERT_EQ(link(QFile::encodeName(p("root/a/x")), QFile::encodeName(p("root/b/x-link"))), 0);
    ASSERT_EQ(link(QFile::encodeName(p("root/a/x")), QFile::encodeName(p("root/a/x-link"))), 0);
    const QUrl root = dirURL(p("root"));
    const WalkResult r = walk({root}, kOneLevel);
    // A measured size is not negative, so -1 left in place shows that a folder had no record.
    qint64 a = -1, b = -1;
    for (const auto &d : r.list(root))
        (d->title == "a" ? a : b) = d->size;
    // "a" counts its two names once and has 400; "b" counts the same bytes again for itself and
    // has 400 + 1. Measured as one folder, the root meets the inode three times but counts it
    // once, which gives 401 and not 801.
    EXPECT_EQ(a, 400);
    EXPECT_EQ(b, 401);
    EXPECT_EQ(FolderServices::calculateSize(root, DetailKind::Folder), 401);
}

TEST_F(WalkerTest, AFilterThatRejectsEverythingStillCompletes)
{
    writeSized(p("root/a"), 4);
    const QUrl root = dirURL(p("root"));
    // The totals are looked up by URL, so the repeated root falls together with the first. The
    // walk still ends with one final call and one percentage.
    const WalkResult r =
        walk({root, root}, kOneLevel, [](const URLResourceValues &, DirectoryEnumerator *) { return false; });
    EXPECT_EQ(r.doneCalls, 1);
    EXPECT_EQ(r.totals.size(), 1) << "a root given twice keeps one entry";
    EXPECT_TRUE(r.list(root).isEmpty());
    EXPECT_EQ(r.folder(root)->fileNumber, 0);
    EXPECT_TRUE(r.progress.empty());
    EXPECT_EQ(r.percents.size(), 1u);
}

TEST_F(WalkerTest, ASuspendedScanYieldsNothingFromFoldersButStillReportsAFileRoot)
{
    writeSized(p("root/a"), 4);
    writeSized(p("file"), 6);
    // The stop is set before the walk begins, so the folder is not read at all, while a file root
    // is reported regardless.
    Service::ScanStatus::setValue(900, Service::ScanState::suspend);
    const QUrl root = dirURL(p("root")), file = QUrl::fromLocalFile(p("file"));
    const WalkResult r = walk({root, file}, kOneLevel);
    EXPECT_EQ(r.doneCalls, 1);
    EXPECT_TRUE(r.list(root).isEmpty());
    EXPECT_EQ(r.folder(root)->fileNumber, 0);
    EXPECT_EQ(r.list(file).size(), 1);
    EXPECT_EQ(r.folder(file)->fileSize, 6);
    // Scan 900 is still suspended from above and 901 now is too, but the walk below runs as 902
    // and lists its file.
    Service::ScanStatus::setValue(901, Service::ScanState::suspend);
    EXPECT_EQ(walk({root}, kOneLevel, acceptAll, kindAndSizeKeys(), 902).list(root).size(), 1)
        << "another feature's stop does not stop this walk";
}

TEST_F(WalkerTest, AStopInTheMiddleKeepsWhatCameBeforeAndEntersNothingAfter)
{
    for (int i = 0; i < 30; ++i)
        writeSized(p(QString("root/d%1/f").arg(i)), 10);
    const QUrl root = dirURL(p("root"));
    int seen = 0;
    // Subfolders are entered here, so the filter is offered folders and files in turn and the
    // tenth call falls in the middle of the walk.
    const WalkResult r =
        walk({root}, FolderServices::SkipsHiddenFiles, [&](const URLResourceValues &, DirectoryEnumerator *) {
            // Set from within the filter, the stop takes effect before the next item. The tenth is
            // still accepted and recorded, as it was already being handled.
            if (++seen == 10)
                Service::ScanStatus::setValue(900, Service::ScanState::suspend);
            return true;
        });
    EXPECT_EQ(r.doneCalls, 1);
    EXPECT_EQ(seen, 10) << "no item is offered after the stop";
    // d0, d0/f ... d4/f: the tenth item had passed the check before the stop
    EXPECT_EQ(r.list(root).size(), 10);
    // The numbering runs from 0 to 9 without a gap, in the order of the list, even though the walk
    // was cut short.
    for (int i = 0; i < r.list(root).size(); ++i)
        EXPECT_EQ(r.list(root)[i]->findex, i);
}

TEST_F(WalkerTest, ADeepWalkMeetsItemsInPreOrderWithLevelsAndSkips)
{
    writeSized(p("root/a/b/c/deep"), 1);
    writeSized(p("root/a/file"), 2);
    writeSized(p("root/skip/inside"), 3);
    writeSized(p("root/.hidden/x"), 4);
    writeSized(p("root/Pkg.bundle/inner"), 5);
    QHash<QString, int> levels;
    const QUrl root = dirURL(p("root"));
    // The filter dereferences path() and reads isDirectory(), so both keys have to be asked for
    // along with the size.
    const URLResourceKeys keys{URLResourceKey::Path, URLResourceKey::IsDirectory, URLResourceKey::FileSize};
    const WalkResult r = walk(
        {root}, FolderServices::SkipsHiddenFiles | FolderServices::SkipsPackageDescendants,
        [&](const URLResourceValues &v, DirectoryEnumerator *en) {
            // Levels start at 1 for the direct children of the root: "a" is 1, "a/b" 2, "a/b/c" 3
            // and "deep" 4.
            levels.insert(v.path()->mid(p("root").size() + 1), en->level());
            // Applies to the item being offered, so "skip" itself is seen but "inside" is not.
            if (v.path()->endsWith("/skip"))
                en->skipDescendants();
            // Turns down folders, and also an item whose kind is unknown. Returning false does not
            // keep the walk out of a folder: "a", "b" and "c" are rejected and "deep" is still
            // reached.
            return !v.isDirectory().value_or(true);
        },
        keys);
    EXPECT_EQ(levels.value("a"), 1);
    EXPECT_EQ(levels.value("a/b/c/deep"), 4);
    EXPECT_EQ(levels.value("Pkg.bundle"), 1);
    EXPECT_FALSE(levels.contains("Pkg.bundle/inner"));
    EXPECT_FALSE(levels.contains("skip/inside"));
    EXPECT_FALSE(levels.contains(".hidden"));
    EXPECT_FALSE(levels.contains(".hidden/x"));
    ASSERT_EQ(r.list(root).size(), 2) << "files only: deep and file";
    // 1 byte from "deep" and 2 from "file". The 3 bytes in "skip" and the 5 in the bundle were not
    // reached.
    EXPECT_EQ(r.folder(root)->fileSize, 3);
}

TEST_F(WalkerTest, KeptFoldersOfADeepWalkAreMeasuredWholeAndComeBeforeTheirContents)
{
    writeSized(p("root/a/x"), 10);
    writeSized(p("root/a/.h"), 5);
    writeSized(p("root/a/b/y"), 20);
    writeSized(p("root/a/b/App.app/z"), 40);
    writeSized(p("root/c"), 1);
    const QUrl root = dirURL(p("root"));
    // Packages are not skipped here, so App.app is entered like a folder and its file gets a
    // record too.
    const WalkResult r = walk({root}, FolderServices::SkipsHiddenFiles);
    QHash<QString, DetailInfoRef> byPath;
    for (const auto &d : r.list(root))
        byPath.insert(Service::handleURLToString(d->url).mid(p("root").size() + 1), d);
    ASSERT_TRUE(byPath.contains("a/"));
    // 10 + 5 + 20 + 40 = 75, with the hidden file. For "a/b/" it is 20 + 40 = 60.
    EXPECT_EQ(byPath["a/"]->size, 75) << "hidden files and package contents count in a folder's size";
    EXPECT_EQ(byPath["a/b/"]->size, 60);
    EXPECT_EQ(byPath["a/b/App.app/"]->kind, DetailKind::Package);
    EXPECT_EQ(byPath["a/b/App.app/"]->size, 40);
    EXPECT_TRUE(byPath.contains("a/b/App.app/z"));
    EXPECT_FALSE(byPath.contains("a/.h"));
    // A folder's size is known only once everything below it is read, yet its index must be lower
    // than those of its contents, since lists are ordered by it.
    EXPECT_LT(byPath["a/"]->findex, byPath["a/b/"]->findex);
    EXPECT_LT(byPath["a/b/"]->findex, byPath["a/b/y"]->findex);
    EXPECT_LT(byPath["a/b/"]->findex, byPath["a/b/App.app/z"]->findex);
    // deep walks count the same bytes as folder and as file, as the platform's walk does
    EXPECT_EQ(r.folder(root)->folderSize, 75 + 60 + 40);
    // The 5 bytes of ".h" are missing here because the file is not listed; they appear only in the
    // size of "a". The 40 bytes in the package are counted three times in folderSize above, once
    // for each folder around them.
    EXPECT_EQ(r.folder(root)->fileSize, 10 + 20 + 40 + 1);
    QList<qint64> findexes;
    for (const auto &d : r.list(root))
        findexes.append(d->findex);
    // Sorted first, because only the set of indexes matters here: 0 up to the count less one,
    // without gaps or duplicates.
    std::sort(findexes.begin(), findexes.end());
    for (int i = 0; i < findexes.size(); ++i)
        EXPECT_EQ(findexes[i], i);
}

namespace {

// Folders measured when the filter asks, or a few ahead of the walk.
class WalkerSizes : public WalkerTest, public ::testing::WithParamInterface<FolderServices::EnumerationOptions>
{};

} // namespace

TEST_P(WalkerSizes, AFilterAskingAFolderSizeGetsWhatItsRecordSays)
{
    writeSized(p("root/a/x"), 10);
    writeSized(p("root/a/.h"), 5);
    writeSized(p("root/a/b/y"), 20);
    writeSized(p("root/a/b/App.app/z"), 40);
    writeSized(p("root/small/w"), 3);
    writeSized(p("root/c"), 1);
    // More folders than are measured ahead at once, one turned away by its
    // name before its size is asked.
    writeSized(p("root/byname/inside"), 50);
    for (int i = 0; i < 6; ++i)
        writeSized(p(QStringLiteral("root/d%1/f").arg(i)), 11 + i);
    const QUrl root = dirURL(p("root"));
    QHash<QString, qint64> asked;
    const FolderServices::Filter bySize = [&](const URLResourceValues &v, DirectoryEnumerator *en) {
        // Decided by name before folderSize() is called, so this folder is turned away without its
        // size being asked for, even if it was already being measured ahead.
        if (v.itemPath().endsWith(QLatin1String("/byname"))) {
            en->skipDescendants();
            return false;
        }
        // Asked for files as well, where the answer is 0.
        const qint64 size = en->folderSize();
        asked.insert(v.itemPath().mid(p("root").size() + 1), size);
        // Only "small" with 3 bytes falls below 10; the smallest of the numbered folders has 11.
        // Both calls are needed: false drops the record, and skipDescendants keeps the walk from
        // entering.
        if (v.isDirectory().value_or(false) && size < 10) {
            en->skipDescendants();
            return false;
        }
        return true;
    };
    const WalkResult r =
        walk({root}, FolderServices::SkipsHiddenFiles | FolderServices::SkipsPackageDescendants | GetParam(), bySize);
    QHash<QString, qint64> recorded;
    for (const auto &d : r.list(root))
        recorded.insert(Service::handleURLToString(d->url).mid(p("root").size() + 1), d->size);
    QHash<QString, qint64> folders{{"a", 75}, {"a/b", 60}, {"a/b/App.app", 40}, {"small", 3}};
    for (int i = 0; i < 6; ++i)
        folders.insert(QStringLiteral("d%1").arg(i), 11 + i);
    // The default of -1 tells a folder whose size was not asked from one measured as 0.
    for (auto it = folders.constBegin(); it != folders.constEnd(); ++it)
        EXPECT_EQ(asked.value(it.key(), -1), it.value()) << qPrintable(it.key());
    // "small" was asked about but turned down, so it has a size in `asked` and no record. Folder
    // records end in a slash, unlike the keys of `asked`.
    for (auto it = folders.constBegin(); it != folders.constEnd(); ++it)
        if (it.key() != QLatin1String("small"))
            EXPECT_EQ(recorded.value(it.key() + '/', -1), it.value()) << qPrintable(it.key());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(recorded.value(QStringLiteral("d%1/f").arg(i), -1), 11 + i);
    EXPECT_EQ(asked.value("a/x", -1), 0) << "a file has no folder size";
    EXPECT_EQ(asked.value("c", -1), 0);
    EXPECT_FALSE(recorded.contains("small/"));
    EXPECT_FALSE(asked.contains("small/w")) << "a folder the filter turned down is not entered";
    EXPECT_FALSE(asked.contains("a/b/App.app/z")) << "package contents are not walked";
    EXPECT_FALSE(recorded.contains("byname/"));
    EXPECT_FALSE(asked.contains("byname/inside"));
    // Equal counts show that no path was recorded twice, which the map alone would hide.
    EXPECT_EQ(r.list(root).size(), recorded.size());
}

TEST_P(WalkerSizes, EveryRecordSeesItsItemAtItsRealPath)
{
    // Below folders reached every way the walk goes down (entered from a
    // listing, measured whole), one of them named by bytes that are not UTF-8.
    writeSized(p("root/top.txt"), 4);
    writeSized(p("root/a/b/deep.bin"), 8);
    writeSized(p("root/a/b/c/deeper.bin"), 16);
    // The single byte 0xe9 does not form valid UTF-8. The folder is made from raw bytes, and the
    // name has to come through QString and the record's URL unchanged for realpath below to find
    // it.
    const QByteArray odd = Service::encodeFileName(p("root/a")) + "/caf\xe9";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    writeSized(Service::decodeFileName(odd + "/inside.bin"), 32);
    const QUrl root = dirURL(p("root"));
    const WalkResult r = walk({root}, FolderServices::SkipsHiddenFiles | GetParam());
    ASSERT_EQ(r.list(root).size(), 8); // top.txt, a/, a/b/, deep.bin, c/, deeper.bin, caf\xe9/, inside.bin
    for (const DetailInfoRef &d : r.list(root)) {
        QString path = Service::localFilePath(d->url);
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        SCOPED_TRACE(path.toStdString());
        char real[PATH_MAX];
        // The temporary folder may itself lie behind a link, so the path in the record is compared
        // with the resolved one and not with the path the test used.
        ASSERT_NE(::realpath(Service::encodeFileName(path).constData(), real), nullptr);
        struct stat st {};
        ASSERT_EQ(::lstat(real, &st), 0);
        ASSERT_TRUE(d->seen.has_value());
        EXPECT_EQ(d->seen->path, QByteArray(real));
        // Inode and file type tie the record to the very item on disk, so a right path paired with
        // the details of another item would fail here.
        EXPECT_EQ(d->seen->ino, quint64(st.st_ino));
        EXPECT_EQ(d->seen->type, st.st_mode & S_IFMT);
    }
}

// Runs the tests above once with no extra option and once with measuring ahead. The expectations
// are the same, so the option may change when a size is worked out but not the result.
INSTANTIATE_TEST_SUITE_P(FolderSizes, WalkerSizes,
                         ::testing::Values(FolderServices::EnumerationOptions(0),
                                           FolderServices::EnumerationOptions(FolderServices::MeasuresFoldersAhead)),
                         [](const auto &info) { return info.param ? "Ahead" : "WhenAsked"; });

TEST_F(WalkerTest, RecordsTakeTheirFieldsFromTheKeysAskedFor)
{
    writeSized(p("root/note.txt"), 12);
    writeSized(p("root/.dot"), 12);
    const QUrl root = dirURL(p("root"));
    // The files were made just before this line, so their birth time can lie slightly before the
    // clock read here. The second taken off covers that gap for the comparison with `before`
    // further down.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Only the size is asked for, so the other fields keep their defaults: no title, and not
    // hidden even for ".dot". The last argument is the state that the records carry.
    const WalkResult bare = walk({root}, 0, acceptAll, URLResourceKeys{URLResourceKey::FileSize}, 900, 1);
    ASSERT_EQ(bare.list(root).size(), 2);
    for (const auto &d : bare.list(root)) {
        EXPECT_EQ(d->title, QString());
        EXPECT_EQ(d->kind, DetailKind::File);
        EXPECT_GE(d->date, before) << "without the creation-date key a record is dated when it is made";
        EXPECT_EQ(d->state, 1);
        EXPECT_FALSE(d->isHidden);
        EXPECT_TRUE(d->canModify);
        EXPECT_EQ(d->color, 0xFFFFFFFFu);
    }
    const URLResourceKeys all{URLResourceKey::FileSize,      URLResourceKey::LocalizedName,
                              URLResourceKey::IsHidden,      URLResourceKey::CreationDate,
                              URLResourceKey::EffectiveIcon, URLResourceKey::LocalizedTypeDescription};
    // Sets the modification time only. Where the file system keeps a birth time, the record shows
    // the recent one, and otherwise this date, so both are accepted below.
    testsupport::setModified(p("root/note.txt"), QDateTime(QDate(2020, 5, 1), QTime(12, 0), Qt::UTC));
    const WalkResult full = walk({root}, 0, acceptAll, all);
    for (const auto &d : full.list(root)) {
        if (d->title == "note.txt") {
            EXPECT_FALSE(d->isHidden);
            EXPECT_FALSE(d->icon.isEmpty());
            EXPECT_FALSE(d->description.isEmpty());
            const QDateTime modified(QDate(2020, 5, 1), QTime(12, 0), Qt::UTC);
            EXPECT_TRUE(d->date == modified || d->date >= before)
                << "the birth time, or the modification date where there is none";
        } else {
            EXPECT_EQ(d->title, QStringLiteral(".dot"));
            EXPECT_TRUE(d->isHidden);
        }
    }
}

TEST_F(WalkerTest, ProgressPathsAreThePathRuleOfTheRecordURLs)
{
    // Names that mean something else when read as a URL: an escape that must not turn into a
    // space, a fragment and a query mark, and a percent sign without valid digits after it.
    for (const char *name : {"a b", "100%20off", "#hash?q", "caf\xc3\xa9", "x%zz"})
        writeSized(p(QString("root/") + QString::fromUtf8(name)), 3);
    makeDir(p("root/dir with space"));
    writeSized(p("root/dir with space/f"), 1);
    const QUrl root = dirURL(p("root"));
    const WalkResult r = walk({root}, kOneLevel);
    // Five files and one folder. The folder holds a file because an empty one would get no record
    // and the two sets below would differ.
    ASSERT_EQ(r.list(root).size(), 6);
    QSet<QString> fromRecords, fromProgress;
    for (const auto &d : r.list(root))
        fromRecords.insert(Service::handleURLToString(d->url));
    for (const auto &[path, size] : r.progress)
        fromProgress.insert(path);
    // Progress gives paths and the records give URLs; a caller can match one to the other only if
    // both turn into the same string, with the trailing slash of folders.
    EXPECT_EQ(fromRecords, fromProgress);
    EXPECT_TRUE(fromRecords.contains(p("root/100%20off")));
    EXPECT_TRUE(fromRecords.contains(p("root/dir with space/")));
}

TEST_F(WalkerTest, ConcurrentWalksOfOneTreeAgree)
{
    // The sizes in folder d add up to 1500 * d + 120, for example 120 in "d0" and 1620 in "d1". No
    // two folders are equal, so sizes mixed up between folders would show.
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 15; ++f)
            writeSized(p(QString("root/d%1/s%2/f%3").arg(d).arg(f % 3).arg(f)), d * 100 + f + 1);
    const QUrl root = dirURL(p("root"));
    // Returns the map right after the call, so this relies on the final callback having run by the
    // time urlsInfoList returns.
    auto sizes = [&] {
        QMap<QString, qint64> m;
        FolderServices::urlsInfoList({root}, 0, kindAndSizeKeys(), kOneLevel, 77, {}, {}, acceptAll,
                                     [&](const auto &records, const auto &) {
                                         for (const auto &d : records.value(root))
                                             m.insert(d->title, d->size);
                                     });
        return m;
    };
    const QMap<QString, qint64> expected = sizes();
    ASSERT_EQ(expected.size(), 20);
    // Given its full length before the threads start, as they write through references to its
    // elements and growing the vector would move them. Each thread has an element to itself.
    std::vector<QMap<QString, qint64>> got(6);
    std::vector<std::thread> threads;
    for (auto &g : got)
        threads.emplace_back([&] { g = sizes(); });
    // The results may be read only after the join, and the temporary folder must stay until no
    // thread walks it.
    for (auto &t : threads)
        t.join();
    for (const auto &g : got)
        EXPECT_EQ(g, expected);
}

// `make` builds its tree when the test runs, because the temporary folder does not exist yet when
// the cases are listed.
struct SizeCase {
    const char *name;
    std::function<QUrl(const QString &base)> make;
    DetailKind kind;
    qint64 expected;
};

class CalculateSizeTest : public ::testing::TestWithParam<SizeCase>
{
protected:
    QTemporaryDir tmp;
};

TEST_P(CalculateSizeTest, SizesByKind)
{
    EXPECT_EQ(FolderServices::calculateSize(GetParam().make(tmp.path()), GetParam().kind), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculateSizeTest,
    ::testing::Values(SizeCase{"MissingFile", [](const QString &b) { return QUrl::fromLocalFile(b + "/none"); },
                               DetailKind::File, 0},
                      SizeCase{"HiddenFileAndPackage",
                               [](const QString &b) {
                                   // Both files count, 100 + 50 = 150, although one is hidden and
                                   // the other lies inside a package.
                                   writeSized(b + "/f/.hidden", 100);
                                   writeSized(b + "/f/Thing.app/Contents/bin", 50);
                                   return dirURL(b + "/f");
                               },
                               DetailKind::Folder, 150},
                      SizeCase{"EmptyFolder",
                               [](const QString &b) {
                                   makeDir(b + "/e");
                                   return dirURL(b + "/e");
                               },
                               DetailKind::Folder, 0},
                      SizeCase{"OnlyEmptySubfolders",
                               [](const QString &b) {
                                   // Directories add nothing of their own, whatever size the file
                                   // system gives for them, so a tree of folders alone stays at 0.
                                   makeDir(b + "/e/x/y");
                                   makeDir(b + "/e/z");
                                   return dirURL(b + "/e");
                               },
                               DetailKind::Folder, 0},
                      SizeCase{"SearchKey", [](const QString &b) { return QUrl::fromLocalFile(b + "/whatever"); },
                               DetailKind::SearchKey, 0},
                      SizeCase{"FileAsFolder",
                               [](const QString &b) {
                                   // The kind passed in decides how the path is measured: this
                                   // ten-byte file gives 0 as a folder, and 10 in the next case
                                   // where it is asked for as a file.
                                   writeSized(b + "/t", 10);
                                   return QUrl::fromLocalFile(b + "/t");
                               },
                               DetailKind::Folder, 0},
                      SizeCase{"FileAsFile",
                               [](const QString &b) {
                                   writeSized(b + "/t", 10);
                                   return QUrl::fromLocalFile(b + "/t");
                               },
                               DetailKind::File, 10},
                      SizeCase{"PackageKind",
                               [](const QString &b) {
                                   writeSized(b + "/P.app/x", 9);
                                   return dirURL(b + "/P.app");
                               },
                               DetailKind::Package, 9}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FileManagerTest, PackagesAreDirectoriesWithABundleExtension)
{
    // The extension is compared without regard to case and needs a name before its dot, so neither
    // "app" nor ".app" counts. Only the name is looked at; nothing here exists on disk.
    EXPECT_TRUE(FileManager::isPackageName(QStringLiteral("Safari.app")));
    EXPECT_TRUE(FileManager::isPackageName(QStringLiteral("Photos Library.photoslibrary")));
    EXPECT_TRUE(FileManager::isPackageName(QStringLiteral("x.APP")));
    EXPECT_FALSE(FileManager::isPackageName(QStringLiteral("app")));
    EXPECT_FALSE(FileManager::isPackageName(QStringLiteral(".app")));
    EXPECT_FALSE(FileManager::isPackageName(QStringLiteral("notes.txt")));
}

TEST(FileManagerTest, NothingIsDeletableThatDoesNotExist)
{
    QTemporaryDir tmp;
    writeSized(tmp.path() + "/f", 1);
    EXPECT_TRUE(FileManager::isDeletableFileAtPath(tmp.path() + "/f"));
    EXPECT_FALSE(FileManager::isDeletableFileAtPath(tmp.path() + "/missing"));
    // An empty path is refused, and so is the root folder although it exists.
    EXPECT_FALSE(FileManager::isDeletableFileAtPath(QString()));
    EXPECT_FALSE(FileManager::isDeletableFileAtPath(QStringLiteral("/")));
}

// --- where a walk starts, and where it stops ---

namespace {

// Creates the folders above the link first. A failed ASSERT leaves only this function, so the
// caller has to check for a fatal failure itself.
void linkTo(const QString &target, const QString &at)
{
    makeDir(QFileInfo(at).absolutePath());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

struct RootLinkCase {
    const char *name;
    const char *home; // the home folder, below the temporary folder
    // Lays out the tree under `base` (the temporary folder); gives the root.
    std::function<QUrl(const QString &base)> make;
    bool listed;
};

// GoogleTest finds this by the type's namespace and prints the name of the case in place of the
// raw bytes of the struct.
void PrintTo(const RootLinkCase &c, std::ostream *os)
{
    *os << c.name;
}

const RootLinkCase kRootLinkCases[] = {
    {"ARootThatIsALink", "home",
     [](const QString &b) {
         // The link leads to a folder with a 40-byte file, so an empty result means that the link
         // was refused and not that there was nothing to find.
         writeSized(b + "/home/Documents/thesis.odt", 40);
         linkTo(b + "/home/Documents", b + "/home/.cache");
         return dirURL(b + "/home/.cache");
     },
     false},
    {"AFolderBetweenTheHomeAndTheRootIsALink", "home",
     [](const QString &b) {
         // The root itself is a real folder here and the link sits one level above it, so a check
         // of the last path component alone would let the walk into Documents.
         writeSized(b + "/home/Documents/files/thesis.odt", 40);
         linkTo(b + "/home/Documents", b + "/home/.local/share/Trash");
         return dirURL(b + "/home/.local/share/Trash/files");
     },
     false},
    {"AFileRootThatIsALink", "home",
     [](const QString &b) {
         writeSized(b + "/home/Documents/thesis.odt", 40);
         linkTo(b + "/home/Documents/thesis.odt", b + "/home/.xsession-errors");
         return QUrl::fromLocalFile(b + "/home/.xsession-errors");
     },
     false},
    {"ALinkAboveARootOutsideTheHome", "home",
     [](const QString &b) {
         // Neither the root nor the link is below the home folder, and the root is refused all the
         // same.
         writeSized(b + "/real/cache/blob", 40);
         linkTo(b + "/real", b + "/var/linked");
         return dirURL(b + "/var/linked/cache");
     },
     false},
    {"AHomeReachedThroughALinkIsWalked", "linked-home",
     [](const QString &b) {
         // The link is the home folder itself. Only what lies between the home and the root has to
         // be free of links here, so this root is walked.
         writeSized(b + "/real-home/.cache/blob", 40);
         linkTo(b + "/real-home", b + "/linked-home");
         return dirURL(b + "/linked-home/.cache");
     },
     true},
    {"APlainRootIsWalked", "home",
     [](const QString &b) {
         writeSized(b + "/home/.cache/blob", 40);
         return dirURL(b + "/home/.cache");
     },
     true},
};

class WalkerRootLinks : public WalkerTest, public ::testing::WithParamInterface<RootLinkCase>
{
protected:
    void TearDown() override
    {
        // The provider is shared by the process and would otherwise go on naming a removed folder.
        // The base version has to be called by name, since this override replaces it.
        FolderInfo::setUserHomeDirectoryProvider({});
        WalkerTest::TearDown();
    }
};

} // namespace

TEST_P(WalkerRootLinks, ARootReachedThroughALinkIsNeitherListedNorFollowed)
{
    const RootLinkCase &c = GetParam();
    const QString home = p(QString::fromLatin1(c.home));
    // Has to be set before the walk, which judges links by where the home is. The path is captured
    // by value, so the provider does not depend on this local.
    FolderInfo::setUserHomeDirectoryProvider([home] { return home; });
    const QUrl root = c.make(tmp.path());
    // An ASSERT that fails while the tree is laid out returns only from the helper; without this
    // check the walk would run on a half-built tree.
    if (HasFatalFailure())
        return;
    const WalkResult r = walk({root}, FolderServices::SkipsPackageDescendants);
    EXPECT_EQ(r.doneCalls, 1);
    EXPECT_EQ(!r.list(root).isEmpty(), c.listed);
    const FolderRef totals = r.folder(root);
    // A refused root still has an entry, with totals of zero, so callers can look it up as they
    // would a missing one.
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->fileSize + totals->folderSize > 0, c.listed);
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkerRootLinks, ::testing::ValuesIn(kRootLinkCases),
                         [](const ::testing::TestParamInfo<RootLinkCase> &info) {
                             return std::string(info.param.name);
                         });

// A folder with another file system mounted inside is measured on its own
// file system only, and nothing on the mount is listed: the listed size is
// what a clean of the folder can remove.
class WalkerMounts : public WalkerTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(WalkerMounts, NothingMountedBelowARootIsListedOrMeasured)
{
    const bool bind = GetParam();
    writeSized(p("root/cache/own"), 100);
    makeDir(p("root/cache/mnt"));
    makeDir(p("root/mnt-top"));
    // 5000 bytes against 100 of the folder's own, so a walk that crosses into a mount gives a
    // plainly different sum.
    writeSized(p("outside/big"), 5000);
    // Both are locals and so are destroyed before the fixture's temporary folder, which holds the
    // mount points.
    Mounted inside(bind ? p("outside") : QString(), p("root/cache/mnt"));
    Mounted atTop(bind ? p("outside") : QString(), p("root/mnt-top"));
    if (!inside.mounted() || !atTop.mounted())
        GTEST_SKIP() << "needs root and a mount";
    if (!bind) {
        // Written after mounting so that the files land on the mounted file system; written
        // earlier they would be covered by it. With a bind mount "big" is already there.
        writeSized(p("root/cache/mnt/big"), 5000);
        writeSized(p("root/mnt-top/big"), 5000);
    }
    const QUrl root = dirURL(p("root"));

    // One level: the folder holding a mount is measured without it; a mount
    // point itself is not listed.
    const WalkResult top = walk({root}, kOneLevel);
    QStringList titles;
    for (const DetailInfoRef &d : top.list(root))
        titles << d->title;
    // "mnt-top" is a folder on the first level and would normally be counted and listed, so its
    // absence is due to the mount.
    EXPECT_EQ(titles, QStringList{QStringLiteral("cache")});
    ASSERT_FALSE(top.list(root).isEmpty());
    EXPECT_EQ(top.list(root).first()->size, 100);
    EXPECT_EQ(FolderServices::calculateSize(dirURL(p("root/cache")), DetailKind::Folder), 100);

    // Every level: nothing on either mount.
    const WalkResult deep = walk({root}, FolderServices::SkipsPackageDescendants);
    for (const DetailInfoRef &d : deep.list(root))
        EXPECT_FALSE(d->url.path().contains(QLatin1String("mnt"))) << d->url.path().toStdString();
    // The file "own" counts once as a file and once more in the size of "cache", as in other deep
    // walks.
    EXPECT_EQ(deep.folder(root)->fileSize + deep.folder(root)->folderSize, 100 + 100);
}

// The bind mount and the fresh file system are both tried, since a bind mount may come from the
// same device as the root, where device numbers alone do not tell the two apart.
INSTANTIATE_TEST_SUITE_P(Kinds, WalkerMounts, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "BindMount" : "Tmpfs");
                         });
