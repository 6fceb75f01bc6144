/*
 * Runs decoding and hashing on shared pool threads while a queue on the owner's side keeps the
 * pictures in arrival order. Adding a picture queues a slot and starts a task that fills it;
 * results leave only from the front, so a slow picture holds back those behind it. Destruction
 * waits for the whole queue, so whatever the callback uses must still exist then.
 */
#include "engines/similar/PictureHasher.h"

#include "engines/similar/DHAAlgorithm.h"
#include "engines/similar/PictureReducer.h"

#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

struct PictureHasher::Slot {
    QString path;
    HashTerm hash;
    PictureColours colours;
    bool done = false; // guarded by Sync::mutex
};

// Tasks hold their own reference: one may still be notifying or unlocking after the owner has seen
// its slot done and destroyed the hasher.
struct PictureHasher::Sync {
    std::mutex mutex;
    std::condition_variable cv;
};

QThreadPool &PictureHasher::pool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives for the whole run: work may still finish at exit
        p->setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

// Four pictures per pool thread: with 8 threads the limit is 32, and add() returns with at most 31
// in flight.
PictureHasher::PictureHasher(Put put, int width, int height)
    : m_put(std::move(put)), m_width(width), m_height(height), m_limit(size_t(qMax(1, pool().maxThreadCount())) * 4),
      m_sync(std::make_shared<Sync>())
{}

PictureHasher::~PictureHasher()
{
    finish();
}

void PictureHasher::add(const QString &path)
{
    auto slot = std::make_shared<Slot>();
    slot->path = path;
    m_inFlight.push_back(slot);
    pool().start([slot, sync = m_sync, width = m_width, height = m_height] {
        const auto pixels = PictureReducer::reduce(slot->path, width, height);
        HashTerm hash = DHAAlgorithm::hashOf(pixels, width, height);
        PictureColours colours = pixels ? PictureColours(pixels->data(), width * height) : PictureColours();
        // Decoding and hashing happen before the lock is taken, so tasks block each other only for
        // these moves.
        std::lock_guard lock(sync->mutex);
        slot->hash = std::move(hash);
        slot->colours = std::move(colours);
        slot->done = true;
        sync->cv.notify_all();
    });
    handOver(false);
    while (m_inFlight.size() >= m_limit)
        handOver(true);
}

void PictureHasher::finish()
{
    while (!m_inFlight.empty())
        handOver(true);
}

void PictureHasher::handOver(bool wait)
{
    while (!m_inFlight.empty()) {
        // This copy keeps the slot alive after it is popped, while the callback reads from it.
        const std::shared_ptr<Slot> front = m_inFlight.front();
        {
            std::unique_lock lock(m_sync->mutex);
            if (!front->done) {
                if (!wait)
                    return;
                m_sync->cv.wait(lock, [&] { return front->done; });
            }
        }
        m_inFlight.pop_front();
        // Called with the mutex released, so a slow callback does not hold up the tasks. Having
        // seen `done` under the mutex makes the slot's results visible here.
        m_put(front->path, front->hash, front->colours);
        // Only the first slot is waited for; later ones are handed over while they are ready.
        wait = false;
    }
}
