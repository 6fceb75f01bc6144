#pragma once

#include "core/DispatchQueue.h"
#include "core/FeatureInfo.h"
#include "core/Service.h"

#include <QString>

#include <functional>

// The front of the privacy engine: the privacy scan lists the browser traces
// of Google Chrome, Firefox and Safari, one category per browser found; the
// privacy clean erases what the user checked. Class-level members only.
//
// The scan and the clean share one database connection: each holds one
// lock for its whole work, so a second scan or a clean started meanwhile
// waits for it; isRunning() tells the screens that one is under way.
class PrivacyService : public Service
{
public:
    using Progress = std::function<void(const QString &path, qint64 size)>;
    using ShowPercent = std::function<void(float step)>;
    using SingleDone = std::function<void(int categoryIndex, qint64 size)>;
    // The feature record with its new categories, and their total size.
    using Done = std::function<void(const FeatureInfo &featureInfo, qint64 totalSize)>;
    using CleanProgress = std::function<void(double fraction)>;
    // Bytes and traces erased.
    using CleanDone = std::function<void(qint64 size, int count)>;

    // Marks the scan started and queues it on `dispatch`. `showPercent` gets
    // 1/3 after Chrome and after Firefox (increments), `done` the result; both
    // on the main queue. `progress` and `singleDone` are never called. A stop
    // written into the scan-state table ends the scan within a moment: `done`
    // then gets the browsers listed whole before it.
    static void scanPrivacy(const FeatureInfo &featureInfo, const QString &version, Progress progress,
                            ShowPercent showPercent, SingleDone singleDone, Done done, DispatchQueueRef dispatch);
    static void scanProPrivacy(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                               SingleDone singleDone, Done done, DispatchQueueRef dispatch);

    // Erases on the calling thread, updating `feature` in place before it
    // returns; `progress` (1/3, 2/3, absolute) and `done` arrive later on the
    // main queue. Each database's rows of a kind go in one transaction, all
    // of them or none. The caller must leave `feature` alone until `done`.
    static void cleanBrowser(FeatureInfo &feature, CleanProgress progress, CleanDone done);
    // The same as one work item on `queue`, under way from this call on;
    // `feature` is the clean's own record until `done`.
    static void cleanBrowser(std::shared_ptr<FeatureInfo> feature, CleanProgress progress, CleanDone done,
                             const DispatchQueueRef &queue);
    // The ticked traces a clean of `cleaned` left listed although nothing
    // held their database and the disk refused nothing of their kind: each named a row or a file that changed since the
    // listing, so the erase, which takes only what was listed, left it.
    static qint64 changedSinceListing(const FeatureInfo &cleaned);

    // A scan or a clean under way: from its start until its completion has
    // been handed over on the main queue.
    static bool isRunning();

    // Whether each browser is examined: Chrome's support folder exists; a
    // Firefox profile exists; Safari's library exists (never on Linux).
    static bool chromeFound();
    static bool firefoxFound();
    static bool safariFound();
};
