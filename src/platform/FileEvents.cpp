/*
 * Turns inotify events of a fixed list of folders into batches of full paths for one callback.
 * start() sets the watches and ties a notifier to the descriptor; the event loop then runs
 * readEvents(), which maps watch descriptors back to folders through m_watches. stop() drops all
 * but the folder list, so start() can build it anew.
 */
#include "platform/FileEvents.h"

#include "core/Service.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

FileEvents::FileEvents(QStringList folders, Callback callback, QObject *parent)
    : QObject(parent), m_folders(std::move(folders)), m_callback(std::move(callback))
{}

FileEvents::~FileEvents()
{
    stop();
}

bool FileEvents::start()
{
    if (m_notifier)
        return true;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    // No modify bit is set, so writing into an existing file is not reported.
    constexpr uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW;
    for (const QString &folder : m_folders) {
        const int wd = ::inotify_add_watch(m_fd, Service::encodeFileName(folder).constData(), mask);
        // A folder that cannot be watched is skipped. The trailing slash goes because readEvents()
        // adds one: "/tmp/" is kept as "/tmp" and gives "/tmp/a".
        if (wd >= 0)
            m_watches.insert(wd, folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder);
    }
    if (m_watches.isEmpty()) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FileEvents::readEvents);
    return true;
}

void FileEvents::stop()
{
    // The notifier goes before the descriptor it polls is closed.
    delete m_notifier;
    m_notifier = nullptr;
    m_watches.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FileEvents::readEvents()
{
    QStringList paths;
    alignas(struct inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break; // EAGAIN: drained
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_IGNORED) {
                m_watches.remove(event->wd);
                continue;
            }
            const auto folder = m_watches.constFind(event->wd);
            // Events without a name concern the folder itself, not an entry.
            if (folder == m_watches.constEnd() || event->len == 0)
                continue;
            paths.append(*folder + QLatin1Char('/') + Service::decodeFileName(QByteArray(event->name)));
        }
    }
    if (!paths.isEmpty() && m_callback)
        m_callback(paths);
}
