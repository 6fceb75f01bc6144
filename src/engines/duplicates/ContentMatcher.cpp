#include "engines/duplicates/ContentMatcher.h"

#include "core/DispatchQueue.h"
#include "core/Service.h"
#include "engines/duplicates/FileHash.h"
#include "platform/FolderEntries.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString ContentMatcher::queueLabel = QStringLiteral("Duplicate-AnalysisData");

namespace {

struct InodeKey {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const InodeKey &) const = default;
};

struct InodeKeyHash {
    size_t operator()(const InodeKey &k) const noexcept
    {
        return std::hash<quint64>()(k.inode * 0x9E3779B97F4A7C15ull ^ k.device);
    }
};

// The hashing queues of one run, each with its own read buffer. run() hands
// out indices one at a time, so a queue that drew a large file does not hold
// up the small ones behind it.
class HashPool
{
public:
    explicit HashPool(int queues)
    {
        const int n = std::max(1, queues);
        for (int i = 0; i < n; ++i) {
            m_queues.push_back(DispatchQueue::create(ContentMatcher::queueLabel));
            m_buffers.emplace_back(new char[FileHash::readSize]);
        }
    }

    void run(size_t count, const std::function<void(size_t, std::span<char>)> &work)
    {
        if (count == 0)
            return;
        std::atomic<size_t> next{0};
        DispatchGroup group;
        const size_t used = std::min(count, m_queues.size());
        for (size_t q = 0; q < used; ++q) {
            const std::span<char> buffer(m_buffers[q].get(), size_t(FileHash::readSize));
            m_queues[q]->async(group, [&next, count, &work, buffer] {
                for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
                    work(i, buffer);
            });
        }
        group.wait();
    }

private:
    std::vector<DispatchQueueRef> m_queues;
    std::vector<std::unique_ptr<char[]>> m_buffers;
};

struct Status {
    bool ok = false;
    char type = 'o';
    qint64 size = 0;
    InodeKey id;
};

char typeOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return 'd';
    if (S_ISREG(mode))
        return 'f';
    if (S_ISLNK(mode))
        return 'l';
    return 'o';
}

QByteArray encodedPath(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return Service::encodeFileName(p);
}

// Opens a file met earlier, only when it is still that same regular file.
int openSame(const QByteArray &path, const InodeKey &id)
{
    struct stat st;
    const int fd = FileHash::openRegularFile(path, true, &st);
    if (fd < 0)
        return -1;
    if (quint64(st.st_dev) != id.device || quint64(st.st_ino) != id.inode) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString wholeDigest(const QByteArray &path, const InodeKey &id, std::span<char> buffer)
{
    const int fd = openSame(path, id);
    if (fd < 0)
        return QString();
    QString digest = FileHash::hashOfOpenFile(fd, FileHash::md5Context, buffer);
    ::close(fd);
    return digest;
}

qint64 readAt(int fd, char *to, qint64 count, qint64 offset)
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, to + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// The digest of a file's first and last `part` bytes.
QString endsDigest(const QByteArray &path, const InodeKey &id, qint64 size, qint64 part, std::span<char> buffer)
{
    part = std::min<qint64>(part, qint64(buffer.size()) / 2);
    const int fd = openSame(path, id);
    if (fd < 0)
        return QString();
    const qint64 head = readAt(fd, buffer.data(), part, 0);
    const qint64 tail = head < 0 ? -1 : readAt(fd, buffer.data() + head, part, std::max<qint64>(0, size - part));
    ::close(fd);
    if (head < 0 || tail < 0)
        return QString();
    return FileHash::hashOfData(buffer.data(), head + tail, FileHash::md5Context);
}

// One class of members found equal so far.
struct EqualClass {
    std::vector<size_t> members;
    std::unique_ptr<char[]> bytes; // this chunk, as its first member holds it
};

struct GroupMember {
    qsizetype position;
    int fd = -1;
};

// Groups larger than this are hashed file by file instead, so the files open
// and the chunks held stay few.
constexpr size_t kSideBySide = 16;

// Bytes compared at a time: the chunks of a whole group stay in the
// processor's cache, where the kernel's copy into them is cheapest.
constexpr qint64 kCompareChunk = 64 * 1024;

// Reads the files of one group (equal sizes, equal ends) side by side, one
// chunk at a time, and compares them byte for byte: a file that parts from
// the others is read no further, and no digest is taken, the comparison
// being the proof. Gives the classes of two or more, each as the positions
// of its members; a file that cannot be read goes into none. `stop` is asked
// before every chunk.
std::vector<std::vector<qsizetype>> equalClasses(const std::vector<qsizetype> &group, qint64 size, qint64 tailBytes,
                                                 const std::vector<QByteArray> &paths,
                                                 const std::vector<Status> &status, const std::function<bool()> &stop)
{
    const qint64 chunk = std::min<qint64>(kCompareChunk, std::max<qint64>(size, 1));
    std::vector<GroupMember> members;
    for (qsizetype i : group)
        members.push_back({i, openSame(paths[size_t(i)], status[size_t(i)].id)});

    // Chunk buffers, kept by each hashing thread from one group to the next.
    thread_local std::vector<std::unique_ptr<char[]>> spare;
    auto take = [&] {
        if (spare.empty())
            return std::unique_ptr<char[]>(new char[size_t(kCompareChunk)]);
        std::unique_ptr<char[]> b = std::move(spare.back());
        spare.pop_back();
        return b;
    };
    auto close = [&](size_t m) {
        if (members[m].fd >= 0)
            ::close(members[m].fd);
        members[m].fd = -1;
    };

    std::vector<EqualClass> classes;
    {
        EqualClass all;
        for (size_t m = 0; m < members.size(); ++m)
            if (members[m].fd >= 0)
                all.members.push_back(m);
        if (all.members.size() >= 2)
            classes.push_back(std::move(all));
    }
    std::unique_ptr<char[]> scratch = take();
    // Splits the classes by the `n` bytes at `offset`.
    const auto split = [&](qint64 offset, qint64 n) {
        std::vector<EqualClass> next;
        for (EqualClass &cls : classes) {
            std::vector<EqualClass> parts;
            for (size_t m : cls.members) {
                if (readAt(members[m].fd, scratch.get(), n, offset) != n) {
                    close(m);
                    continue;
                }
                auto same = std::find_if(parts.begin(), parts.end(), [&](const EqualClass &p) {
                    return std::memcmp(p.bytes.get(), scratch.get(), size_t(n)) == 0;
                });
                if (same == parts.end()) {
                    EqualClass part;
                    part.bytes = std::move(scratch);
                    parts.push_back(std::move(part));
                    scratch = take();
                    same = parts.end() - 1;
                }
                same->members.push_back(m);
            }
            for (EqualClass &part : parts) {
                if (part.members.size() < 2)
                    for (size_t m : part.members)
                        close(m);
                spare.push_back(std::move(part.bytes));
                if (part.members.size() >= 2)
                    next.push_back(std::move(part));
            }
        }
        classes = std::move(next);
    };
    // The last bytes first: files that part only near their end (a log
    // written on, a tag rewritten) are then never read whole.
    if (size > chunk && tailBytes > 0 && !stop())
        split(size - std::min(tailBytes, chunk), std::min(tailBytes, chunk));
    for (qint64 offset = 0; offset < size && !classes.empty(); offset += chunk) {
        if (stop()) {
            classes.clear();
            break;
        }
        split(offset, std::min(chunk, size - offset));
    }

    // A file that grew while it was read holds more than was compared.
    auto unchanged = [&](size_t m) {
        struct stat st;
        return ::fstat(members[m].fd, &st) == 0 && st.st_size == size;
    };
    std::vector<std::vector<qsizetype>> found;
    for (EqualClass &cls : classes) {
        std::vector<qsizetype> positions;
        for (size_t m : cls.members)
            if (unchanged(m))
                positions.push_back(members[m].position);
        if (positions.size() >= 2)
            found.push_back(std::move(positions));
    }
    for (size_t m = 0; m < members.size(); ++m)
        close(m);
    spare.push_back(std::move(scratch));
    return found;
}

bool listInto(int dirFd, const QByteArray &prefix, std::vector<ContentMatcher::Member> &out,
              std::unordered_set<InodeKey, InodeKeyHash> &seenFolders)
{
    std::vector<std::string> names;
    if (FolderEntries::forEach(dirFd, [&](const FolderEntries::Entry &e) { names.emplace_back(e.name); })
        != FolderEntries::Listing::Complete)
        return false;

    for (const std::string &name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        ContentMatcher::Member m;
        m.relativePath =
            prefix.isEmpty() ? QByteArray::fromStdString(name) : prefix + '/' + QByteArray::fromStdString(name);
        m.type = typeOf(st.st_mode);
        m.device = quint64(st.st_dev);
        m.inode = quint64(st.st_ino);
        if (m.type == 'f') {
            m.size = st.st_size;
        } else if (m.type == 'l') {
            std::string target(size_t(std::max<off_t>(st.st_size, 0)) + 1, '\0');
            const ssize_t n = ::readlinkat(dirFd, name.c_str(), target.data(), target.size());
            if (n < 0)
                return false;
            m.linkTarget = QByteArray(target.data(), n);
            m.size = n;
        }
        out.push_back(m);
        if (m.type != 'd')
            continue;
        const int child = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            return false;
        struct stat self;
        // A folder met twice (a bind mount of an ancestor) would never end.
        const bool same = ::fstat(child, &self) == 0 && self.st_dev == st.st_dev && self.st_ino == st.st_ino;
        const bool fresh = same && seenFolders.insert({quint64(self.st_dev), quint64(self.st_ino)}).second;
        const bool ok = fresh && listInto(child, m.relativePath, out, seenFolders);
        ::close(child);
        if (!ok)
            return false;
    }
    return true;
}

void appendField(QByteArray &key, const QByteArray &field)
{
    key += field;
    key += '\0';
}

// Positions grouped by a key, in first-seen order; groups of one left out.
template <typename Key, typename Hash = std::hash<Key>>
std::vector<std::vector<qsizetype>> groupsOfTwoOrMore(const std::vector<qsizetype> &positions,
                                                      const std::function<Key(qsizetype)> &keyOf,
                                                      const std::function<bool(qsizetype)> &usable = {})
{
    std::unordered_map<Key, size_t, Hash> slot;
    std::vector<std::vector<qsizetype>> groups;
    for (qsizetype p : positions) {
        if (usable && !usable(p))
            continue;
        const auto [it, inserted] = slot.try_emplace(keyOf(p), groups.size());
        if (inserted)
            groups.emplace_back();
        groups[it->second].push_back(p);
    }
    std::erase_if(groups, [](const auto &g) { return g.size() < 2; });
    return groups;
}

struct QStringStdHash {
    size_t operator()(const QString &s) const noexcept { return qHash(s); }
};

struct SizePairHash {
    size_t operator()(const std::pair<qint64, qint64> &p) const noexcept
    {
        return std::hash<qint64>()(p.first * 31 + p.second);
    }
};

struct SizeDigestHash {
    size_t operator()(const std::pair<qint64, QString> &p) const noexcept { return qHash(p.second, size_t(p.first)); }
};

} // namespace

std::optional<std::vector<ContentMatcher::Member>> ContentMatcher::listFolder(const QString &path)
{
    const int fd = ::open(encodedPath(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::vector<Member> members;
    std::unordered_set<InodeKey, InodeKeyHash> seen;
    struct stat self;
    bool ok = ::fstat(fd, &self) == 0;
    if (ok) {
        seen.insert({quint64(self.st_dev), quint64(self.st_ino)});
        ok = listInto(fd, QByteArray(), members, seen);
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    std::sort(members.begin(), members.end(),
              [](const Member &a, const Member &b) { return a.relativePath < b.relativePath; });
    return members;
}

std::optional<QByteArray> ContentMatcher::folderKey(const std::vector<Member> &members,
                                                    const std::function<QString(const Member &)> &digestOf)
{
    QByteArray key;
    bool anyFile = false;
    for (const Member &m : members) {
        appendField(key, m.relativePath);
        appendField(key, QByteArray(1, m.type));
        appendField(key, QByteArray::number(m.size));
        if (m.type == 'f') {
            const QString digest = digestOf(m);
            if (digest.isEmpty())
                return std::nullopt;
            appendField(key, digest.toLatin1());
            anyFile = true;
        } else {
            appendField(key, m.linkTarget);
        }
    }
    if (!anyFile)
        return std::nullopt;
    return key;
}

ContentMatcher::Result ContentMatcher::match(const QList<Candidate> &candidates, const Options &options)
{
    Result result;
    const qsizetype count = candidates.size();
    if (count < 2)
        return result;

    HashPool pool(options.queues);
    std::atomic<bool> stopped{false};
    auto shouldStop = [&] {
        if (stopped.load(std::memory_order_relaxed))
            return true;
        if (options.stopRequested && options.stopRequested()) {
            stopped.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    };

    std::vector<QByteArray> paths(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        paths[size_t(i)] = encodedPath(candidates[i].path);

    // What each candidate is now (links not followed).
    std::vector<Status> status(static_cast<size_t>(count));
    pool.run(size_t(count), [&](size_t i, std::span<char>) {
        struct stat st;
        if (paths[i].isEmpty() || ::lstat(paths[i].constData(), &st) != 0)
            return;
        status[i] = {true, typeOf(st.st_mode), qint64(st.st_size), {quint64(st.st_dev), quint64(st.st_ino)}};
    });

    // One name per file and per folder: the first in path order.
    std::unordered_map<InodeKey, qsizetype, InodeKeyHash> nameOf;
    for (qsizetype i = 0; i < count; ++i) {
        const Status &s = status[size_t(i)];
        if (!s.ok || (s.type != 'f' && s.type != 'd'))
            continue;
        const auto [it, inserted] = nameOf.try_emplace(s.id, i);
        if (!inserted && paths[size_t(i)] < paths[size_t(it->second)])
            it->second = i;
    }
    std::vector<qsizetype> files, folders;
    for (const auto &[id, i] : nameOf)
        (status[size_t(i)].type == 'f' ? files : folders).push_back(i);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());

    // Files: equal sizes (as recorded and as they are now), then equal ends,
    // then equal whole digests.
    const auto sizeGroups = groupsOfTwoOrMore<std::pair<qint64, qint64>, SizePairHash>(
        files, [&](qsizetype i) { return std::pair(candidates[i].size, status[size_t(i)].size); });

    // Groups small enough to be read side by side look at their ends there.
    std::vector<qsizetype> whole, ends;
    for (const auto &g : sizeGroups)
        for (qsizetype i : g)
            (status[size_t(i)].size <= options.wholeUpTo || g.size() <= kSideBySide ? whole : ends).push_back(i);

    std::vector<QString> endDigest(static_cast<size_t>(count));
    pool.run(ends.size(), [&](size_t k, std::span<char> buffer) {
        const qsizetype i = ends[k];
        if (shouldStop())
            return;
        endDigest[size_t(i)] =
            endsDigest(paths[size_t(i)], status[size_t(i)].id, status[size_t(i)].size, options.partialBytes, buffer);
    });
    for (const auto &g : groupsOfTwoOrMore<std::pair<qint64, QString>, SizeDigestHash>(
             ends, [&](qsizetype i) { return std::pair(status[size_t(i)].size, endDigest[size_t(i)]); },
             [&](qsizetype i) { return !endDigest[size_t(i)].isEmpty(); }))
        whole.insert(whole.end(), g.begin(), g.end());

    // Largest groups first, so no queue is left with one long group at the end.
    const auto wholeGroups = groupsOfTwoOrMore<qint64>(whole, [&](qsizetype i) { return status[size_t(i)].size; });
    std::vector<size_t> order(wholeGroups.size());
    std::iota(order.begin(), order.end(), size_t(0));
    auto bytesOf = [&](size_t g) {
        return status[size_t(wholeGroups[g].front())].size * qint64(wholeGroups[g].size());
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bytesOf(a) > bytesOf(b); });
    struct Job {
        size_t group;
        qsizetype file; // -1: the whole group side by side
    };
    std::vector<Job> jobs;
    for (size_t g : order) {
        if (wholeGroups[g].size() <= kSideBySide)
            jobs.push_back({g, -1});
        else
            for (qsizetype i : wholeGroups[g])
                jobs.push_back({g, i});
    }
    // A class proven by comparison has no digest (""); one of a large group
    // has the MD5 its members were told apart by.
    std::vector<std::vector<std::pair<QString, std::vector<qsizetype>>>> classes(wholeGroups.size());
    std::vector<QString> digest(static_cast<size_t>(count));
    pool.run(jobs.size(), [&](size_t k, std::span<char> buffer) {
        const Job &job = jobs[k];
        if (shouldStop())
            return;
        const std::vector<qsizetype> &group = wholeGroups[job.group];
        if (job.file < 0) {
            for (auto &same : equalClasses(group, status[size_t(group.front())].size, options.partialBytes, paths,
                                           status, shouldStop)) {
                if (options.proven)
                    options.proven(same);
                classes[job.group].emplace_back(QString(), std::move(same));
            }
        } else {
            digest[size_t(job.file)] = wholeDigest(paths[size_t(job.file)], status[size_t(job.file)].id, buffer);
        }
    });
    for (size_t g = 0; g < wholeGroups.size(); ++g) {
        if (wholeGroups[g].size() <= kSideBySide)
            continue;
        for (const auto &same : groupsOfTwoOrMore<QString, QStringStdHash>(
                 wholeGroups[g], [&](qsizetype i) { return digest[size_t(i)]; },
                 [&](qsizetype i) { return !digest[size_t(i)].isEmpty(); })) {
            if (options.proven)
                options.proven(same);
            classes[g].emplace_back(digest[size_t(same.front())], same);
        }
    }

    // Every class of equal files, and the class of each file in one.
    struct FileClass {
        qsizetype first;
        QString digest; // taken only when a folder key needs it
    };
    std::vector<FileClass> fileClasses;
    std::unordered_map<InodeKey, size_t, InodeKeyHash> classOf;
    for (const auto &found : classes) {
        for (const auto &[md5, positions] : found) {
            const qsizetype first = *std::min_element(positions.begin(), positions.end());
            for (qsizetype i : positions)
                classOf.emplace(status[size_t(i)].id, fileClasses.size());
            fileClasses.push_back({first, md5});
            // Without a digest the identity only has to be unique: the size and the first member.
            const QString identity =
                md5.isEmpty() ? QStringLiteral("same:%1:%2").arg(status[size_t(first)].size).arg(first) : md5;
            QList<qsizetype> &set = result.sets[identity];
            set.append(QList<qsizetype>(positions.begin(), positions.end()));
            std::sort(set.begin(), set.end());
        }
    }

    // Folders: listed, grouped by their shape (paths, kinds, sizes, link
    // targets), then keyed with the digests of their files.
    if (folders.size() >= 2 && !shouldStop()) {
        std::vector<std::optional<std::vector<Member>>> listing(static_cast<size_t>(count));
        pool.run(folders.size(), [&](size_t k, std::span<char>) {
            if (shouldStop())
                return;
            listing[size_t(folders[k])] = listFolder(candidates[folders[k]].path);
        });
        std::vector<QString> shape(static_cast<size_t>(count));
        for (qsizetype i : folders) {
            if (!listing[size_t(i)])
                continue;
            const auto key = folderKey(*listing[size_t(i)], [](const Member &) { return QStringLiteral("-"); });
            if (key)
                shape[size_t(i)] = FileHash::hashOfData(key->constData(), key->size(), FileHash::md5Context);
        }
        const auto shapeGroups = groupsOfTwoOrMore<QString, QStringStdHash>(
            folders, [&](qsizetype i) { return shape[size_t(i)]; },
            [&](qsizetype i) { return !shape[size_t(i)].isEmpty(); });

        // A file of a class takes its class's digest, read once from the
        // class's first member; any other file is read itself.
        struct Needed {
            QByteArray path;
            InodeKey id;
            qint64 size;
            std::optional<size_t> fileClass;
        };
        std::vector<Needed> needed;
        std::unordered_set<InodeKey, InodeKeyHash> queued;
        std::unordered_set<size_t> queuedClasses;
        for (const auto &g : shapeGroups)
            for (qsizetype i : g)
                for (const Member &m : *listing[size_t(i)]) {
                    const InodeKey id{m.device, m.inode};
                    if (m.type != 'f')
                        continue;
                    if (const auto c = classOf.find(id); c != classOf.end()) {
                        const FileClass &fc = fileClasses[c->second];
                        if (fc.digest.isEmpty() && queuedClasses.insert(c->second).second)
                            needed.push_back({paths[size_t(fc.first)], status[size_t(fc.first)].id,
                                              status[size_t(fc.first)].size, c->second});
                    } else if (queued.insert(id).second) {
                        needed.push_back({paths[size_t(i)] + '/' + m.relativePath, id, m.size, std::nullopt});
                    }
                }
        std::stable_sort(needed.begin(), needed.end(),
                         [](const Needed &a, const Needed &b) { return a.size > b.size; });
        std::vector<QString> neededDigest(needed.size());
        pool.run(needed.size(), [&](size_t k, std::span<char> buffer) {
            if (shouldStop())
                return;
            neededDigest[k] = wholeDigest(needed[k].path, needed[k].id, buffer);
        });
        std::unordered_map<InodeKey, QString, InodeKeyHash> known;
        for (size_t k = 0; k < needed.size(); ++k) {
            if (needed[k].fileClass)
                fileClasses[*needed[k].fileClass].digest = neededDigest[k];
            else
                known.emplace(needed[k].id, neededDigest[k]);
        }

        std::vector<QString> identity(static_cast<size_t>(count));
        for (const auto &g : shapeGroups)
            for (qsizetype i : g) {
                const auto key = folderKey(*listing[size_t(i)], [&](const Member &m) {
                    const InodeKey id{m.device, m.inode};
                    if (const auto c = classOf.find(id); c != classOf.end())
                        return fileClasses[c->second].digest;
                    const auto it = known.find(id);
                    return it == known.end() ? QString() : it->second;
                });
                if (key)
                    identity[size_t(i)] = QStringLiteral("folder:")
                        + FileHash::hashOfData(key->constData(), key->size(), FileHash::md5Context);
            }
        for (const auto &g : groupsOfTwoOrMore<QString, QStringStdHash>(
                 folders, [&](qsizetype i) { return identity[size_t(i)]; },
                 [&](qsizetype i) { return !identity[size_t(i)].isEmpty(); }))
            result.sets.insert(identity[size_t(g.front())], QList<qsizetype>(g.begin(), g.end()));
    }

    result.stopped = stopped.load();
    return result;
}
