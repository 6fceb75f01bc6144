#pragma once

// The tree's one folder reader: every listing of a folder goes through it,
// from the walker to the remover and the package lists.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

namespace FolderEntries {

// One entry as the folder lists it. `name` is the entry's name as bytes,
// ending in a NUL (so `name.data()` may be handed to openat); it lives only
// for the call it is given to.
struct Entry {
    std::string_view name;
    unsigned char type = 0; // d_type: DT_UNKNOWN where the file system does not tell
    uint64_t inode = 0;     // d_ino
};

enum class Listing {
    Complete,   // every entry was given
    Stopped,    // the callback asked to stop
    Incomplete, // cut short by an error (errno tells which): entries may be missing
};

// What a callback sees: false stops the listing.
using Each = bool (*)(void *context, const Entry &entry);
Listing list(int folder, Each each, void *context);

// Gives every entry of the folder open on `folder` (O_RDONLY: an O_PATH
// descriptor cannot be listed) from its start, "." and ".." left out, to
// `each`. A callback that returns bool stops the listing by returning false;
// one that returns nothing sees every entry. The callback may list other
// folders, and may remove entries of this one (those already given), as with
// readdir. No allocation per folder: each thread keeps a buffer for each of
// the first levels of listings inside listings.
template <typename F>
Listing forEach(int folder, F &&each)
{
    return list(
        folder,
        [](void *context, const Entry &entry) -> bool {
            F &f = *static_cast<std::remove_reference_t<F> *>(context);
            if constexpr (std::is_void_v<decltype(f(entry))>) {
                f(entry);
                return true;
            } else {
                return bool(f(entry));
            }
        },
        const_cast<void *>(static_cast<const void *>(&each)));
}

} // namespace FolderEntries
