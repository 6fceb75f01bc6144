/*
 * Gives the clean tests a screen that records, files with matching records, and a shared client
 * that refuses to install a helper. SetUp puts the client in place, the test builds its records,
 * and the clean then calls the screen from its own threads and from the main queue. One mutex
 * guards all that the screen has recorded, and its getters return copies, so a test can read them
 * while a clean is running. The last functions change files behind a record's back or read a
 * folder through the real walker.
 */
#include "CleanTestSupport.h"

#include "core/DispatchQueue.h"
#include "fs/FolderServices.h"
#include "privileged/HelperInstaller.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

#include <gtest/gtest.h>

namespace cleantest {

// The private recorders each take the mutex, which is not recursive, so they have to run before
// the lock below. They also check that m_allFinish is still 0, so it may go up only after them; a
// second allFinish therefore turns their order flags false.
void RecordingScreen::allFinish(const CleanOutcome &outcome)
{
    // Each part of the outcome is recorded as a report of its own, the way
    // the tests read them; they all come in this one call.
    if (outcome.helperFailure)
        helperFailed(*outcome.helperFailure);
    if (outcome.changed > 0)
        skipped(outcome.changed);
    if (!outcome.heldMounts.isEmpty())
        heldMounts(outcome.heldMounts);
    // Recorded even when it is 0, unlike the skipped count, so there is one entry for each
    // allFinish.
    freed(outcome.freed);
    std::lock_guard lock(m_mutex);
    ++m_allFinish;
    // The flag only ever goes from true to false: one call on a wrong thread stays visible
    // whatever follows.
    m_allFinishOnMain = m_allFinishOnMain && DispatchQueue::isMainThread();
    // The last outcome replaces these three, while the lists filled by the recorders above keep
    // growing.
    m_finished = outcome.left;
    m_inViews = outcome.inViews;
    m_copiesLeft = outcome.copiesLeft;
}

void RecordingScreen::progress(qint64 size, const QString &path)
{
    // The hook is copied under the lock and called after it is released, so it may use the
    // screen's getters or set another hook without a deadlock.
    std::function<void(const QString &)> hook;
    {
        std::lock_guard lock(m_mutex);
        m_reportsOffMain = m_reportsOffMain && !DispatchQueue::isMainThread();
        m_progress.append({size, path});
        hook = m_onProgress;
    }
    if (hook)
        hook(path);
}

// An empty function turns the hook off. A report that has already copied the old hook may still
// call it once after this returns.
void RecordingScreen::setOnProgress(std::function<void(const QString &path)> hook)
{
    std::lock_guard lock(m_mutex);
    m_onProgress = std::move(hook);
}

void RecordingScreen::percent(float percent)
{
    std::lock_guard lock(m_mutex);
    // Shared with progress(): one report of either kind on the main thread makes it false for
    // both.
    m_reportsOffMain = m_reportsOffMain && !DispatchQueue::isMainThread();
    m_percents.append(percent);
}

void RecordingScreen::skipped(qint64 count)
{
    std::lock_guard lock(m_mutex);
    m_skippedInOrder = m_skippedInOrder && DispatchQueue::isMainThread() && m_allFinish == 0;
    m_skipped.append(count);
}

void RecordingScreen::heldMounts(const QStringList &items)
{
    std::lock_guard lock(m_mutex);
    m_heldMountsInOrder = m_heldMountsInOrder && DispatchQueue::isMainThread() && m_allFinish == 0;
    m_heldMounts += items;
}

QStringList RecordingScreen::heldMountItems() const
{
    std::lock_guard lock(m_mutex);
    // A report on the wrong thread or too late thus looks like missing items. A test that expects
    // no items cannot tell the two apart.
    return m_heldMountsInOrder ? m_heldMounts : QStringList();
}

QList<CleanOutcome::InView> RecordingScreen::inViews() const
{
    std::lock_guard lock(m_mutex);
    return m_inViews;
}

QList<CleanOutcome::LeftCopy> RecordingScreen::copiesLeft() const
{
    std::lock_guard lock(m_mutex);
    return m_copiesLeft;
}

void RecordingScreen::freed(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_freedInOrder = m_freedInOrder && DispatchQueue::isMainThread() && m_allFinish == 0;
    m_freed.append(bytes);
}

QList<qint64> RecordingScreen::freedReports() const
{
    std::lock_guard lock(m_mutex);
    return m_freed;
}

bool RecordingScreen::freedInOrder() const
{
    std::lock_guard lock(m_mutex);
    return m_freedInOrder;
}

QList<qint64> RecordingScreen::skippedCounts() const
{
    std::lock_guard lock(m_mutex);
    return m_skipped;
}

bool RecordingScreen::skippedInOrder() const
{
    std::lock_guard lock(m_mutex);
    return m_skippedInOrder;
}

void RecordingScreen::helperFailed(HelperFailure reason)
{
    std::lock_guard lock(m_mutex);
    m_helperFailuresInOrder = m_helperFailuresInOrder && DispatchQueue::isMainThread() && m_allFinish == 0;
    m_helperFailures.append(reason);
}

QList<HelperFailure> RecordingScreen::helperFailures() const
{
    std::lock_guard lock(m_mutex);
    return m_helperFailures;
}

bool RecordingScreen::helperFailuresInOrder() const
{
    std::lock_guard lock(m_mutex);
    return m_helperFailuresInOrder;
}

bool RecordingScreen::waitForAllFinish()
{
    // allFinish is expected on the main queue, which the waiting test has to keep running itself;
    // simply blocking here would hold it back.
    const bool came = testsupport::spinUntil([&] { return allFinishCount() > 0; });
    // This condition never holds, so the queue runs for the full 50 ms. The answer in came is
    // already fixed and does not depend on it.
    testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(50));
    return came;
}

int RecordingScreen::allFinishCount() const
{
    std::lock_guard lock(m_mutex);
    return m_allFinish;
}

QList<CategoryInfo> RecordingScreen::finished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

QList<RecordingScreen::Progress> RecordingScreen::progresses() const
{
    std::lock_guard lock(m_mutex);
    return m_progress;
}

QList<float> RecordingScreen::percents() const
{
    std::lock_guard lock(m_mutex);
    return m_percents;
}

// Takes no lock of its own, since percents() does and hands back a copy; locking here as well
// would deadlock. The sum is made of floats, so compare it with EXPECT_FLOAT_EQ.
float RecordingScreen::percentTotal() const
{
    float total = 0;
    for (float p : percents())
        total += p;
    return total;
}

bool RecordingScreen::reportsOffMainThread() const
{
    std::lock_guard lock(m_mutex);
    return m_reportsOffMain;
}

bool RecordingScreen::allFinishOnMainThread() const
{
    std::lock_guard lock(m_mutex);
    return m_allFinishOnMain;
}

// m_root is built from m_dir, so m_dir must stay declared before it. QTemporaryDir removes the
// whole tree when the fixture goes.
Fixture::Fixture() : m_root(m_dir.path() + QStringLiteral("/home"))
{
    testsupport::makeDir(m_root);
}

// The bytes written equal the size in the record, so the record and the disk agree at the start.
DetailInfoRef Fixture::file(const QString &relative, qint64 size, qint64 findex, int state, bool canModify)
{
    testsupport::writeFile(path(relative), QByteArray(size, 'x'));
    return DetailInfo::make({.state = state,
                             .findex = findex,
                             .title = relative,
                             .size = size,
                             .kind = DetailKind::File,
                             .url = QUrl::fromLocalFile(path(relative)),
                             .description = {},
                             .canModify = canModify,
                             .childrenInfos = {}});
}

// Sizes {100, 200} give part0 and part1 and a record of 300. The folder comes into being only
// through its files, so an empty list gives a record with nothing on the disk.
DetailInfoRef Fixture::folder(const QString &relative, const QList<qint64> &sizes, qint64 findex, int state,
                              bool canModify)
{
    qint64 total = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        testsupport::writeFile(path(relative + QStringLiteral("/part%1").arg(i)), QByteArray(sizes.at(i), 'x'));
        total += sizes.at(i);
    }
    return DetailInfo::make({.state = state,
                             .findex = findex,
                             .title = relative,
                             .size = total,
                             .kind = DetailKind::Folder,
                             .url = QUrl::fromLocalFile(path(relative)),
                             .description = {},
                             .canModify = canModify,
                             .childrenInfos = {}});
}

// Nothing is written or removed here, so the caller must not have made the path. The size of 10 is
// only a claim of the record.
DetailInfoRef Fixture::missing(const QString &relative, qint64 findex, int state, bool canModify)
{
    return DetailInfo::make({.state = state,
                             .findex = findex,
                             .title = relative,
                             .size = 10,
                             .kind = DetailKind::File,
                             .url = QUrl::fromLocalFile(path(relative)),
                             .description = {},
                             .canModify = canModify,
                             .childrenInfos = {}});
}

DetailInfoRef Fixture::parent(const QString &title, qint64 findex, QList<DetailInfoRef> children)
{
    // Added up before children is moved into the record, which leaves the parameter unusable.
    qint64 total = 0;
    for (const DetailInfoRef &child : children)
        total += child->size;
    auto record = DetailInfo::make({.state = 0,
                                    .findex = findex,
                                    .title = title,
                                    .size = total,
                                    .description = {},
                                    .childrenInfos = {},
                                    .children = std::move(children)});
    // Read from the record, as the parameter has been moved from. Without children the URL is
    // empty, because first() must not be called on an empty list.
    record->url = record->children.isEmpty() ? QUrl() : record->children.first()->url;
    return record;
}

bool Fixture::exists(const QString &relative) const
{
    return QFileInfo::exists(path(relative));
}

CategoryInfo category(qint64 finder, const QString &title, QList<DetailInfoRef> details, CategoryKind type)
{
    CategoryInfo c;
    c.finder = finder;
    c.title = title;
    c.type = type;
    c.details = std::move(details);
    // Goes over c.details, since details was moved from. Only top records are added: a parent's
    // size already includes its children.
    for (const DetailInfoRef &d : c.details)
        c.size += d->size;
    return c;
}

// Keeps order and duplicates, so comparing the result with a list also checks the order.
QStringList titles(const QList<DetailInfoRef> &details)
{
    QStringList list;
    for (const DetailInfoRef &d : details)
        list.append(d->title);
    return list;
}

// The file is overwritten in place, so it stays the same file under the same name. An ASSERT that
// fails returns from this helper only; the calling test runs on with the failure noted.
void rewriteUnderSizeAndDate(const QString &path)
{
    const QDateTime date = QFileInfo(path).lastModified();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    // An empty file has no bytes to change, so the call would prove nothing.
    ASSERT_FALSE(bytes.isEmpty());
    // readAll leaves the position at the end; without going back the write would append and double
    // the size.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(QByteArray(bytes.size(), '#')), bytes.size());
    ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
}

// Unlike the rewrite in place, the name leads to a different file afterwards. The size and date
// are read from the old file, so both must be taken before the rename.
void renamedOverWithOtherBytes(const QString &path)
{
    const QFileInfo info(path);
    const QString other = path + QStringLiteral(".new");
    testsupport::writeFile(other, QByteArray(info.size(), '#'));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(info.lastModified(), QFileDevice::FileModificationTime));
    // std::rename replaces an existing file, which QFile::rename refuses to do. The new file lies
    // in the same folder, so the move does not cross file systems.
    ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
}

QList<qint64> findexes(const QList<DetailInfoRef> &details)
{
    QList<qint64> list;
    for (const DetailInfoRef &d : details)
        list.append(d->findex);
    return list;
}

namespace {
// Answers a request to install with a refusal code at once and starts nothing.
class RefusingInstaller final : public HelperInstaller
{
public:
    QString bundledHelperVersion() override { return {}; }
    int installHelperTool() override { return InteractionNotAllowed; }
};
} // namespace

void CleanTest::SetUp()
{
    XPCUtil::Configuration c;
    c.serviceName = QStringLiteral("ZentidyPro");
    // A path under a folder that should not exist, so no helper can be listening there.
    c.socketPath = QStringLiteral("/nonexistent/zentidy-test.sock");
    c.installer = std::make_shared<RefusingInstaller>();
    c.print = [](const QString &) {};
    useClient(c);
}

// Drops the client, so one that a test put in place does not carry over into the next test.
void CleanTest::TearDown()
{
    XPCUtil::setMainForTesting(nullptr);
}

void HomeCleanTest::SetUp()
{
    CleanTest::SetUp();
    // Both take the address of a member of this test object, so they must be cleared again before
    // it is destroyed.
    Paths::setCurrentForTesting(&m_paths);
    Volumes::setCurrentForTesting(&m_volumes);
}

// Undoes SetUp in reverse. gtest destroys the object after this, and pointers left in place would
// dangle.
void HomeCleanTest::TearDown()
{
    Volumes::setCurrentForTesting(nullptr);
    Paths::setCurrentForTesting(nullptr);
    CleanTest::TearDown();
}

void CleanTest::useClient(XPCUtil::Configuration configuration)
{
    XPCUtil::setMainForTesting(XPCUtil::create(std::move(configuration)));
}

FeatureInfo largeAndOldFeature()
{
    FeatureInfo feature;
    feature.finder = 6;
    // Each category is numbered by the list's size before it is appended, so the four get 0 to 3
    // in the order written here.
    for (const CategoryKind kind :
         {CategoryKind::LargeAndOldFilesLargeThan100, CategoryKind::LargeAndOldFilesBetween5To100,
          CategoryKind::LargeAndOldFilesOldThan1Year, CategoryKind::LargeAndOldFilesOldThan30Days})
        feature.categoryInfo.append(category(feature.categoryInfo.size(), QStringLiteral("c"), {}, kind));
    return feature;
}

QList<DetailInfoRef> walkOneLevel(const QString &folder)
{
    static const URLResourceKeys keys{URLResourceKey::IsPackage, URLResourceKey::IsDirectory, URLResourceKey::FileSize,
                                      URLResourceKey::LocalizedName, URLResourceKey::Path};
    // The same URL, with its closing slash, is passed in and later used as the key to look up the
    // records, so the two cannot differ in spelling.
    const QUrl root = QUrl::fromLocalFile(folder + QLatin1Char('/'));
    QList<DetailInfoRef> records;
    FolderServices::urlsInfoList(
        {root}, 0, keys, FolderServices::SkipsSubdirectoryDescendants, 77, [](const QString &, qint64) {}, [](float) {},
        [](const URLResourceValues &, DirectoryEnumerator *) { return true; },
        [&](const FolderServices::RecordsByRoot &found, const FolderServices::TotalsByRoot &) {
            // records is captured by reference and returned right after the call, so this relies
            // on the callback having run before urlsInfoList returns.
            records = found.value(root);
        });
    return records;
}

} // namespace cleantest
