/*
 * One constant table describes how each operation is answered, run, gated and sized, and a lookup
 * by wire code gives its row, so callers need no switch of their own.
 */
#include "privileged/OperationFacts.h"

#include <array>

namespace privileged {

namespace {

using T = OperationType;

// Delete, for example, needs at least 2 integers per list and keeps up to 3 in a failed row; a row
// value of -1 keeps them all.
constexpr std::array kFacts{
    //            type            answers worker gate           large  least row
    OperationFacts{T::Delete, true, true, Gate::Delete, true, 2, 3},
    OperationFacts{T::Shredder, true, true, Gate::Shred, true, 1, 1},
    OperationFacts{T::Move, true, true, Gate::Delete, true, 2, 2},
    OperationFacts{T::Usb, true, true, Gate::Volumes, false, 0, -1},
    OperationFacts{T::GetWIFIInfo, true, true, Gate::Network, false, 0, -1},
    OperationFacts{T::Dns, true, true, Gate::Network, false, 0, -1},
    OperationFacts{T::UsbTrashFile, true, true, Gate::Volumes, true, 1, -1},
    OperationFacts{T::AddFileToNTFS, false, true, Gate::Volumes, false, 1, -1},
    OperationFacts{T::MoveFileToNTFS, true, true, Gate::Volumes, false, 1, -1},
    OperationFacts{T::HandleUSB, true, true, Gate::Volumes, false, 0, -1},
    OperationFacts{T::Stop, false, false, Gate::Already, false, 0, -1},
    OperationFacts{T::Start, false, false, Gate::Already, false, 0, -1},
};

} // namespace

// The pointer leads into the static table: it stays valid and must not be freed.
const OperationFacts *factsOf(qint64 type)
{
    for (const OperationFacts &facts : kFacts) {
        if (HelperProtocol::code(facts.type) == type)
            return &facts;
    }
    return nullptr;
}

} // namespace privileged
