#pragma once

#include "helper/TimeCountdown.h"
#include "privileged/DeleteFilesProgressProtocol.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The state a delete or shred request shares with its watchdog: sorted keys,
// result rows and the answered flag, under one lock. Whichever of the
// operation, a stop and the watchdog answers first sends the request's one
// finish; a row is the request list's leading integers and an error kind.
class WatchedRequest : public std::enable_shared_from_this<WatchedRequest>
{
public:
    // How many leading integers of a request list a row keeps.
    using RowShape = std::function<qsizetype(const QList<qint64> &)>;

    WatchedRequest(const Folders &request, DeleteFilesProgressRef progress, qint64 moduleIndex, RowShape shape);

    // Does one item: its error kind, and on success its size.
    using ItemWork = std::function<ErrorKind(const QString &key, qint64 *size)>;

    // Works through the keys in order under a watchdog that allows `outTime`
    // ticks per item. A set stop flag ends the request at the next key; a
    // successful item is reported; the outcome is true when every item succeeded.
    // Reports go out in groups (kHeldItems, or what kHoldFor gathers): each
    // report wakes the reading loop, which for a large delete of small files
    // cost as much as the items. All of them go before the request's finish.
    void run(const std::atomic<bool> &stop, qint64 outTime, const ItemWork &work);

    static constexpr qsizetype kHeldItems = 64;
    static constexpr std::chrono::milliseconds kHoldFor{20};

    const QStringList &keys() const { return m_keys; }

private:
    // The item's row, and its report when `reported` (a size of its own).
    void itemDone(const QString &key, ErrorKind kind, bool reported, qint64 size);
    // Rows from `position` on get `kind`; then answers false (unless answered).
    void answerFrom(qint64 position, ErrorKind kind);
    // The end of the keys: answers with the overall outcome (unless answered).
    void answer(bool result);

    // Both with m_mutex held.
    void writeRow(const QString &key, ErrorKind kind);
    void postHeld();
    void finish(bool result);

    QStringList m_keys;
    Folders m_request;
    DeleteFilesProgressRef m_progress;
    qint64 m_moduleIndex;
    RowShape m_shape;
    std::shared_ptr<TimeCountdown> m_watchdog = TimeCountdown::create();

    std::mutex m_mutex;
    Folders m_rows;
    bool m_answered = false;
    std::vector<std::pair<QString, qint64>> m_held; // reports not yet posted, in order
    std::chrono::steady_clock::time_point m_heldSince;
};
