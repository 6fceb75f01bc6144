#pragma once

#include "core/FeatureInfo.h"
#include "privileged/HelperFailure.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// What a result screen hears of a clean it started.
class CleanServiceProtocol
{
public:
    virtual ~CleanServiceProtocol() = default;

    // Exactly once per clean, on the main queue, with the pruned categories.
    virtual void allFinish(const QList<CategoryInfo> &finishCategory) = 0;
    // Once per item removed in process, on the clean's worker thread: its
    // size and its URL as text ("file://" with percent escapes).
    virtual void progress(qint64 size, const QString &path) = 0;
    // On the clean's worker thread: an increment to add to the clean's
    // progress, which starts at 0.
    virtual void percent(float percent) = 0;
    // On the main queue, just before allFinish, only when items meant for
    // the privileged helper stayed: why, so the screen can say so.
    virtual void helperFailed(HelperFailure reason) { (void)reason; }
    // On the main queue, just before allFinish, only when listed items were
    // left in place because they changed since the scan (they stay listed):
    // how many. The clean is then not a success.
    virtual void skipped(qint64 count) { (void)count; }
    // On the main queue, just before allFinish, only when items were left
    // (in part) because another file system is mounted at them or inside
    // them: their paths. That mount and everything on it stayed.
    virtual void heldMounts(const QStringList &items) { (void)items; }
    // On the main queue, just before allFinish: the bytes that left the disk
    // (a file that keeps another name elsewhere frees nothing).
    virtual void freed(qint64 bytes) { (void)bytes; }
};

// The engines hold the screen weakly: a screen that is gone hears nothing.
using CleanServiceRef = std::shared_ptr<CleanServiceProtocol>;
