#include "platform/ChangeWatch.h"

#include <QList>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

} // namespace

ChangeWatch::~ChangeWatch()
{
    close();
}

void ChangeWatch::close()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_mounts >= 0)
        ::close(m_mounts);
    m_inotify = m_mounts = -1;
    m_interests.clear();
}

bool ChangeWatch::Interest::matches(const char *name) const
{
    const QByteArray entry(name);
    if (!suffix.isEmpty() && entry.endsWith(suffix))
        return true;
    return std::find(names.begin(), names.end(), entry) != names.end();
}

bool ChangeWatch::watch(const std::vector<Target> &targets)
{
    close();
    m_changed = false;
    // Each folder on the way once, with every name that leads on from it.
    std::map<QByteArray, Interest> folders;
    for (const Target &target : targets) {
        const QList<QByteArray> parts = target.path.split('/');
        QByteArray folder = "/";
        bool reached = true;
        for (const QByteArray &part : parts) {
            if (part.isEmpty())
                continue;
            if (part == "." || part == "..")
                return false;
            folders[folder].names.push_back(part);
            const QByteArray next = folder == "/" ? "/" + part : folder + "/" + part;
            struct stat st {};
            if (::lstat(next.constData(), &st) != 0) {
                // Missing: its folder's watch sees it come.
                reached = false;
                break;
            }
            if (S_ISLNK(st.st_mode))
                return false;
            folder = next;
        }
        if (reached && !target.entriesEndingIn.isEmpty())
            folders[folder].suffix = target.entriesEndingIn;
    }
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The mount table's descriptor reports a change of it as an exceptional condition.
    m_mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_inotify < 0 || m_mounts < 0) {
        close();
        return false;
    }
    for (auto &[folder, interest] : folders) {
        const int wd = ::inotify_add_watch(m_inotify, folder.constData(), kMask);
        if (wd < 0) {
            close();
            return false;
        }
        Interest &merged = m_interests[wd];
        merged.names.insert(merged.names.end(), interest.names.begin(), interest.names.end());
        if (!interest.suffix.isEmpty())
            merged.suffix = interest.suffix;
    }
    return true;
}

bool ChangeWatch::changed()
{
    if (m_inotify < 0 || m_changed)
        return true;
    pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_mounts, POLLPRI, 0}};
    if (::poll(fds, 2, 0) < 0)
        return m_changed = true;
    if (fds[1].revents & (POLLPRI | POLLERR))
        m_changed = true;
    if (!(fds[0].revents & POLLIN))
        return m_changed;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_inotify, buffer, sizeof(buffer));
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto interest = m_interests.find(event->wd);
            // A watched folder itself moved, gone or unmounted, a lost event, or a name that leads on.
            if (interest == m_interests.end() || event->len == 0 || (event->mask & (IN_Q_OVERFLOW | IN_IGNORED))
                || interest->second.matches(event->name))
                m_changed = true;
        }
    }
    return m_changed;
}
