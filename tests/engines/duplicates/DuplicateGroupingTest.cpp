/*
 * Checks how files and folders of equal content become duplicate sets, how the sets are filed
 * under category titles, and how the bytes they would free are added up. The fixture writes real
 * files to a temporary folder, wraps them as records and hands them to the service by size, or by
 * digest where the hashing stage is to be left out. The callbacks store what they get under one
 * mutex, and the test thread spins until done has stored a result. Further tests call the kind
 * rules, the rebuild after a clean, the digest, the settings and the byte totals directly, without
 * a scan.
 */
#include "engines/duplicates/DuplicateService.h"

#include "DuplicateFixture.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <mutex>

using dupfixture::pattern;
using dupfixture::record;
using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// The key for reading and setting the status in Service::ScanStatus; it has to be the one
// duplicateFeature() carries, or the tests would look at another scan.
constexpr qint64 kFeature = dupfixture::kDuplicateFeature;
using dupfixture::duplicateFeature;

// Looks a category up by its exact title and returns a reference into `f`, so the feature must
// outlive the use. A missing title counts as a test failure but not a fatal one: the caller goes
// on with an empty category instead of a dangling reference.
const CategoryInfo &category(const FeatureInfo &f, const QString &title)
{
    for (const CategoryInfo &c : f.categoryInfo)
        if (c.title == title)
            return c;
    // Static because a reference to it is returned.
    static const CategoryInfo none;
    ADD_FAILURE() << "no category " << title.toStdString();
    return none;
}

// Fixture for the grouping stages. googletest builds a new object for each test, so folder, call
// list and result start fresh. The callbacks capture `this`, which is why a test has to wait for
// done before it returns.
class DuplicateGroupingTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Guards the four members below, which the callbacks write and the waiting test thread polls.
    std::mutex mutex;
    QStringList calls;
    // Empty until done has run; finished() takes a value here as the end of the analysis.
    std::optional<FeatureInfo> result;
    // Starts at a value no analysis reports, so that a total of 0 shows done really stored it.
    qint64 total = -1;
    bool doneOnMain = false;

    // The scan status is shared by the whole process. Without the reset, a state set by one test,
    // such as the suspend in AStoppedScanStillEnds, would reach the next.
    void SetUp() override { Service::ScanStatus::resetForTesting(); }

    QString at(const QString &relative) const { return dir.filePath(relative); }

    // Writes the content and takes the record's size from the same bytes, so the size a record is
    // grouped by matches the file on disk.
    DetailInfoRef file(const QString &relative, const QByteArray &content)
    {
        writeFile(at(relative), content);
        return record(at(relative), content.size());
    }

    // Notes each report as one line of text in the same list done() writes to, so that a single
    // comparison checks both the wording and the order of the calls.
    DuplicateService::Progress progress()
    {
        return [this](const QString &text, qint64 size) {
            std::lock_guard lock(mutex);
            calls << QStringLiteral("progress %1 %2").arg(text).arg(size);
        };
    }

    // Stores everything under one lock. As soon as finished() sees a result, the total and the
    // thread flag belong to that same call.
    DuplicateService::Done done()
    {
        return [this](const FeatureInfo &f, qint64 t) {
            std::lock_guard lock(mutex);
            calls << QStringLiteral("done %1").arg(t);
            doneOnMain = DispatchQueue::isMainThread();
            result = f;
            total = t;
        };
    }

    // Takes the lock for each poll, since done may be writing the result at that moment.
    bool finished()
    {
        std::lock_guard lock(mutex);
        return result.has_value();
    }

    // Runs the whole path from hashing to filing for the given records and blocks until done has
    // come. The records are grouped by size first, which is the form the hashing stage takes them
    // in.
    void analyse(const QList<DetailInfoRef> &records, const FeatureInfo &feature = duplicateFeature())
    {
        DuplicateService::SizeTable table;
        // Sizes with a single record go in as well: leaving them out of the sets is the service's
        // work. Records of one size keep the order in which the test listed them.
        for (const DetailInfoRef &r : records)
            table[r->size].append(r);
        const DispatchQueueRef dispatch =
            DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
        DuplicateService::analysisDataForDuplicate(table, feature, progress(), {}, {}, done(), dispatch);
        // done arrives on the main thread, as the first test checks, so the wait has to let
        // main-thread work run and cannot simply block.
        ASSERT_TRUE(testsupport::spinUntil([this] { return finished(); }));
    }

    // Turns the records into path texts for comparison. A folder's path keeps its final slash, so
    // the expected lists add "/" to folder names.
    static QStringList paths(const QList<DetailInfoRef> &records)
    {
        QStringList list;
        for (const DetailInfoRef &r : records)
            list << Service::handleURLToString(r->url);
        return list;
    }
};

} // namespace

// Three equal pictures of 1 MiB, two equal songs of 300 KiB, two files that share a size but not
// their bytes, and one file alone in its size. Two sets must come out, each listed under All,
// under File and under its own kind.
TEST_F(DuplicateGroupingTest, SetsAreFiledUnderAllTheirKindAndFile)
{
    const QByteArray mib = pattern(1 << 20, 1);
    const QByteArray song = pattern(300 * 1024, 2);
    const QList<DetailInfoRef> records{
        file("x/pic.png", mib),
        file("y/pic.png", mib),
        file("z/pic.png", mib),
        file("a/song.mp3", song),
        file("b/song.mp3", song),
        file("same/size1.png", pattern(5000, 3)),
        file("same/size2.png", pattern(5000, 4)),
        file("alone.txt", pattern(123, 5)),
    };
    // Marks one copy before the analysis, so the checks below can tell the set's own mark, which
    // stays 0, from the copy's.
    records[0]->state = 1;
    analyse(records);

    // A timeout in analyse() leaves only that helper, so the result is checked here before it is
    // dereferenced.
    ASSERT_TRUE(result);
    // Two spare pictures and one spare song: 2 x 1048576 + 307200 = 2404352 bytes in the done
    // call.
    EXPECT_EQ(calls, (QStringList{"progress Make List 0", QStringLiteral("done %1").arg(2 * (1 << 20) + 300 * 1024)}));
    EXPECT_TRUE(doneOnMain);
    EXPECT_EQ(Service::ScanStatus::value(kFeature), rawValue(ScanState::end));

    // All is the first category here and holds every set, with the set that frees the most in
    // front: 2 MiB of pictures before 300 KiB of songs.
    const CategoryInfo &all = result->categoryInfo.front();
    ASSERT_EQ(all.title, QStringLiteral("All"));
    ASSERT_EQ(all.details.size(), 2);
    const DetailInfoRef pictures = all.details[0];
    // What the set frees: every copy but one.
    EXPECT_EQ(pictures->size, 2 * (1 << 20));
    // The children's total counts all three copies, 3 x 1048576 = 3145728, while the set's own
    // size counts the two that can go.
    EXPECT_EQ(pictures->childrenInfos.totalSize, 3145728);
    EXPECT_EQ(pictures->childrenInfos.totalNumber, 3);
    // `finder` repeats the set's position in All, as `findex` does; for the songs below both are
    // 1.
    EXPECT_EQ(pictures->childrenInfos.finder, 0);
    EXPECT_EQ(pictures->findex, 0);
    EXPECT_EQ(pictures->state, 0);
    EXPECT_EQ(pictures->title, QStringLiteral("pic.png"));
    // A set has no file of its own: it borrows the url and title of its first copy.
    EXPECT_EQ(pictures->url, records[0]->url);
    EXPECT_EQ(pictures->color, scanrecords::kWhite);
    EXPECT_FALSE(pictures->image.has_value());
    // The copies stay in the order they were passed in, and `findex` numbers them from 0 within
    // the set.
    EXPECT_EQ(paths(pictures->children), (QStringList{at("x/pic.png"), at("y/pic.png"), at("z/pic.png")}));
    for (qsizetype j = 0; j < pictures->children.size(); ++j)
        EXPECT_EQ(pictures->children[j]->findex, j);
    EXPECT_EQ(pictures->children[0]->state, 1); // the copies keep their own marks

    const DetailInfoRef songs = all.details[1];
    EXPECT_EQ(songs->findex, 1);
    EXPECT_EQ(songs->childrenInfos.finder, 1);
    EXPECT_EQ(songs->size, 300 * 1024);

    EXPECT_EQ(all.size, 2 * (1 << 20) + 300 * 1024);
    // The title is matched letter by letter, so it has to be spelled as the service's raw value
    // spells it.
    EXPECT_EQ(category(*result, "Picutre").details, QList<DetailInfoRef>{pictures});
    EXPECT_EQ(category(*result, "Picutre").size, 2 * (1 << 20));
    EXPECT_EQ(category(*result, "Medias").details, QList<DetailInfoRef>{songs});
    // File takes the sets of every file kind. With no folder set in this test it therefore equals
    // All in content and in size.
    EXPECT_EQ(category(*result, "File").details, (QList<DetailInfoRef>{pictures, songs}));
    EXPECT_EQ(category(*result, "File").size, all.size);
    // Categories that got nothing stay in the result, with an empty list and size 0, instead of
    // being dropped.
    for (const char *empty : {"Documents", "Folder", "Other"}) {
        EXPECT_TRUE(category(*result, empty).details.isEmpty()) << empty;
        EXPECT_EQ(category(*result, empty).size, 0) << empty;
    }
}

// Sizes 10 and 20 occur once each, so there is nothing to compare. The list stage must still
// report, done must still come and the status must still reach end, or a waiting caller would
// hang.
TEST_F(DuplicateGroupingTest, NothingSharingASizeEndsWithEmptyCategories)
{
    analyse({file("one", pattern(10, 1)), file("two", pattern(20, 1))});
    EXPECT_EQ(calls, (QStringList{"progress Make List 0", "done 0"}));
    EXPECT_EQ(total, 0);
    for (const CategoryInfo &c : result->categoryInfo) {
        EXPECT_TRUE(c.details.isEmpty());
        EXPECT_EQ(c.size, 0);
    }
    EXPECT_EQ(Service::ScanStatus::value(kFeature), rawValue(ScanState::end));
}

// Folders one and two hold the same files, `a` of 4000 bytes and `sub/b` of 6000, so each folder
// is 10000 bytes. The folder set must appear next to the two file sets without its bytes being
// counted twice.
TEST_F(DuplicateGroupingTest, EqualFoldersFormAFolderSetBesideTheirFiles)
{
    const QByteArray a = pattern(4000, 1), b = pattern(6000, 2);
    const QList<DetailInfoRef> files{file("one/a", a), file("one/sub/b", b), file("two/a", a), file("two/sub/b", b)};
    makeDir(at("empty1"));
    makeDir(at("empty2"));
    // The empty folders are given the same size of 10000, which puts them in one group with the
    // real pair. They are equal to each other, yet must neither join that pair nor form a set.
    const QList<DetailInfoRef> folders{
        record(at("one"), 10000, DetailKind::Folder), record(at("two"), 10000, DetailKind::Folder),
        record(at("empty1"), 10000, DetailKind::Folder), record(at("empty2"), 10000, DetailKind::Folder)};
    analyse(files + folders);

    const CategoryInfo &all = result->categoryInfo.front();
    // One folder set and two file sets, for `b` and for `a`; a fourth would mean the empty folders
    // were listed.
    ASSERT_EQ(all.details.size(), 3);
    const DetailInfoRef folderSet = all.details[0]; // 2 x 10000 bytes, the largest
    EXPECT_EQ(paths(folderSet->children), (QStringList{at("one") + "/", at("two") + "/"}));
    EXPECT_EQ(category(*result, "Folder").details, QList<DetailInfoRef>{folderSet});
    EXPECT_FALSE(category(*result, "File").details.contains(folderSet));
    EXPECT_EQ(category(*result, "File").details.size(), 2);
    // Taken by itself, File holds no folder set that would cover these files, so both spare files
    // count in full.
    EXPECT_EQ(category(*result, "File").size, 4000 + 6000);
    // The files inside the spare folder go with it: their bytes count once.
    EXPECT_EQ(total, 10000);
    EXPECT_EQ(all.size, 10000);
    EXPECT_EQ(category(*result, "Folder").size, 10000);
}

// Removing one of two hard links frees no bytes, as the other name still holds the data. Equal
// size and equal content are therefore not enough to form a set.
TEST_F(DuplicateGroupingTest, TwoNamesOfOneFileAreNoDuplicate)
{
    const DetailInfoRef original = file("original", pattern(200000, 1));
    dupfixture::hardLink(at("original"), at("second-name"));
    analyse({original, record(at("second-name"), 200000)});
    EXPECT_TRUE(result->categoryInfo.front().details.isEmpty());
    EXPECT_EQ(total, 0);
}

// The status is suspend before the analysis starts. The two equal files, which would otherwise
// free 100000 bytes, are not listed, but the same calls arrive as in a full run and suspend gives
// way to end.
TEST_F(DuplicateGroupingTest, AStoppedScanStillEnds)
{
    const QByteArray bytes = pattern(100000, 1);
    Service::ScanStatus::setValue(kFeature, ScanState::suspend);
    analyse({file("p", bytes), file("q", bytes)});
    EXPECT_EQ(calls, (QStringList{"progress Make List 0", "done 0"}));
    EXPECT_TRUE(result->categoryInfo.front().details.isEmpty());
    EXPECT_EQ(Service::ScanStatus::value(kFeature), rawValue(ScanState::end));
}

// The feature lists no title for pictures. The set must not slip into Other instead: Other is for
// files whose kind is other, not for kinds that have no category.
TEST_F(DuplicateGroupingTest, AKindWithoutItsCategoryStaysInAllAndFile)
{
    const QByteArray bytes = pattern(3000, 1);
    analyse({file("a.png", bytes), file("b.png", bytes)}, duplicateFeature({"All", "File", "Other"}));
    // The categories keep the order of the titles passed in, so 0 is All, 1 is File and 2 is
    // Other.
    ASSERT_EQ(result->categoryInfo[0].details.size(), 1);
    EXPECT_EQ(result->categoryInfo[1].details, result->categoryInfo[0].details);
    EXPECT_TRUE(result->categoryInfo[2].details.isEmpty());
    EXPECT_EQ(result->categoryInfo[1].size, 3000);
}

// The other lists and the total follow from All. Without it even File stays empty, although the
// two equal files would free 3000 bytes, and the scan still ends in the normal way.
TEST_F(DuplicateGroupingTest, WithoutAnAllCategoryNothingIsListed)
{
    const QByteArray bytes = pattern(3000, 1);
    analyse({file("a", bytes), file("b", bytes)}, duplicateFeature({"File", "Other"}));
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(result->categoryInfo[0].details.isEmpty());
    EXPECT_EQ(Service::ScanStatus::value(kFeature), rawValue(ScanState::end));
}

// Starts at the second stage with the records filed under a null digest. Two folders with equal
// content form a set there; the plain file of the same 4 bytes in that group must stay out of it.
TEST_F(DuplicateGroupingTest, RecordsWithoutADigestAreComparedAsFolders)
{
    writeFile(at("f1/x"), "same");
    writeFile(at("f2/x"), "same");
    writeFile(at("lonely"), "data");
    DuplicateService::DigestTable table;
    table[QString()] = {record(at("f1"), 4, DetailKind::Folder), record(at("f2"), 4, DetailKind::Folder),
                        record(at("lonely"), 4)};
    DuplicateService::organizeDataForDuplicate(table, duplicateFeature(), progress(), {}, {}, done(), {});
    ASSERT_TRUE(testsupport::spinUntil([this] { return finished(); }));
    // One set with f1 and f2 as copies. It frees one folder of 4 bytes, hence "done 4" below.
    ASSERT_EQ(result->categoryInfo.front().details.size(), 1);
    EXPECT_EQ(paths(result->categoryInfo.front().details[0]->children), (QStringList{at("f1") + "/", at("f2") + "/"}));
    EXPECT_EQ(calls, QStringList{"done 4"}); // "Make List" belongs to the hashing stage
}

namespace {

// A PDF's first bytes under names that do not tell what it is: only its
// content makes it a document.
const QByteArray kPdfBytes = QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") + QByteArray(3000, 'p');

// The titles of the categories holding `set`.
QStringList filedUnder(const QList<CategoryInfo> &categories, const DetailInfoRef &set)
{
    // Titles come out in the order of the categories, which is the order the expected lists are
    // written in.
    QStringList titles;
    for (const CategoryInfo &c : categories)
        if (c.details.contains(set))
            titles << c.title;
    return titles;
}

} // namespace

// A file's content may be opened for typing only when its name leaves the kind open and some
// listed category depends on the answer. Each case gives a name, a content and a list of
// categories, and says where the set must be filed and whether a read may happen.
TEST_F(DuplicateGroupingTest, AFileIsReadForItsKindOnlyWhereACategoryOfItsKindIsListed)
{
    const QStringList everyCategory{"All", "File", "Picutre", "Medias", "Documents", "Folder", "Other"};
    // With these titles the kind of a file changes nothing about where it goes, so even a name
    // that tells nothing must not lead to a read.
    const QStringList noKinds{"All", "File", "Folder"};
    const struct {
        const char *name;
        QByteArray content;
        // The titles the feature offers in this case; the next field holds those among them that
        // must list the set.
        QStringList categories;
        QStringList filedUnder;
        // True when the first copy has to be opened to learn its kind.
        bool read;
    } cases[] = {
        {"photo.png", pattern(4000, 1), everyCategory, {"All", "File", "Picutre"}, false},
        {"clip.mp4", pattern(4000, 2), everyCategory, {"All", "File", "Medias"}, false},
        {"blob", kPdfBytes, everyCategory, {"All", "File", "Documents"}, true},
        {"words.bin", QByteArray(4000, 'w'), everyCategory, {"All", "File", "Documents"}, true},
        {"noise.bin", pattern(4000, 3), everyCategory, {"All", "File", "Other"}, true},
        {"blob", kPdfBytes, noKinds, {"All", "File"}, false},
        {"words.bin", QByteArray(4000, 'w'), noKinds, {"All", "File"}, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets its own folder because names recur: "blob" is case2 and again case5. At
        // the same path, an answer kept from the earlier case could explain why nothing was read
        // in the later one.
        const QString folder = QStringLiteral("case%1/").arg(n++);
        const QList<DetailInfoRef> copies{file(folder + "a/" + c.name, c.content),
                                          file(folder + "b/" + c.name, c.content)};
        // The copies are written before the watch starts, so it covers what the service does with
        // them from here on.
        dupfixture::ReadWatch watch(paths(copies));
        ASSERT_TRUE(watch.valid());
        // Without the reset finished() would be true at once from the previous case, and the
        // checks would look at the old result.
        result.reset();
        DuplicateService::DigestTable table;
        // The copies are declared equal by a ready-made digest key. Hashing, which has to read the
        // files, is left out, so a read seen here comes from finding the kind.
        table[QStringLiteral("same:1")] = copies;
        DuplicateService::organizeDataForDuplicate(table, duplicateFeature(c.categories), progress(), {}, {}, done(),
                                                   {});
        ASSERT_TRUE(testsupport::spinUntil([this] { return finished(); }));
        ASSERT_EQ(result->categoryInfo.front().details.size(), 1) << c.name;
        EXPECT_EQ(filedUnder(result->categoryInfo, result->categoryInfo.front().details.front()), c.filedUnder)
            << c.name << " " << c.categories.join(' ').toStdString();
        // One read is enough for a set, as its copies have equal content; it is the first copy
        // that is opened.
        EXPECT_EQ(watch.read(), c.read ? QStringList{copies[0]->url.toLocalFile()} : QStringList())
            << c.name << " " << c.categories.join(' ').toStdString();
    }
}

// The kind learned from a file's content is kept as long as the file stays the same. A rebuild of
// the categories must not open it again, but a rewritten file must be read and filed anew.
TEST_F(DuplicateGroupingTest, AFileIsReadForItsKindOnceUntilItChanges)
{
    const QList<DetailInfoRef> copies{file("a/blob", kPdfBytes), file("b/blob", kPdfBytes)};
    dupfixture::ReadWatch watch(paths(copies));
    ASSERT_TRUE(watch.valid());
    DuplicateService::DigestTable table;
    table[QStringLiteral("same:1")] = copies;
    DuplicateService::organizeDataForDuplicate(table, duplicateFeature(), progress(), {}, {}, done(), {});
    ASSERT_TRUE(testsupport::spinUntil([this] { return finished(); }));
    // value(0) gives an empty reference when the list is empty, where an index would be out of
    // range; the next line then stops the test.
    const DetailInfoRef set = result->categoryInfo.front().details.value(0);
    ASSERT_TRUE(set);
    // Each call of read() gives what was read since the call before, so the empty list expected
    // after the rebuild means no further read.
    EXPECT_EQ(watch.read(), QStringList{at("a/blob")});

    // The categories rebuilt after a clean that left the set as it was.
    const QList<CategoryInfo> rebuilt = DuplicateService::filterAllFile(result->categoryInfo, 0);
    EXPECT_EQ(filedUnder(rebuilt, set), (QStringList{"All", "File", "Documents"}));
    EXPECT_EQ(watch.read(), QStringList());

    // Both copies now hold a picture: the new content is what counts.
    QByteArray png = pattern(kPdfBytes.size(), 4);
    // Overwrites the first 8 bytes with the PNG signature and leaves the length at that of the old
    // content. The change can therefore not be noticed by the file size.
    png.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
    writeFile(at("a/blob"), png);
    writeFile(at("b/blob"), png);
    // Empties the watch, so that the last check covers the second rebuild alone.
    watch.read();
    const QList<CategoryInfo> again = DuplicateService::filterAllFile(rebuilt, 0);
    EXPECT_EQ(filedUnder(again, set), (QStringList{"All", "File", "Picutre"}));
    // The kept answer no longer holds, so the first copy is opened once more, and again just that
    // one.
    EXPECT_EQ(watch.read(), QStringList{at("a/blob")});
}

// --- the kind rule ---

namespace {

// One description text and the kind it must lead to. `name` becomes part of the test's name, so it
// may hold only letters, digits and underscores; `text` is empty for a record that has no
// description.
struct KindCase {
    const char *name;
    std::optional<QString> text;
    DuplicateService::Kind kind;
};

// Carries one KindCase into each run of the test below.
class KindRule : public ::testing::TestWithParam<KindCase>
{};

} // namespace

TEST_P(KindRule, KindTextsPickTheCategory)
{
    EXPECT_EQ(DuplicateService::kindOfTypeDescription(GetParam().text), GetParam().kind);
}

// The words are matched with their case: "PDF Document" is a document, "plain text document" is
// not, and "PNG Image" is no image. When a text fits two kinds, media wins over image and so do
// documents, as "audio image" and "Document image" show. A text with no known word, or no text,
// gives other.
INSTANTIATE_TEST_SUITE_P(
    Texts, KindRule,
    ::testing::Values(
        KindCase{"audio", QStringLiteral("MP3 audio"), DuplicateService::Kind::media},
        KindCase{"movie", QStringLiteral("MPEG-4 movie"), DuplicateService::Kind::media},
        KindCase{"document", QStringLiteral("PDF Document"), DuplicateService::Kind::documents},
        KindCase{"microsoft", QStringLiteral("Microsoft Works document"), DuplicateService::Kind::documents},
        KindCase{"doc_word", QStringLiteral("Text .docx"), DuplicateService::Kind::documents},
        KindCase{"excel", QStringLiteral("Sheet .excel"), DuplicateService::Kind::documents},
        KindCase{"image", QStringLiteral("PNG image"), DuplicateService::Kind::image},
        KindCase{"audio_before_image", QStringLiteral("audio image"), DuplicateService::Kind::media},
        KindCase{"document_before_image", QStringLiteral("Document image"), DuplicateService::Kind::documents},
        KindCase{"folder", QStringLiteral("Folder"), DuplicateService::Kind::folder},
        KindCase{"lower_case_document", QStringLiteral("plain text document"), DuplicateService::Kind::other},
        KindCase{"upper_case_image", QStringLiteral("PNG Image"), DuplicateService::Kind::other},
        KindCase{"none", std::nullopt, DuplicateService::Kind::other}),
    [](const auto &info) { return std::string(info.param.name); });

// The raw values double as the titles the sets are filed under, so changing one on either side
// would leave sets without their category. Each value is checked in both directions.
TEST(DuplicateKinds, RawValuesAreTheCategoryTitles)
{
    using K = DuplicateService::Kind;
    const QList<std::pair<K, const char *>> kinds{{K::media, "Medias"},        {K::image, "Picutre"},
                                                  {K::documents, "Documents"}, {K::other, "Other"},
                                                  {K::file, "File"},           {K::folder, "Folder"}};
    for (const auto &[kind, raw] : kinds) {
        EXPECT_EQ(DuplicateService::rawValue(kind), QLatin1String(raw));
        EXPECT_EQ(DuplicateService::kindFromRawValue(QLatin1String(raw)), kind);
    }
    // The lookup takes the exact raw value and gives nothing for a near miss. All is a title
    // without a kind of its own, so it has no match either.
    EXPECT_EQ(DuplicateService::kindFromRawValue(QStringLiteral("Picture")), std::nullopt);
    EXPECT_EQ(DuplicateService::kindFromRawValue(QStringLiteral("All")), std::nullopt);
}

// The kind depends on what is at the path as well as on its name. folder.png is a folder in spite
// of its ending, and gone.png, which was not written, is other although its name says picture.
TEST(DuplicateKinds, RecordsAreJudgedByWhatTheyAreOnDisk)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("song.mp3"), "x");
    writeFile(dir.filePath("pic.png"), "x");
    // One byte of content says nothing about the type, so for these files the name has to decide.
    writeFile(dir.filePath("plan.vsd"), "x");
    testsupport::makeDir(dir.filePath("folder.png"));
    using K = DuplicateService::Kind;
    EXPECT_EQ(DuplicateService::categoryFilter(record(dir.filePath("song.mp3"), 1)), K::media);
    EXPECT_EQ(DuplicateService::categoryFilter(record(dir.filePath("pic.png"), 1)), K::image);
    EXPECT_EQ(DuplicateService::categoryFilter(record(dir.filePath("plan.vsd"), 1)), K::documents);
    EXPECT_EQ(DuplicateService::categoryFilter(record(dir.filePath("folder.png"), 1, DetailKind::Folder)), K::folder);
    EXPECT_EQ(DuplicateService::categoryFilter(record(dir.filePath("gone.png"), 1)), K::other);
}

// The desktop's kind texts ("MPEG-4 video", "PDF document") hold none of
// the macOS words: files are filed by their MIME type.
TEST(DuplicateKinds, FilesAreFiledByTheirMimeType)
{
    QTemporaryDir dir;
    using K = DuplicateService::Kind;
    // Most cases hold a single "x", so the extension decides; README.MD shows that its case does
    // not matter. The last two have a name that tells nothing and are documents by their content.
    // tool.bin gives its length of 4 because the first byte is zero, which would otherwise end the
    // text at once.
    const struct {
        const char *name;
        QByteArray content;
        K kind;
    } cases[] = {
        {"clip.mp4", "x", K::media},
        {"film.mkv", "x", K::media},
        {"song.ogg", "x", K::media},
        {"voice.wav", "x", K::media},
        {"photo.jpg", "x", K::image},
        {"scan.tiff", "x", K::image},
        {"report.pdf", "x", K::documents},
        {"letter.docx", "x", K::documents},
        {"sheet.xlsx", "x", K::documents},
        {"slides.pptx", "x", K::documents},
        {"old.doc", "x", K::documents},
        {"calc.ods", "x", K::documents},
        {"notes.txt", "x", K::documents},
        {"page.html", "x", K::documents},
        {"README.MD", "x", K::documents},
        {"bundle.zip", "x", K::other},
        {"tool.bin", QByteArray("\0\1\2\3", 4), K::other},
        {"disk.iso", "x", K::other},
        {"noextension", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", K::documents},
        {"unknown.qqzz", "just some words\n", K::documents},
    };
    // All files share one folder and each is asked for twice, so later cases run with the answers
    // for earlier extensions already kept.
    for (const auto &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        writeFile(path, c.content);
        EXPECT_EQ(DuplicateService::categoryFilter(record(path, 1)), c.kind) << c.name;
        // The answer per extension is kept: asking again gives the same.
        EXPECT_EQ(DuplicateService::categoryFilter(record(path, 1)), c.kind) << c.name;
    }
}

// Maps bare type names, with no file involved. A folder's type gives other here, because a folder
// is recognised by its record and not by its MIME type; a name that no database knows gives other
// too.
TEST(DuplicateKinds, MimeTypesPickTheCategory)
{
    using K = DuplicateService::Kind;
    const std::pair<const char *, K> cases[] = {
        {"video/mp4", K::media},
        {"audio/mpeg", K::media},
        {"application/ogg", K::other},
        {"image/png", K::image},
        {"image/svg+xml", K::image},
        {"application/pdf", K::documents},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", K::documents},
        {"application/vnd.oasis.opendocument.presentation", K::documents},
        {"application/vnd.ms-excel", K::documents},
        {"application/rtf", K::documents},
        {"text/plain", K::documents},
        {"text/csv", K::documents},
        {"application/zip", K::other},
        {"application/x-executable", K::other},
        {"inode/directory", K::other},
        {"no/such-type", K::other},
    };
    for (const auto &[mime, kind] : cases)
        EXPECT_EQ(DuplicateService::kindOfMimeType(QLatin1String(mime)), kind) << mime;
}

// --- after a clean ---

TEST(DuplicateFilterAllFile, SetsLeftWithOneCopyGoAndTheRestAreRenumbered)
{
    // Rebuilds the categories from All after copies were removed: a set needs two copies to stay,
    // and the numbering must close the gaps.
    QTemporaryDir dir;
    // Builds a set with the given number of copies of 100 bytes each, named after its first copy.
    // With 0 copies no file is written and the set has no children.
    auto set = [&](const QString &name, int copies) {
        QList<DetailInfoRef> children;
        for (int j = 0; j < copies; ++j) {
            writeFile(dir.filePath(QStringLiteral("%1%2.png").arg(name).arg(j)), "x");
            children << record(dir.filePath(QStringLiteral("%1%2.png").arg(name).arg(j)), 100);
            // Numbers that are wrong on purpose, 10, 11 and so on here and 99 for the set, so that
            // a renumbering which did not happen shows up.
            children.back()->findex = 10 + j;
        }
        DetailInfoRef s = record(dir.filePath(name + "0.png"), 100 * copies);
        s->children = children;
        s->findex = s->hashValue = 99;
        return s;
    };
    // One copy, two, none and three: the first and third set must go, the other two must stay in
    // their order.
    const DetailInfoRef gone = set("a", 1), kept1 = set("b", 2), emptied = set("c", 0), kept2 = set("d", 3);
    FeatureInfo f = duplicateFeature();
    f.categoryInfo[0].details = {gone, kept1, emptied, kept2};
    f.categoryInfo[0].size = 12345;
    // The old File list lacks kept2, and the third category holds just the set that goes.
    // Filtering these lists in place would not give the expected ones; they have to be rebuilt
    // from All.
    f.categoryInfo[1].details = {gone, kept1};
    f.categoryInfo[2].details = {gone};
    f.categoryInfo[2].size = 777;

    const QList<CategoryInfo> after = DuplicateService::filterAllFile(f.categoryInfo, 0);
    EXPECT_EQ(after[0].details, (QList<DetailInfoRef>{kept1, kept2}));
    // kept1 moves up from position 1 to 0 and kept2 from 3 to 1; `hashValue` takes the same number
    // as `findex`, for sets and for copies.
    EXPECT_EQ(kept1->findex, 0);
    EXPECT_EQ(kept1->hashValue, 0);
    EXPECT_EQ(kept2->findex, 1);
    EXPECT_EQ(kept2->childrenInfos.finder, 1);
    for (qsizetype j = 0; j < kept2->children.size(); ++j) {
        EXPECT_EQ(kept2->children[j]->findex, j);
        EXPECT_EQ(kept2->children[j]->hashValue, j);
    }
    // category() wants a feature, so the list is wrapped in a temporary one. The reference it
    // returns points into that temporary and is valid only within this comparison.
    EXPECT_EQ(category(FeatureInfo{7, FeatureKind::Duplicate, 0, {}, {}, {}, {}, {}, after}, "Picutre").details,
              (QList<DetailInfoRef>{kept1, kept2}));
    EXPECT_EQ(after[1].details, (QList<DetailInfoRef>{kept1, kept2})); // "File"
    EXPECT_EQ(after[0].size, 12345);                                   // sizes are left alone
    EXPECT_EQ(after[2].size, 777);
    // An empty list of categories has no All to start from, and gives an empty list back.
    EXPECT_TRUE(DuplicateService::filterAllFile({}, 0).isEmpty());
}

// --- digests of buffers, queues, settings ---

TEST(DuplicateService, BufferDigestIsSHA1)
{
    // The method's name speaks of MD5, but the text it gives is a SHA-1 digest of 40 hexadecimal
    // digits, in lower case. An empty buffer has a digest as well and does not give an empty text.
    EXPECT_EQ(DuplicateService::dataConversionToMD5String(QByteArray()),
              QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(DuplicateService::dataConversionToMD5String("abc"),
              QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

// A processor count of 0 or below still has to give one queue, since with none the hashing would
// have nowhere to run.
TEST(DuplicateService, HashingUsesOneQueuePerProcessorAndNeverNone)
{
    EXPECT_EQ(DuplicateService::hashingQueueCount(0), 1);
    EXPECT_EQ(DuplicateService::hashingQueueCount(-3), 1);
    EXPECT_EQ(DuplicateService::hashingQueueCount(1), 1);
    EXPECT_EQ(DuplicateService::hashingQueueCount(8), 8);
}

// The folders come from the current Paths, here an account "ann" below a temporary root, so the
// test does not depend on who runs it.
TEST(DuplicateService, SettingsStartFromTheAccountsFolders)
{
    QTemporaryDir root;
    const Paths paths = Paths::forRoot(root.path(), Paths::Table::Linux, QStringLiteral("ann"));
    // Hands over the address of a local object, which is why the pointer is set back to null
    // before the test returns.
    Paths::setCurrentForTesting(&paths);
    // Comes after the switch of the paths, so that the settings start again from ann's folders.
    DuplicateService::resetForTesting();
    EXPECT_EQ(DuplicateService::scanPath(), root.path() + "/home/ann");
    EXPECT_EQ(DuplicateService::scanRegularPath(), paths.path(Paths::Location::Documents));
    // Counted in units of 1024 bytes: the scan tests find the default boundary at 512 x 1024 =
    // 524288.
    EXPECT_EQ(DuplicateService::limitSize(), 512);
    EXPECT_EQ(DuplicateService::Back_List(),
              (QStringList{"Applications", ".app", ".framework", ".dSYM", ".pptheme", ".xcassets"}));
    // The chosen path is given back as it was set, with its final slash.
    DuplicateService::setScanPath(root.path() + "/chosen/");
    DuplicateService::setLimitSize(1);
    EXPECT_EQ(DuplicateService::scanPath(), root.path() + "/chosen/");
    EXPECT_EQ(DuplicateService::limitSize(), 1);
    DuplicateService::resetForTesting();
    Paths::setCurrentForTesting(nullptr);
}

// Sets by their copies' paths (a final "/" marks a folder) and one copy size
// each; the ticked copies are marked with a leading "*".
struct SetsCase {
    const char *name;
    // Each entry is a set: the paths of its copies and the size that every one of these copies
    // has.
    QList<std::pair<QStringList, qint64>> sets;
    // What removing all copies but one in every set would free, with nothing counted twice.
    qint64 reclaimable;
    // What removing the ticked copies would free, with files inside ticked folders counted as part
    // of the folder.
    qint64 selected;
};

// Runs the two totals over sets built in memory; nothing is written to disk.
class EveryByteOnce : public ::testing::TestWithParam<SetsCase>
{};

// Turns each case into records below /home/u, strips the marks from the paths, and checks both
// sums over the finished sets. The sums have to rest on paths, sizes and ticks alone.
TEST_P(EveryByteOnce, InTheReclaimableTotalAndTheSelection)
{
    QList<DetailInfoRef> sets;
    for (const auto &[copies, size] : GetParam().sets) {
        QList<DetailInfoRef> records;
        // Taken by value because the leading mark is cut off before the path is used.
        for (QString path : copies) {
            const bool ticked = path.startsWith('*');
            if (ticked)
                path.remove(0, 1);
            const bool folder = path.endsWith('/');
            records.append(record("/home/u/" + path, size, folder ? DetailKind::Folder : DetailKind::File));
            records.last()->state = ticked ? 1 : 0;
        }
        DetailInfoRef set = record(records.front()->url.toLocalFile(), size);
        // Replaces the size of one copy with what the whole set frees, which is how a set's size
        // is to be read.
        set->size = DuplicateService::reclaimableSize(records);
        set->children = records;
        sets.append(set);
    }
    EXPECT_EQ(DuplicateService::reclaimableTotal(sets), GetParam().reclaimable);
    EXPECT_EQ(DuplicateService::selectedSize(sets), GetParam().selected);
}

// In file_sets_alone the spares are 2 x 5 + 1 x 3 = 13, and two ticked copies of 5 make 10. In
// nested_folder_sets B/ frees 10 and already contains B/s/, so only C/s/ adds 6, and C/s/x lies
// within that: 16. B2/x begins like B/ but is not inside it, so its 4 bytes count on top: 14. With
// both folders and B2/x ticked the selection is 10 + 10 + 4 = 24, more than the reclaimable 14,
// which always leaves one copy.
INSTANTIATE_TEST_SUITE_P(
    Sets, EveryByteOnce,
    ::testing::Values(
        SetsCase{"none", {}, 0, 0}, SetsCase{"file_sets_alone", {{{"a", "*b", "*c"}, 5}, {{"d", "e"}, 3}}, 13, 10},
        SetsCase{
            "files_inside_a_spare_folder", {{{"A/", "*B/"}, 10}, {{"A/x", "*B/x"}, 4}, {{"A/y", "B/y"}, 6}}, 10, 10},
        SetsCase{"a_copy_outside_the_folders_still_frees", {{{"A/", "B/"}, 10}, {{"A/x", "B/x", "*C/x"}, 4}}, 14, 4},
        SetsCase{"nested_folder_sets",
                 {{{"A/", "*B/"}, 10}, {{"A/s/", "B/s/", "*C/s/"}, 6}, {{"A/s/x", "B/s/x", "C/s/x"}, 2}},
                 16,
                 16},
        SetsCase{"a_name_that_only_starts_like_the_folder", {{{"A/", "B/"}, 10}, {{"A/x", "B2/x"}, 4}}, 14, 0},
        SetsCase{"ticked_file_outside_a_ticked_folder", {{{"*A/", "*B/"}, 10}, {{"A/x", "*B2/x"}, 4}}, 14, 24},
        SetsCase{"the_kept_folder_keeps_its_files_countable", {{{"*A/", "B/"}, 10}, {{"*A/x", "B/x"}, 4}}, 10, 10}),
    [](const ::testing::TestParamInfo<SetsCase> &info) { return std::string(info.param.name); });
