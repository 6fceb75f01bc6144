#pragma once

#include "engines/clean/CleanOutcome.h"

#include <QString>

#include <memory>

// What a result screen hears of a clean it started.
class CleanServiceProtocol
{
public:
    virtual ~CleanServiceProtocol() = default;

    // Exactly once per clean, on the main queue: all the clean did.
    virtual void allFinish(const CleanOutcome &outcome) = 0;
    // Once per item removed in process, on the clean's worker thread: its
    // size and its URL as text ("file://" with percent escapes).
    virtual void progress(qint64 size, const QString &path) = 0;
    // On the clean's worker thread: an increment to add to the clean's
    // progress, which starts at 0.
    virtual void percent(float percent) = 0;
};

// The engines hold the screen weakly: a screen that is gone hears nothing.
using CleanServiceRef = std::shared_ptr<CleanServiceProtocol>;
