#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "fs/FolderServices.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// The calling shape every scanner follows:
//   scan<Feature>(featureInfo, version, progress, showPercent, singleDone, done, dispatch)
// progress(path, size) per item kept; showPercent(share) shares that add up to
// 1 over the scan; singleDone(category position, category bytes) per finished
// category; done(results by category position) exactly once, after the
// feature's scan-state entry has been set to end.
using ScanProgress = std::function<void(const QString &path, qint64 size)>;
using ScanShowPercent = std::function<void(float share)>;
using ScanSingleDone = std::function<void(qint64 category, qint64 size)>;
using CategoryResult = std::pair<QList<DetailInfoRef>, FolderRef>;
using ScanResults = QMap<qint64, CategoryResult>;
using ScanDone = std::function<void(const ScanResults &results)>;

// One walked category's result: the records of all its roots in one list,
// renumbered 0..n-1 (hashValue keeps the walker's value), and one Folder
// summing the roots' totals. Roots are taken in the given order.
CategoryResult mergeRoots(const QList<QUrl> &roots, const FolderServices::RecordsByRoot &details,
                          const FolderServices::TotalsByRoot &info);

// The state one scan shares between its work items and its main-queue steps:
// the results table, guarded by the run's lock, and the finished-category
// count, touched on the main queue only.
class ScanRun : public std::enable_shared_from_this<ScanRun>
{
public:
    // `reportSingleDone` false: the completion makes no singleDone call.
    static std::shared_ptr<ScanRun> create(FeatureInfo feature, ScanSingleDone singleDone, ScanDone done,
                                           bool reportSingleDone = true);

    const FeatureInfo &feature() const { return m_feature; }
    qint64 categoryCount() const { return m_feature.categoryInfo.size(); }

    // Stores category `ci` under the run's lock, then posts the completion
    // step: count it, report it, and after the last category set the
    // scan-state entry to end and call done once.
    void dones(qint64 ci, QList<DetailInfoRef> detail, FolderRef info);

    // A scan with nothing to wait for still ends: end, then done with what
    // the table holds (nothing), on the main queue.
    void finishEmpty();

private:
    ScanRun(FeatureInfo feature, ScanSingleDone singleDone, ScanDone done, bool reportSingleDone);
    void complete(qint64 ci, qint64 size);
    void end();

    FeatureInfo m_feature;
    ScanSingleDone m_singleDone;
    ScanDone m_done;
    bool m_reportSingleDone;
    std::mutex m_lock;
    ScanResults m_results;
    qint64 m_finished = 0;
    bool m_ended = false;
};
