/*
 * Gathers category results from work items and reports them on the main queue. dones stores a
 * result and posts complete, which counts it and calls end once the count equals the number of
 * categories. Posted steps hold a shared pointer to the run, so it lives until they have executed.
 */
#include "engines/scanners/ScanRun.h"

#include "core/DispatchQueue.h"
#include "core/Service.h"

#include <QSet>

CategoryResult mergeRoots(const QList<QUrl> &roots, const FolderServices::RecordsByRoot &details,
                          const FolderServices::TotalsByRoot &info)
{
    QList<DetailInfoRef> list;
    FolderRef totals = Folder::make(scanrecords::emptyPathURL());
    QSet<QUrl> seen;
    for (const QUrl &root : roots) {
        // A root listed twice contributes once; otherwise its records and bytes would be doubled.
        if (seen.contains(root))
            continue;
        seen.insert(root);
        list += details.value(root);
        if (const FolderRef f = info.value(root))
            totals->add(*f);
    }
    // With 3 records from the first root and 2 from the second, the latter become 3 and 4.
    for (qsizetype p = 0; p < list.size(); ++p)
        list[p]->findex = p;
    return {list, totals};
}

std::shared_ptr<ScanRun> ScanRun::create(FeatureInfo feature, ScanSingleDone singleDone, ScanDone done,
                                         bool reportSingleDone)
{
    return std::shared_ptr<ScanRun>(
        new ScanRun(std::move(feature), std::move(singleDone), std::move(done), reportSingleDone));
}

ScanRun::ScanRun(FeatureInfo feature, ScanSingleDone singleDone, ScanDone done, bool reportSingleDone)
    : m_feature(std::move(feature)), m_singleDone(std::move(singleDone)), m_done(std::move(done)),
      m_reportSingleDone(reportSingleDone)
{}

void ScanRun::dones(qint64 ci, QList<DetailInfoRef> detail, FolderRef info)
{
    // Must be read before `info` is moved into the table.
    const qint64 size = info ? info->fileSize + info->folderSize : 0;
    {
        std::lock_guard lock(m_lock);
        m_results.insert(ci, {std::move(detail), std::move(info)});
    }
    DispatchQueue::main()->async([run = shared_from_this(), ci, size] { run->complete(ci, size); });
}

void ScanRun::complete(qint64 ci, qint64 size)
{
    m_finished += 1;
    if (m_reportSingleDone && m_singleDone)
        m_singleDone(ci, size);
    // Calls are counted, not distinct categories, so a category has to call dones exactly once.
    if (m_finished == categoryCount())
        end();
}

void ScanRun::finishEmpty()
{
    DispatchQueue::main()->async([run = shared_from_this()] { run->end(); });
}

void ScanRun::end()
{
    if (m_ended)
        return;
    m_ended = true;
    Service::ScanStatus::setValue(m_feature.finder, Service::ScanState::end);
    // Copied so that the callback runs without the lock held; calling dones from it would
    // otherwise deadlock.
    ScanResults results;
    {
        std::lock_guard lock(m_lock);
        results = m_results;
    }
    if (m_done)
        m_done(results);
}
