/*
 * Runs the listing and the erase of browser traces for Chrome, Firefox and Safari, one run at a
 * time. A run raises the shared counter first, then takes the connection lock, handles the
 * browsers in a fixed order and releases the lock before posting its totals to the main queue,
 * where the counter drops again. The scan builds a fresh category list inside a copy of the
 * feature, while the erase changes the feature it was given.
 */
#include "engines/privacy/PrivacyService.h"

#include "engines/privacy/PrivacyFolderInfo.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/SQLiteUtil.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <atomic>
#include <mutex>

namespace {

// The one database connection's guard, and how many runs are under way: a
// run counts from its start until its completion has been handed over on
// the main queue, so a screen never starts a second run while the first
// one's results are still on their way.
std::mutex &connectionLock()
{
    // Built on the first call; the language makes that initialisation thread-safe.
    static std::mutex lock;
    return lock;
}
std::atomic<int> g_runs{0};

} // namespace

bool PrivacyService::isRunning()
{
    // Also true while a run is still queued or waiting for the lock, since the counter rises
    // before either.
    return g_runs.load() > 0;
}

bool PrivacyService::chromeFound()
{
    const QString support = PrivacyInfos::chromeSupportPath();
    return !support.isEmpty() && QFileInfo::exists(support);
}

bool PrivacyService::safariFound()
{
    // Safari needs a real directory here, while the other two checks accept anything that exists
    // at their path.
    const QString library = Paths::current().path(Paths::Location::Safari);
    return !library.isEmpty() && QFileInfo(library).isDir();
}

bool PrivacyService::firefoxFound()
{
    const QString profile = PrivacyInfos::getFireFoxPath();
    return !profile.isEmpty() && QFileInfo::exists(profile);
}

void PrivacyService::scanPrivacy(const FeatureInfo &featureInfo, const QString &version, Progress progress,
                                 ShowPercent showPercent, SingleDone singleDone, Done done, DispatchQueueRef dispatch)
{
    Q_UNUSED(version); // both variants run the same scan
    // Set on the caller's thread before anything is queued; the matching end state is set on the
    // main queue just before `done`.
    ScanStatus::setValue(featureInfo.finder, ScanState::start);
    scanProPrivacy(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone), std::move(done),
                   std::move(dispatch));
}

void PrivacyService::scanProPrivacy(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                                    SingleDone singleDone, Done done, DispatchQueueRef dispatch)
{
    Q_UNUSED(singleDone);
    ++g_runs;
    dispatch->async([featureInfo, progress, showPercent, done] {
        std::unique_lock held(connectionLock());
        // A stop ends the statement under way within a moment and lists no further.
        Service::ScanStatus::Watch watch(featureInfo.finder);
        SQLiteUtil &db = SQLiteUtil::instance();
        // The check holds a reference to the local `watch`, so it must be cleared before this
        // block returns.
        db.setStopCheck([&watch] { return watch.isSuspended(); });
        QList<CategoryInfo> categories;
        qint64 total = 0;
        // Drops a browser whose reading was interrupted, so no partly read category is listed;
        // those finished before the stop stay. `finder` becomes the position in the result, not a
        // fixed browser number: without Chrome, Firefox gets 0.
        auto keep = [&](CategoryInfo category) {
            if (db.stopRequested())
                return;
            qint64 size = 0;
            for (const DetailInfoRef &group : std::as_const(category.details))
                size += group->size;
            category.size = size;
            category.finder = categories.size();
            total += size;
            categories.append(std::move(category));
        };
        // Passes the same third at both calls, whether or not the browser was found, unlike the
        // running fractions the erase reports.
        auto step = [&] {
            if (showPercent)
                DispatchQueue::main()->async([showPercent] { showPercent(1.0f / 3.0f); });
        };

        if (!db.stopRequested() && chromeFound())
            keep(PrivacyInfos::getChromeInfoList(QStringLiteral("Chrome"), QStringLiteral("chrome"), QString(),
                                                 progress));
        step();
        if (!db.stopRequested() && firefoxFound())
            keep(PrivacyInfos::getFireFoxInfoList(QStringLiteral("Firefox"), QStringLiteral("firefox"), QString(),
                                                  progress));
        step();
        if (!db.stopRequested() && safariFound())
            keep(PrivacyInfos::getSafariInfoList(QStringLiteral("Safari"), QStringLiteral("safari"), QString(),
                                                 progress));
        // Must come before `watch` goes out of scope, and while the lock still keeps other runs
        // off the connection.
        db.setStopCheck({});

        FeatureInfo result = featureInfo;
        result.categoryInfo = categories;
        held.unlock();
        DispatchQueue::main()->async([result, total, done] {
            // Dropped before `done` is called, so this scan no longer counts as running when the
            // callback asks.
            --g_runs;
            ScanStatus::setValue(result.finder, ScanState::end);
            if (done)
                done(result, total);
        });
    });
}

void PrivacyService::cleanBrowser(std::shared_ptr<FeatureInfo> feature, CleanProgress progress, CleanDone done,
                                  const DispatchQueueRef &queue)
{
    // Covers the wait in the queue; the overload called below adds its own count, so the total is
    // 2 while it works.
    ++g_runs;
    queue->async([feature, progress, done] {
        // The clean counts itself until its completion is handed over.
        cleanBrowser(*feature, progress, [feature, done](qint64 size, int count) {
            // Capturing `feature` keeps it alive until the completion has been delivered.
            if (done)
                done(size, count);
        });
        --g_runs;
    });
}

// Counts traces still marked for erasing, leaving out groups that are unmarked, held or failed at
// the erase. A group in state 1 adds its whole child count; in any other remaining state its
// children are checked one by one, so three children with two in state 1 add 2.
qint64 PrivacyService::changedSinceListing(const FeatureInfo &cleaned)
{
    qint64 changed = 0;
    for (const CategoryInfo &browser : cleaned.categoryInfo) {
        for (const DetailInfoRef &group : browser.details) {
            if (group->state == 0 || PrivacyInfos::isHeld(*group) || PrivacyInfos::failedAtErase(*group))
                continue;
            if (group->state == 1) {
                changed += group->childCount();
                continue;
            }
            for (const DetailInfoRef &trace : group->children)
                changed += trace->state == 1 ? 1 : 0;
        }
    }
    return changed;
}

// Works on the calling thread and blocks there until the lock is free; only the callbacks go to
// the main queue.
void PrivacyService::cleanBrowser(FeatureInfo &feature, CleanProgress progress, CleanDone done)
{
    ++g_runs;
    std::unique_lock held(connectionLock());
    qint64 size = 0;
    int count = 0;
    auto eraseAll = [&](const QString &title, PrivacyFolderInfo::Erased (*erase)(CategoryInfo &)) {
        for (CategoryInfo &category : feature.categoryInfo) {
            // Categories are matched by exact title, so a browser absent from the feature costs
            // nothing and reports zero.
            if (category.title != title)
                continue;
            const auto [bytes, traces] = erase(category);
            size += bytes;
            count += traces;
        }
    };
    auto report = [&](double fraction) {
        if (progress)
            DispatchQueue::main()->async([progress, fraction] { progress(fraction); });
    };

    if (chromeFound())
        eraseAll(QStringLiteral("Chrome"), &PrivacyFolderInfo::cleanChrome);
    report(1.0 / 3.0);
    if (firefoxFound())
        eraseAll(QStringLiteral("Firefox"), &PrivacyFolderInfo::cleanFirefox);
    report(2.0 / 3.0);
    eraseAll(QStringLiteral("Safari"), &PrivacyFolderInfo::cleanSafari);

    // Done after all three erases and still under the lock, so the feature holds the updated
    // categories before completion is posted.
    feature.categoryInfo = PrivacyFolderInfo::updateLeftCategoryState(feature.categoryInfo);
    held.unlock();
    DispatchQueue::main()->async([done, size, count] {
        --g_runs;
        if (done)
            done(size, count);
    });
}
