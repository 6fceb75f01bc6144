#pragma once

#include "engines/similar/HashTerm.h"
#include "engines/similar/PictureColours.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QThreadPool;

// Hashes pictures on a bounded pool of threads and hands each hash, with the
// colours of the shrunk picture it was made from, back on
// the owner's thread in the order the pictures came in, so whatever is built
// from them (the tree) comes out as if they had been hashed one by one.
// Used from one thread; at most a few pictures per pool thread are in flight,
// so add() waits when the pool falls behind.
class PictureHasher
{
public:
    using Put = std::function<void(const QString &path, const HashTerm &hash, const PictureColours &colours)>;

    // The size of the shrunk picture the scan hashes: 64 steps.
    static constexpr int kWidth = 9;
    static constexpr int kHeight = 8;

    explicit PictureHasher(Put put, int width = kWidth, int height = kHeight);
    ~PictureHasher();
    PictureHasher(const PictureHasher &) = delete;
    PictureHasher &operator=(const PictureHasher &) = delete;

    // Starts hashing `path`; hands over every hash that is ready in order.
    void add(const QString &path);
    // Waits for every picture added and hands the rest over.
    void finish();

    // The pool every hasher shares: one thread per processor.
    static QThreadPool &pool();

private:
    struct Slot;
    struct Sync;

    void handOver(bool wait);

    Put m_put;
    int m_width;
    int m_height;
    size_t m_limit;
    std::shared_ptr<Sync> m_sync;
    std::deque<std::shared_ptr<Slot>> m_inFlight;
};
