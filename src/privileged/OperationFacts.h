#pragma once

#include "privileged/HelperProtocol.h"

#include <QtGlobal>

#include <optional>

// What the helper and the client know of each operation, in one place.
namespace privileged {

// The polkit action that gates an operation.
enum class Gate {
    Delete,  // delete and move (and uninstall, exit)
    Shred,   //
    Volumes, // mounts, copies, volume listings
    Network, // Wi-Fi networks, DNS
    Already, // stop and start: for a caller already allowed delete or shred, never prompted
};

struct OperationFacts {
    OperationType type;
    bool answers;        // sends finishedWithResult
    bool needsWorker;    // runs on a worker, not on the reading thread
    Gate gate;           //
    bool mayBeLarge;     // takes a key per item (up to the largest key count)
    qsizetype leastInts; // every list of a request holds at least this many integers
    qsizetype rowInts;   // most integers of a request list a whole-request row keeps (-1: all)
};

// None for a code no operation has.
const OperationFacts *factsOf(qint64 type);

} // namespace privileged
