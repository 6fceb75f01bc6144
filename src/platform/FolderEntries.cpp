#include "platform/FolderEntries.h"

#include <cerrno>
#include <cstddef>
#include <memory>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace FolderEntries {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// Listings inside listings (a recursive removal) deeper than this get a
// buffer of their own for the call, so that a deep tree once met does not
// leave its buffers held by the thread for good.
constexpr size_t kKeptLevels = 8;

// A buffer for one listing while it runs: the thread's own for its level, so
// that a listing started inside another's callback never writes over the
// entries the outer one is still giving.
class Buffer
{
public:
    Buffer()
    {
        Levels &levels = threadLevels();
        m_level = levels.depth++;
        if (m_level < kKeptLevels) {
            if (levels.kept.size() <= m_level)
                levels.kept.resize(m_level + 1);
            if (!levels.kept[m_level])
                levels.kept[m_level] = std::make_unique<Block>();
            m_data = levels.kept[m_level]->bytes;
        } else {
            m_own = std::make_unique<Block>();
            m_data = m_own->bytes;
        }
    }
    ~Buffer() { --threadLevels().depth; }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    char *data() const { return m_data; }

private:
    struct Block {
        alignas(dirent64) char bytes[kBufferSize];
    };
    struct Levels {
        size_t depth = 0;
        std::vector<std::unique_ptr<Block>> kept;
    };
    static Levels &threadLevels()
    {
        thread_local Levels levels;
        return levels;
    }

    size_t m_level = 0;
    char *m_data = nullptr;
    std::unique_ptr<Block> m_own;
};

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

Listing list(int folder, Each each, void *context)
{
    if (::lseek(folder, 0, SEEK_SET) < 0)
        return Listing::Incomplete;
    const Buffer buffer;
    for (;;) {
        // Read at the folder's position each time: entries the callback
        // removed are behind it, so nothing is given twice or skipped.
        const ssize_t got = ::getdents64(folder, buffer.data(), kBufferSize);
        if (got == 0)
            return Listing::Complete;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Listing::Incomplete;
        }
        for (ssize_t at = 0; at < got;) {
            const auto *d = reinterpret_cast<const dirent64 *>(buffer.data() + at);
            at += d->d_reclen;
            if (isDotOrDotDot(d->d_name))
                continue;
            const Entry entry{std::string_view(d->d_name), d->d_type, uint64_t(d->d_ino)};
            if (!each(context, entry))
                return Listing::Stopped;
        }
    }
}

} // namespace FolderEntries
