/*
 * Runs scans and cleans through PrivacyService on browser profiles built under a Home, and checks
 * the reports, the rows left behind and the running state. scan() starts a scan on a concurrent
 * queue and serves the main thread until the result is in, so a test gets a finished ScanRun;
 * HeldQueue holds work back, so a test can act between queueing and running. A clean takes the
 * FeatureInfo of a scan after the test has ticked groups in it, updates that same object and
 * reports later on the main queue. Scan state, busy timeout and cookie store are shared through
 * static calls, so the fixture sets them around the tests.
 */
#include "engines/privacy/CookieStore.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/PrivacyService.h"
#include "engines/privacy/SQLiteUtil.h"

#include "PrivacyFixtures.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <unistd.h>

using namespace privacyfixtures;

namespace {

// ScanStatus holds the scan state under this number, so it has to equal the finder of the scanned
// feature: the stop test sets the state by it, and others read the end state by it.
constexpr qint64 kPrivacyFeature = 10;

FeatureInfo privacyFeature()
{
    FeatureInfo f;
    f.finder = kPrivacyFeature;
    f.title = "Privacy";
    f.description = "Browser traces";
    f.image = "privacy";
    // A category that belongs to no browser. The scan has to replace the list and not add to it,
    // which is why a Home without profiles must give no titles at all.
    f.categoryInfo = {CategoryInfo(0, 0, "from registry", "", std::nullopt, 0, "", CategoryKind::Clean, {})};
    return f;
}

// Starts with values no finished scan reports: a total of -1 tells "not called" from a scan that
// found 0 bytes, and an empty result tells that the completion is still due.
struct ScanRun {
    QList<float> percents;
    std::optional<FeatureInfo> result;
    qint64 total = -1;
    bool progressCalled = false;
    bool singleDoneCalled = false;
};

ScanRun scan(const std::function<void()> &whileRunning = {})
{
    ScanRun run;
    // The scan body runs off the main thread here, which gives the main-thread checks in the
    // callbacks their meaning: the reports have to be passed back across threads.
    const auto queue = DispatchQueue::create("scanDispatch", DispatchQueue::Attribute::Concurrent);
    PrivacyService::scanPrivacy(
        privacyFeature(), "pro", [&](const QString &, qint64) { run.progressCalled = true; },
        [&](float step) {
            EXPECT_TRUE(DispatchQueue::isMainThread());
            run.percents.append(step);
        },
        [&](int, qint64) { run.singleDoneCalled = true; },
        [&](const FeatureInfo &f, qint64 total) {
            EXPECT_TRUE(DispatchQueue::isMainThread());
            run.result = f;
            run.total = total;
        },
        queue);
    if (whileRunning)
        whileRunning();
    // The callbacks arrive on the main thread, which is this one, so it has to keep serving its
    // queue; simply blocking would hold up the very result it waits for. They also write into the
    // local run by reference, so the wait comes before the return.
    EXPECT_TRUE(testsupport::spinUntil([&] { return run.result.has_value(); }));
    return run;
}

// Keeps the order of the categories, so comparing with a literal list checks the order of the
// browsers as well as their presence.
QStringList categoryTitles(const FeatureInfo &f)
{
    QStringList list;
    for (const auto &c : f.categoryInfo)
        list.append(c.title);
    return list;
}

// A queue that keeps its items until the test runs them.
class HeldQueue : public DispatchQueue
{
public:
    HeldQueue() : DispatchQueue(QStringLiteral("held"), DispatchQoS::Default) {}
    bool isSerial() const override { return true; }
    // Returns without running anything, so the caller sees the state between queueing and start
    // for as long as it likes.
    void async(Work work) override { items.append(std::move(work)); }
    // Runs at once on the calling thread, ahead of items still held by async().
    void sync(Work work) override { work(); }
    void runAll()
    {
        // The list is swapped out before the loop. Work that queues more work while it runs then
        // appends to the fresh list, which neither disturbs the iteration nor runs before the next
        // runAll().
        const QList<Work> now = std::exchange(items, {});
        for (const Work &work : now)
            work();
    }
    QList<Work> items;
};

} // namespace

class PrivacyServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A statement that meets a locked database gives up after 50 ms, which keeps a failing
        // case short.
        SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50));
        // Scan state outlives a test, so a suspend or end left by one test would otherwise be the
        // starting point of the next.
        Service::ScanStatus::resetForTesting();
    }
    // A store installed by one test must not serve the next one's Safari listing.
    void TearDown() override { CookieStore::setSharedForTesting(nullptr); }
};

TEST_F(PrivacyServiceTest, WithoutAnyBrowserProfileNothingIsListed)
{
    Home home;
    const ScanRun run = scan();
    // Scan progress comes as steps to be added up, here two of a third each, whereas a clean
    // reports the running sum 1/3, then 2/3.
    EXPECT_EQ(run.percents, (QList<float>{1.0f / 3.0f, 1.0f / 3.0f}));
    ASSERT_TRUE(run.result);
    EXPECT_EQ(categoryTitles(*run.result), QStringList()) << "no Safari where there is none";
    EXPECT_EQ(run.total, 0);
    EXPECT_FALSE(run.progressCalled);
    EXPECT_FALSE(run.singleDoneCalled);
    EXPECT_EQ(Service::ScanStatus::value(kPrivacyFeature), rawValue(ScanState::end));
}

TEST_F(PrivacyServiceTest, SafariIsListedOnlyWhereItsLibraryIs)
{
    // Both scans use the same Home, so the library made between them is the one difference that
    // can bring Safari into the list.
    Home home(Paths::Table::MacOS);
    EXPECT_EQ(categoryTitles(*scan().result), QStringList());
    makeSafariLibrary(home);
    const ScanRun run = scan();
    ASSERT_EQ(categoryTitles(*run.result), QStringList{"Safari"});
    EXPECT_EQ(run.result->categoryInfo[0].finder, 0);
    // The group count does not depend on what was found: SafariTest expects the same eight for a
    // Safari without data.
    EXPECT_EQ(run.result->categoryInfo[0].details.size(), 8);
}

TEST_F(PrivacyServiceTest, AStoppedScanListsNoFurther)
{
    Home home;
    makeChromeProfile(home);
    makeFirefoxProfile(home);
    // Holding the work makes the stop land before the scan body starts. On a concurrent queue the
    // suspend could come after the listing was already done, and the outcome would depend on
    // timing.
    auto queue = std::make_shared<HeldQueue>();
    std::optional<FeatureInfo> result;
    qint64 total = -1;
    PrivacyService::scanPrivacy(
        privacyFeature(), "pro", {}, {}, {},
        [&](const FeatureInfo &f, qint64 t) {
            result = f;
            total = t;
        },
        queue);
    // Set after scanPrivacy() has queued the work and before runAll(), so the body finds the
    // suspend when it runs.
    Service::ScanStatus::setValue(kPrivacyFeature, ScanState::suspend);
    queue->runAll();
    ASSERT_TRUE(testsupport::spinUntil([&] { return result.has_value(); })) << "a stopped scan still ends";
    // Counts traces and not categories: a stopped scan may still hand over browsers and groups, as
    // long as nothing is listed inside them.
    qint64 traces = 0;
    for (const CategoryInfo &c : result->categoryInfo)
        for (const DetailInfoRef &g : c.details)
            traces += g->children.size();
    EXPECT_EQ(traces, 0);
    EXPECT_EQ(total, 0);
    EXPECT_FALSE(PrivacyService::isRunning());
}

TEST_F(PrivacyServiceTest, FoundBrowsersAreNumberedAndSizedInOrder)
{
    Home home(Paths::Table::MacOS);
    makeChromeProfile(home);
    makeSafariLibrary(home);
    const ScanRun run = scan();
    ASSERT_TRUE(run.result);
    const FeatureInfo &f = *run.result;
    EXPECT_EQ(categoryTitles(f), (QStringList{"Chrome", "Safari"})) << "Firefox has no profile";
    EXPECT_EQ(f.categoryInfo[0].finder, 0);
    // Numbers follow the browsers found, not a fixed place per browser: with no Firefox profile
    // Safari moves up and gets 1.
    EXPECT_EQ(f.categoryInfo[1].finder, 1);
    // Sizes have to agree on three levels: the groups add up to their category, the categories to
    // the sum, and the sum to the total handed to the completion.
    qint64 sum = 0;
    for (const auto &c : f.categoryInfo) {
        qint64 groups = 0;
        for (const auto &g : c.details)
            groups += g->size;
        EXPECT_EQ(c.size, groups) << c.title.toStdString();
        sum += c.size;
    }
    // Without this the equalities would also hold for a scan that found nothing, as 0 equals 0.
    EXPECT_GT(sum, 0);
    EXPECT_EQ(run.total, sum);
    // Title, description and image come from the feature passed in; the scan has to carry them
    // over while it replaces the categories.
    EXPECT_EQ(f.title, "Privacy");
    EXPECT_EQ(f.description, "Browser traces");
    EXPECT_EQ(f.image, "privacy");
    EXPECT_EQ(Service::ScanStatus::value(kPrivacyFeature), rawValue(ScanState::end));
}

TEST_F(PrivacyServiceTest, CleanErasesCheckedTracesAndReportsOnTheMainQueue)
{
    Home home(Paths::Table::MacOS);
    const ChromeProfile chrome = makeChromeProfile(home);
    const FirefoxProfile firefox = makeFirefoxProfile(home);
    const SafariLibrary safari = makeSafariLibrary(home);
    auto store = std::make_shared<MemoryCookieStore>(QList<HTTPCookie>{{"sid", "v", ".a.test", "/", std::nullopt}});
    CookieStore::setSharedForTesting(store);
    FeatureInfo feature = *scan().result;
    ASSERT_EQ(categoryTitles(feature), (QStringList{"Chrome", "Firefox", "Safari"}));
    // Three kinds of request in one clean: a whole group of Chrome, one single Firefox cookie by
    // its index, and a whole Safari group that lives in the cookie store and not in a file.
    checkWhole(feature.categoryInfo[0], "Visit History");
    check(feature.categoryInfo[1], "Cookies", {0});
    checkWhole(feature.categoryInfo[2], "Cookies");

    QList<double> progress;
    std::optional<std::pair<qint64, int>> done;
    // Measured after the scan and right before the clean, so that the difference taken afterwards
    // covers the erase alone.
    const qint64 used = testsupport::usedBytes(home.root());
    PrivacyService::cleanBrowser(
        feature, [&](double f) { progress.append(f); },
        [&](qint64 size, int count) {
            done = std::pair{size, count};
        });
    EXPECT_FALSE(done) << "reports arrive later, on the main queue";
    ASSERT_TRUE(testsupport::spinUntil([&] { return done.has_value(); }));
    // Running fractions over three browsers; the last third is told by the completion and gets no
    // progress value of its own.
    EXPECT_EQ(progress, (QList<double>{1.0 / 3.0, 2.0 / 3.0}));
    // The count adds up Chrome's four visits, the one ticked Firefox cookie and the one cookie in
    // the store.
    EXPECT_EQ(*done, (std::pair<qint64, int>{used - testsupport::usedBytes(home.root()), 4 + 1 + 1}))
        << "the bytes are what left the disk";
    EXPECT_EQ(countRows(chrome.history, "visits"), 0);
    // Of three Firefox cookies the ticked one is gone, so the unticked two must remain.
    EXPECT_EQ(countRows(firefox.cookies, "moz_cookies"), 2);
    EXPECT_TRUE(store->cookies().isEmpty());
    // The clean works on the caller's object: the ticks are gone and the sizes are recomputed, so
    // a list shown from it needs no new scan.
    for (const auto &c : feature.categoryInfo) {
        EXPECT_EQ(c.state, 0) << c.title.toStdString();
        qint64 groups = 0;
        for (const auto &g : c.details)
            groups += g->size;
        EXPECT_EQ(c.size, groups);
    }
    Q_UNUSED(safari);
}

TEST_F(PrivacyServiceTest, CleanGivesCategoriesToTheirBrowserByTitleOnly)
{
    Home home(Paths::Table::MacOS);
    makeSafariLibrary(home);
    auto store = std::make_shared<MemoryCookieStore>(
        QList<HTTPCookie>{{"a", "v", ".a.test", "/", std::nullopt}, {"b", "v", ".b.test", "/", std::nullopt}});
    CookieStore::setSharedForTesting(store);
    FeatureInfo scanned = *scan().result;
    ASSERT_EQ(categoryTitles(scanned), (QStringList{"Safari"}));

    // Two categories titled "Safari" (one cookie each), one of another title, one without groups.
    FeatureInfo feature = scanned;
    // Both lists are read from the same store and hold cookies a and b. Dropping the last from one
    // and the first from the other leaves a in the first and b in the second, so emptying the
    // store takes both categories.
    CategoryInfo first = PrivacyInfos::getSafariInfoList("Safari", "safari", "");
    CategoryInfo second = PrivacyInfos::getSafariInfoList("Safari", "safari", "");
    group(first, "Cookies")->children.removeLast();
    group(second, "Cookies")->children.removeFirst();
    // The cookie left over was second in its list; its index is set back to 0 to match its new
    // place.
    group(second, "Cookies")->children[0]->findex = 0;
    for (CategoryInfo *c : {&first, &second}) {
        // Cookies count 512 bytes apiece in the listing, so a group cut down to one cookie is
        // given 512.
        group(*c, "Cookies")->size = 512;
        checkWhole(*c, "Cookies");
    }
    // Everything in this category is ticked, so its unknown title is the one reason left for
    // erasing nothing.
    CategoryInfo other = PrivacyInfos::categorySkeleton("Opera", "opera", "");
    other.state = 1;
    for (const auto &g : other.details)
        g->state = 1;
    // Bears a known browser's title and non-zero numbers but no groups, so the zero state and size
    // checked below show that the clean really resets it.
    CategoryInfo empty(1, 3, "Chrome", "chrome", std::nullopt, 77, "", CategoryKind::Clean, {});
    feature.categoryInfo = {first, second, empty};
    std::optional<std::pair<qint64, int>> done;
    PrivacyService::cleanBrowser(feature, {}, [&](qint64 size, int count) { done = std::pair{size, count}; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return done.has_value(); }));
    EXPECT_EQ(*done, (std::pair<qint64, int>{0, 2}))
        << "both Safari categories, added up; cookies held in memory give no disk back";
    EXPECT_TRUE(store->cookies().isEmpty());
    EXPECT_EQ(feature.categoryInfo[2].state, 0) << "a category without groups";
    EXPECT_EQ(feature.categoryInfo[2].size, 0);

    feature.categoryInfo = {other};
    done.reset();
    QList<double> progress;
    PrivacyService::cleanBrowser(
        feature, [&](double f) { progress.append(f); },
        [&](qint64 size, int count) {
            done = std::pair{size, count};
        });
    ASSERT_TRUE(testsupport::spinUntil([&] { return done.has_value(); }));
    EXPECT_EQ(*done, (std::pair<qint64, int>{0, 0})) << "no eraser for another title";
    // The same two values as with three listed browsers, although there is one category and
    // nothing to erase: progress goes by the browsers the clean knows, not by the categories
    // given.
    EXPECT_EQ(progress, (QList<double>{1.0 / 3.0, 2.0 / 3.0}));
}

TEST_F(PrivacyServiceTest, ARunIsKnownFromItsQueueingToItsEnd)
{
    Home home(Paths::Table::MacOS);
    makeChromeProfile(home);
    ASSERT_FALSE(PrivacyService::isRunning());
    auto queue = std::make_shared<HeldQueue>();
    std::optional<FeatureInfo> result;
    PrivacyService::scanPrivacy(
        privacyFeature(), "pro", {}, {}, {}, [&](const FeatureInfo &f, qint64) { result = f; }, queue);
    EXPECT_TRUE(PrivacyService::isRunning()) << "queued, not started yet";

    // A clean meanwhile neither waits for the queued scan nor ends its run.
    FeatureInfo nothingChecked = privacyFeature();
    bool cleaned = false;
    PrivacyService::cleanBrowser(nothingChecked, {}, [&](qint64, int) {
        cleaned = true;
        // Checked inside the clean's completion, the moment at which a plain on/off flag shared by
        // both runs would already have been switched off.
        EXPECT_TRUE(PrivacyService::isRunning()) << "the scan is still queued";
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return cleaned; }));
    EXPECT_TRUE(PrivacyService::isRunning());

    // The scan body runs right here on the main thread, but its result is posted to the main
    // queue, which is not served until the wait below. That gap is what the next check looks at.
    queue->runAll();
    EXPECT_TRUE(PrivacyService::isRunning()) << "until its result has been handed over";
    ASSERT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(categoryTitles(*result), (QStringList{"Chrome"}));
    EXPECT_FALSE(PrivacyService::isRunning());

    // A clean counts until its completion has been handed over.
    bool again = false;
    PrivacyService::cleanBrowser(nothingChecked, {}, [&](qint64, int) {
        again = true;
        // The run is given up before the callback is entered, so a caller that asks from inside
        // its own completion already hears that nothing runs.
        EXPECT_FALSE(PrivacyService::isRunning()) << "handed over";
    });
    EXPECT_TRUE(PrivacyService::isRunning());
    ASSERT_TRUE(testsupport::spinUntil([&] { return again; }));
    EXPECT_FALSE(PrivacyService::isRunning());

    // Queued on a worker, from the queueing on.
    auto later = std::make_shared<HeldQueue>();
    bool queuedDone = false;
    // This form takes the feature in a shared pointer, since the work runs after the statement has
    // ended and the temporary would otherwise be gone. The form used above works on an object the
    // caller keeps.
    PrivacyService::cleanBrowser(
        std::make_shared<FeatureInfo>(privacyFeature()), {}, [&](qint64, int) { queuedDone = true; }, later);
    EXPECT_TRUE(PrivacyService::isRunning());
    later->runAll();
    ASSERT_TRUE(testsupport::spinUntil([&] { return queuedDone; }));
    EXPECT_FALSE(PrivacyService::isRunning());
}

// ---- a browser started between the listing and the erase ----

struct StartedCase {
    // Also becomes the suffix of the test name, where GoogleTest accepts just letters, digits and
    // underscores.
    const char *name;
    bool chromeStarts; // else Firefox
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartedCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const StartedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ABrowserStartedAfterTheListing : public PrivacyServiceTest, public ::testing::WithParamInterface<StartedCase>
{};

TEST_P(ABrowserStartedAfterTheListing, IsLeftWholeAndToldWhileTheOtherIsErased)
{
    Home home;
    const ChromeProfile chrome = makeChromeProfile(home);
    const FirefoxProfile firefox = makeFirefoxProfile(home);
    FeatureInfo feature = *scan().result;
    ASSERT_EQ(categoryTitles(feature), (QStringList{"Chrome", "Firefox"}));
    for (CategoryInfo &browser : feature.categoryInfo) {
        for (const DetailInfoRef &kind : browser.details)
            ASSERT_FALSE(PrivacyInfos::isHeldByBrowser(*kind)) << "nothing runs at the listing";
        checkWhole(browser, "Cookies");
        checkWhole(browser, "Visit History");
    }
    // Counted before the clean, as the expected leftovers and the expected erase count are both
    // worked out from these numbers.
    const int chromeVisits = countRows(chrome.history, "visits");
    const int firefoxVisits = countRows(firefox.places, "moz_historyvisits");
    ASSERT_GT(chromeVisits, 0);
    ASSERT_GT(firefoxVisits, 0);

    // The browser's own mark that it runs, as it leaves it at its start.
    const bool chromeStarts = GetParam().chromeStarts;
    // Created after the listing and before the clean, so what the scan learned about running
    // browsers is out of date and the erase has to look again.
    const QString lock = chromeStarts ? chrome.support + "/SingletonLock" : firefox.folder + "/lock";
    // Both marks name a process, so the test puts in its own id, which certainly belongs to a
    // living process. An invented id could be taken for a mark left behind by a crash.
    const QString target = chromeStarts ? QString("somehost-%1").arg(getpid()) : QString("127.0.0.1:+%1").arg(getpid());
    // The link points at no existing file; the information is the link's text. A check that
    // follows the link would report the mark as absent.
    ASSERT_EQ(::symlink(target.toUtf8().constData(), lock.toUtf8().constData()), 0);

    std::optional<std::pair<qint64, int>> done;
    PrivacyService::cleanBrowser(feature, {}, [&](qint64 size, int count) { done = std::pair{size, count}; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return done.has_value(); }));

    const int chromeLeft = countRows(chrome.cookies, "cookies") + countRows(chrome.history, "visits");
    const int firefoxLeft = countRows(firefox.cookies, "moz_cookies") + countRows(firefox.places, "moz_historyvisits");
    // Three cookies plus the visits stay with the browser that started; the other one has to come
    // out at 0.
    EXPECT_EQ(chromeLeft, chromeStarts ? 3 + chromeVisits : 0);
    EXPECT_EQ(firefoxLeft, chromeStarts ? 0 : 3 + firefoxVisits);
    // What was erased is the other browser's alone.
    EXPECT_EQ(done->second, 3 + (chromeStarts ? firefoxVisits : chromeVisits));
    for (const CategoryInfo &browser : feature.categoryInfo) {
        // True for the browser of this case: with Firefox started, chromeStarts is false, and so
        // is the title comparison for Firefox, which makes the two equal.
        const bool started = (browser.title == "Chrome") == chromeStarts;
        for (const QString &kind : {QStringLiteral("Cookies"), QStringLiteral("Visit History")}) {
            const DetailInfoRef g = listedGroup(browser, kind);
            EXPECT_EQ(PrivacyInfos::isHeldByBrowser(*g), started) << browser.title.toStdString();
            // Left whole: still listed and ticked, so the user sees it again.
            EXPECT_EQ(g->childCount() > 0, started) << browser.title.toStdString();
            EXPECT_EQ(g->state, started ? 1 : 0) << browser.title.toStdString();
        }
        // A kind nobody ticked is no news.
        EXPECT_FALSE(PrivacyInfos::isHeldByBrowser(*listedGroup(browser, "Login History")));
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, ABrowserStartedAfterTheListing,
                         ::testing::Values(StartedCase{"Chrome", true}, StartedCase{"Firefox", false}),
                         [](const auto &info) { return std::string(info.param.name); });
