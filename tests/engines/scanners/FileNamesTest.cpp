// Every finder over names that path texts get wrong: a "%" that is not a
// percent-encoding ("100%.bin", "a%41.bin") and names that are not UTF-8
// (a file, and a folder whose files must be found too). Each scan must list
// every such file, by a URL that names exactly its bytes.
#include "ScanHarness.h"

#include "engines/duplicates/DuplicateService.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "engines/similar/SimilarService.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tests write 6 of these, which lands between the 5 and 100 limits of the second large-file
// category.
constexpr qint64 kMiB = 1024 * 1024;

// Writes `content` at `path` (bytes, as the file system takes them), making
// the folders on the way.
void writeRaw(const QByteArray &path, const QByteArray &content)
{
    // Starting at index 1 skips the root slash; "/a/b/c" makes "/a", then "/a/b". The result of
    // mkdir is ignored because most folders already exist, and a folder that could not be made
    // shows up when the open below fails.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
    // The system call takes the bytes unchanged, so no text conversion can alter a name before the
    // scan sees it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed assertion leaves only this helper, and the calling test goes on. The path is
    // printed in hex because its bytes may not be readable text.
    ASSERT_GE(fd, 0) << path.toHex().constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// The names under test, below the folder a scan walks; `extension` makes
// them pictures for the similar-picture scan.
QList<QByteArray> trickyNames(const QByteArray &extension)
{
    // Decoding "a%41" as a percent-encoding would give "aA", a different file. The byte e9
    // followed by a space is not valid UTF-8, and ff and fe never occur in UTF-8 at all. The e9
    // sits in a folder name, so the walk has to get through that folder to reach the inner file.
    // "plain" is the ordinary name for comparison.
    return {"100%" + extension, "a%41" + extension, "caf\xe9 dir/inner" + extension, "\xff\xfe" + extension,
            "plain" + extension};
}

// Draws the same uneven black and grey shapes on each call and returns them as PNG bytes, so files
// written from one result are identical pictures.
QByteArray samePicture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 20, 48, Qt::black);
    painter.fillRect(40, 10, 24, 20, Qt::darkGray);
    // Painting has to be finished before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

enum class Finder { LargeAndOld, Duplicates, Similar };

struct FinderCase {
    const char *name;
    Finder finder;
    const char *version;
};

// Runs one finder in one variant per case. The duplicate and similar services are reset both
// before and after a case, so neither earlier tests nor later ones share their state. The base
// fixture is set up first and torn down last.
class FileNames : public HomeFixture, public ::testing::WithParamInterface<FinderCase>
{
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        DuplicateService::resetForTesting();
        SimilarService::resetPathForTesting();
    }
    void TearDown() override
    {
        DuplicateService::resetForTesting();
        SimilarService::resetPathForTesting();
        HomeFixture::TearDown();
    }

    // The folder the case's scan walks (for "regular" too).
    QString scannedFolder() const
    {
        switch (GetParam().finder) {
        case Finder::LargeAndOld: return home(QStringLiteral("docs"));
        case Finder::Duplicates: return paths->path(Paths::Location::Documents);
        case Finder::Similar:
            // The similar scan walks Pictures for "pro" but Desktop for the other variant, so the
            // test files have to go where that variant looks.
            return paths->path(QLatin1String(GetParam().version) == QLatin1String("pro") ? Paths::Location::Pictures
                                                                                         : Paths::Location::Desktop);
        }
        return {};
    }

    // Every file path the scan listed, as bytes relative to the scanned folder.
    QSet<QByteArray> found(const QList<DetailInfoRef> &records) const
    {
        // The trailing slash keeps a sibling that merely begins with the folder's name from
        // matching.
        const QByteArray base = Service::encodeFileName(scannedFolder()) + '/';
        QSet<QByteArray> names;
        for (const DetailInfoRef &d : records) {
            // Turning the URL back into file system bytes is the point of the check: a URL that
            // lost or changed a byte gives a name that the expected set does not hold.
            const QByteArray path = Service::encodeFileName(Service::localFilePath(d->url));
            if (path.startsWith(base) && !path.endsWith('/'))
                names.insert(path.mid(base.size()));
        }
        return names;
    }

    QSet<QByteArray> runLargeAndOld()
    {
        const auto scan = [](auto &&...args) { LargeAndOldFileService::scanLargeAndOldFile(args...); };
        const FeatureInfo f = feature(6,
                                      {category(0, CategoryKind::LargeAndOldFilesLargeThan100),
                                       category(1, CategoryKind::LargeAndOldFilesBetween5To100)});
        auto log = runScan(scan, f, QLatin1String(GetParam().version));
        QList<DetailInfoRef> records;
        // Results of both categories are joined. The 6 MiB files belong in the second, and the
        // first is there to show nothing goes astray.
        for (const auto &[list, totals] : log->results)
            records += list;
        return found(records);
    }

    QSet<QByteArray> runDuplicates()
    {
        // The done callback may run on another thread, so the result is written and read under the
        // mutex. An empty optional means the scan has not finished.
        std::optional<FeatureInfo> result;
        std::mutex mutex;
        const auto queue = DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
        DuplicateService::scanDuplicate(
            dupFeature(), QLatin1String(GetParam().version), {}, {}, {},
            [&](const FeatureInfo &f, qint64) {
                std::lock_guard lock(mutex);
                result = f;
            },
            queue);
        // ASSERT macros need a void function, so this uses EXPECT and the code below still has to
        // cope with an absent result.
        EXPECT_TRUE(testsupport::spinUntil([&] {
            std::lock_guard lock(mutex);
            return result.has_value();
        }));
        std::lock_guard lock(mutex);
        QList<DetailInfoRef> copies;
        // Only the first category, "All", is read. Its details are sets of equal files, and the
        // files themselves are the children of each set.
        if (result)
            for (const DetailInfoRef &set : result->categoryInfo.value(0).details)
                copies += set->children;
        return found(copies);
    }

    QSet<QByteArray> runSimilar()
    {
        std::optional<FeatureInfo> result;
        std::mutex mutex;
        const auto queue = DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
        FeatureInfo f;
        f.finder = 7;
        f.kind = FeatureKind::Similar;
        SimilarService::scanSimilar(
            f, QLatin1String(GetParam().version), {}, {}, {},
            [&](const FeatureInfo &done, qint64) {
                std::lock_guard lock(mutex);
                result = done;
            },
            queue);
        EXPECT_TRUE(testsupport::spinUntil([&] {
            std::lock_guard lock(mutex);
            return result.has_value();
        }));
        std::lock_guard lock(mutex);
        QList<DetailInfoRef> pictures;
        // Here each category is one group of similar pictures, and its details are the pictures
        // themselves, one level shallower than in the duplicate result.
        if (result)
            for (const CategoryInfo &group : result->categoryInfo)
                pictures += group.details;
        return found(pictures);
    }

    // Each category's finder number is its index, because the size is read before the append:
    // "All" gets 0 and "Other" gets 6. runDuplicates depends on "All" being first.
    static FeatureInfo dupFeature()
    {
        FeatureInfo f;
        f.finder = 8;
        f.kind = FeatureKind::Duplicate;
        for (const char *title : {"All", "File", "Picutre", "Medias", "Documents", "Folder", "Other"}) {
            CategoryInfo c;
            c.finder = f.categoryInfo.size();
            c.title = QLatin1String(title);
            f.categoryInfo.append(c);
        }
        return f;
    }
};

} // namespace

TEST_P(FileNames, EveryFileIsListedByItsOwnBytes)
{
    const QByteArray folder = Service::encodeFileName(scannedFolder());
    const bool pictures = GetParam().finder == Finder::Similar;
    // Large files for the large-and-old scan, identical ones for the
    // duplicate scan, one picture under every name for the similar scan.
    const QByteArray content = pictures ? samePicture() : QByteArray(6 * kMiB, 'z');
    const QList<QByteArray> names = trickyNames(pictures ? ".png" : ".bin");
    for (const QByteArray &name : names)
        writeRaw(folder + '/' + name, content);

    QSet<QByteArray> listed;
    switch (GetParam().finder) {
    case Finder::LargeAndOld: listed = runLargeAndOld(); break;
    case Finder::Duplicates: listed = runDuplicates(); break;
    case Finder::Similar: listed = runSimilar(); break;
    }
    // Comparing whole sets catches a missing file as well as a listed name that was never written.
    const QSet<QByteArray> expected(names.begin(), names.end());
    EXPECT_EQ(listed, expected);
    // Looks up each listed name on disk by its raw bytes, which proves the reported name leads to
    // a real entry. lstat does not follow links.
    for (const QByteArray &name : listed) {
        struct stat st {};
        EXPECT_EQ(::lstat((folder + '/' + name).constData(), &st), 0) << name.toHex().constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Finders, FileNames,
                         ::testing::Values(FinderCase{"LargeAndOldPro", Finder::LargeAndOld, "pro"},
                                           FinderCase{"LargeAndOldRegular", Finder::LargeAndOld, "regular"},
                                           FinderCase{"DuplicatesPro", Finder::Duplicates, "pro"},
                                           FinderCase{"DuplicatesRegular", Finder::Duplicates, "regular"},
                                           FinderCase{"SimilarPro", Finder::Similar, "pro"},
                                           FinderCase{"SimilarRegular", Finder::Similar, "regular"}),
                         [](const auto &info) { return std::string(info.param.name); });
