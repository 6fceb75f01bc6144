#include "platform/ChangeWatch.h"

#include <QList>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder only on the way: its entries' own changes do not matter.
constexpr uint32_t kWayMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// A folder whose entries, or a target in it, are watched: written in place too.
constexpr uint32_t kEntriesMask = kWayMask | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;

} // namespace

ChangeWatch::ChangeWatch() = default;

ChangeWatch::~ChangeWatch()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_mounts >= 0)
        ::close(m_mounts);
    if (m_mountsAsked >= 0)
        ::close(m_mountsAsked);
}

void ChangeWatch::unwatch()
{
    for (const auto &entry : m_interests)
        ::inotify_rm_watch(m_inotify, entry.first);
    m_interests.clear();
    m_way.clear();
    m_wayPaths.clear();
    m_targets = 0;
    // What the old watches queued, their removal included, is no change of the new ones.
    alignas(inotify_event) char buffer[16 * 1024];
    while (m_inotify >= 0 && ::read(m_inotify, buffer, sizeof(buffer)) > 0) {
    }
}

bool ChangeWatch::watch(const std::vector<Target> &targets)
{
    unwatch();
    m_raced = false;
    m_lost = !add(targets);
    return !m_lost;
}

bool ChangeWatch::add(const std::vector<Target> &targets)
{
    // Made at the first watch, kept for the watch's life (each user has few).
    if (m_inotify < 0)
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The mount table's descriptors report a change of it as an exceptional condition.
    if (m_mounts < 0)
        m_mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_mountsAsked < 0)
        m_mountsAsked = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_inotify < 0 || m_mounts < 0 || m_mountsAsked < 0)
        return false;
    // Each folder on the way once, with every name that leads on from it.
    std::map<QByteArray, Interest> folders;
    std::map<QByteArray, std::set<QByteArrayView>> followed; // views into the targets' paths
    // Whether each folder needs watching whole (any of its targets asks so).
    std::map<QByteArray, bool> wholly;
    std::vector<QByteArray> missing; // the first folder found missing on each way
    // What each path on the way was found to be: many targets share their ways.
    enum class Found { Folder, Link, Missing, Closed };
    struct Look {
        Found what;
        dev_t device;
        ino_t inode;
    };
    std::map<QByteArray, Look> looked;
    const size_t first = m_targets;
    m_targets += targets.size();
    for (size_t index = 0; index < targets.size(); ++index) {
        const Target &target = targets[index];
        const bool whole = target.reach == Reach::Whole;
        QList<QByteArrayView> parts;
        for (qsizetype from = 0; from <= target.path.size();) {
            qsizetype slash = target.path.indexOf('/', from);
            if (slash < 0)
                slash = target.path.size();
            parts.append(QByteArrayView(target.path).sliced(from, slash - from));
            from = slash + 1;
        }
        qsizetype last = parts.size() - 1;
        while (last >= 0 && parts.at(last).isEmpty())
            --last;
        QByteArray folder = "/";
        bool reached = true;
        for (qsizetype i = 0; i <= last; ++i) {
            const QByteArrayView part = parts.at(i);
            if (part.isEmpty())
                continue;
            if (part == "." || part == "..")
                return false;
            Interest &interest = folders[folder];
            bool &needed = wholly[folder];
            needed = needed || whole;
            if (!whole)
                followed[folder].insert(part);
            else if (i == last)
                interest.targets.emplace(part.toByteArray(), first + index);
            else
                interest.leadingOn.insert(part.toByteArray());
            if (i == last && whole)
                interest.wayOnly = false;
            const QByteArray next = (folder == "/" ? QByteArray() : folder) + '/' + part.toByteArray();
            // Watched as far as it goes: the watch of each folder on the way,
            // set from the top down, tells what is not there (or not a
            // folder) by failing, and sees it come once its folder is watched.
            if (!whole) {
                folder = next;
                continue;
            }
            auto seen = looked.find(next);
            if (seen == looked.end()) {
                struct stat st {};
                Found what = Found::Folder;
                if (::lstat(next.constData(), &st) != 0)
                    what = errno == EACCES ? Found::Closed : Found::Missing;
                else if (S_ISLNK(st.st_mode))
                    what = Found::Link;
                seen = looked.emplace(next, Look{what, st.st_dev, st.st_ino}).first;
            }
            const Look &look = seen->second;
            if (look.what == Found::Folder) {
                if (m_wayPaths.insert(next).second)
                    m_way.push_back({next, look.device, look.inode});
                folder = next;
                continue;
            }
            // A link (its target could change unseen), or a folder closed to
            // this user, on a way watched whole: refused. Missing: its
            // folder's watch sees it come.
            if (look.what != Found::Missing)
                return false;
            missing.push_back(next);
            reached = false;
            break;
        }
        if (reached && target.entries) {
            folders[folder].entriesOf = int(first + index);
            folders[folder].wayOnly = false;
        }
    }
    for (auto &[folder, interest] : folders) {
        const uint32_t mask = interest.wayOnly ? kWayMask : kEntriesMask;
        const int wd = ::inotify_add_watch(m_inotify, folder.constData(), mask | IN_MASK_ADD);
        if (wd < 0) {
            // A folder this user may not read tells nothing of what it holds;
            // where no target needs it whole, what lies beyond is left as it
            // is, as what is not there (yet), a link or no folder.
            if ((errno == EACCES || errno == ENOENT || errno == ENOTDIR || errno == ELOOP) && !wholly[folder])
                continue;
            m_lost = true;
            return false;
        }
        Interest &merged = m_interests[wd];
        if (merged.path.isEmpty())
            merged.path = QByteArray(folder.constData(), folder.size());
        if (const auto names = followed.find(folder); names != followed.end()) {
            QByteArray all = merged.followed.isEmpty() ? QByteArray(1, '\0') : merged.followed;
            const bool fresh = merged.followed.isEmpty();
            for (const QByteArrayView name : names->second)
                if (fresh || !merged.followed.contains('\0' + name.toByteArray() + '\0'))
                    all.append(name).append('\0');
            // Its own allocation, made now, beside the watch's other lasting parts.
            merged.followed = QByteArray(all.constData(), all.size());
        }
        merged.leadingOn.insert(interest.leadingOn.begin(), interest.leadingOn.end());
        merged.targets.insert(interest.targets.begin(), interest.targets.end());
        if (interest.entriesOf >= 0)
            merged.entriesOf = interest.entriesOf;
        merged.wayOnly = merged.wayOnly && interest.wayOnly;
    }
    // Come between the look and the watch: no event will tell it.
    for (const QByteArray &path : missing) {
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0)
            m_raced = true;
    }
    return true;
}

ChangeWatch::Changes ChangeWatch::take()
{
    Changes changes;
    changes.way = m_lost;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = m_inotify >= 0 ? ::read(m_inotify, buffer, sizeof(buffer)) : -1;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto interest = m_interests.find(event->wd);
            if (interest == m_interests.end() || (event->mask & IN_Q_OVERFLOW)) {
                changes.way = true;
                continue;
            }
            // A watched folder itself moved, gone or unmounted: where only
            // ways watched as far as they go pass, that folder is what changed.
            if (event->len == 0 || (event->mask & IN_IGNORED)) {
                const Interest &self = interest->second;
                if (self.leadingOn.empty() && self.targets.empty() && self.entriesOf < 0)
                    changes.paths.insert(self.path);
                else
                    changes.way = true;
                if (event->mask & IN_IGNORED)
                    m_interests.erase(interest);
                continue;
            }
            const QByteArray name(event->name);
            if (interest->second.followed.contains('\0' + name + '\0'))
                changes.paths.insert((interest->second.path == "/" ? QByteArray() : interest->second.path) + '/'
                                     + name);
            if (interest->second.leadingOn.count(name))
                changes.way = true;
            const auto [from, to] = interest->second.targets.equal_range(name);
            for (auto target = from; target != to; ++target)
                changes.targets.insert(target->second);
            if (interest->second.entriesOf >= 0)
                changes.entries.emplace(size_t(interest->second.entriesOf), name);
        }
    }
    return changes;
}

bool ChangeWatch::mountsChanged() const
{
    // Each descriptor of the table tells a change once, to whoever polls it.
    pollfd fd{m_mountsAsked, POLLPRI, 0};
    return m_mountsAsked < 0 || (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLPRI | POLLERR)));
}

bool ChangeWatch::wayMoved() const
{
    for (const WayFolder &folder : m_way) {
        struct stat st {};
        if (::lstat(folder.path.constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_dev != folder.device
            || st.st_ino != folder.inode)
            return true;
    }
    return false;
}
