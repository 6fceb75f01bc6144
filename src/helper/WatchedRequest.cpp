#include "helper/WatchedRequest.h"

#include "helper/Helper.h"

WatchedRequest::WatchedRequest(const Folders &request, DeleteFilesProgressRef progress, qint64 moduleIndex,
                               RowShape shape)
    : m_keys(Helper::sortedKeys(request)), m_request(request), m_progress(std::move(progress)),
      m_moduleIndex(moduleIndex), m_shape(std::move(shape)), m_rows(request)
{}

void WatchedRequest::run(const std::atomic<bool> &stop, qint64 outTime, const ItemWork &work)
{
    // The watchdog's thread may let go of its handler only at its next tick:
    // it must not keep the request's keys and rows alive until then, to be
    // freed where nothing gives them back to the system.
    m_watchdog->startTimeOut(outTime, [weak = weak_from_this()](qint64 position) {
        if (const auto self = weak.lock())
            self->answerFrom(position, ErrorKind::OverTime);
    });
    bool success = true;
    for (qint64 p = 0; p < m_keys.size(); ++p) {
        const QString &key = m_keys.at(p);
        if (stop.load()) {
            m_watchdog->cancel();
            answerFrom(p, ErrorKind::Stop);
            return;
        }
        m_watchdog->beginItem(p);
        qint64 size = 0;
        const ErrorKind kind = work(key, &size);
        if (kind != ErrorKind::Success)
            success = false;
        // A folder left for a mount inside it lost the rest all the same.
        itemDone(key, kind, kind == ErrorKind::Success || size > 0, size);
    }
    // Its work done, the request needs its watchdog no longer.
    m_watchdog->cancel();
    answer(success);
}

void WatchedRequest::itemDone(const QString &key, ErrorKind kind, bool reported, qint64 size)
{
    std::lock_guard lock(m_mutex);
    writeRow(key, kind);
    if (!reported || !m_progress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (m_held.empty())
        m_heldSince = now;
    m_held.emplace_back(key, size);
    // Once answered (the watchdog's doing), nothing is held for a finish to come.
    if (m_answered || qsizetype(m_held.size()) >= kHeldItems || now - m_heldSince >= kHoldFor)
        postHeld();
}

void WatchedRequest::postHeld()
{
    // Posting only queues a frame: the lock keeps the order without waiting on the peer.
    for (const auto &[key, size] : m_held)
        m_progress->processedWithUrl(key, size, m_moduleIndex);
    m_held.clear();
}

void WatchedRequest::writeRow(const QString &key, ErrorKind kind)
{
    const QList<qint64> list = m_request.value(key);
    QList<qint64> row = list.first(qBound<qsizetype>(0, m_shape(list), list.size()));
    row.append(HelperProtocol::code(kind));
    m_rows.insert(key, row);
}

void WatchedRequest::answerFrom(qint64 position, ErrorKind kind)
{
    std::unique_lock lock(m_mutex);
    if (m_answered)
        return;
    for (qint64 p = qMax<qint64>(0, position); p < m_keys.size(); ++p)
        writeRow(m_keys.at(p), kind);
    finish(false);
}

void WatchedRequest::answer(bool result)
{
    std::unique_lock lock(m_mutex);
    if (m_answered)
        return;
    finish(result);
}

void WatchedRequest::finish(bool result)
{
    if (m_progress)
        postHeld();
    m_answered = true;
    const Folders rows = m_rows;
    if (m_progress) {
        // Sent outside the lock, so a slow receiver never holds up the other side.
        m_mutex.unlock();
        m_progress->finishedWithResult(result, rows, m_moduleIndex);
        m_mutex.lock();
    }
}
