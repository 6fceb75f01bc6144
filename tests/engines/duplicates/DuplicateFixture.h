#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <grp.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dupfixture {

// Deterministic bytes that differ from one seed to the next all along.
inline QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(seed) * 2654435761u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

inline void hardLink(const QString &from, const QString &to)
{
    ASSERT_EQ(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0) << to.toStdString();
}

inline void symLink(const QString &target, const QString &at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0)
        << at.toStdString();
}

// Root reads every file whatever its mode: under root, `check` runs in a
// child process that has become the unprivileged "nobody", so a fixture made
// unreadable stays unreadable. `folder` (the test's temporary folder) is
// opened to that account first. Returns what `check` returned.
inline bool unprivileged(const QString &folder, const std::function<bool()> &check)
{
    if (::geteuid() != 0)
        return check();
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const pid_t child = ::fork();
    if (child == 0) {
        const uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline void makeUnreadable(const QString &path)
{
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner)) << path.toStdString();
}

// A record as the walker makes one for a file or folder at `path`.
inline DetailInfoRef record(const QString &path, qint64 size, DetailKind kind = DetailKind::File)
{
    QString p = path;
    if (kind != DetailKind::File && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    QString name = path;
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return DetailInfo::make({
        .state = 0,
        .findex = 0,
        .title = QFileInfo(name).fileName(),
        .size = size,
        .kind = kind,
        .url = QUrl::fromLocalFile(p),
        .description = QString(),
        .childrenInfos = ChildrenInfos(),
    });
}

// Which of some files have their content read while the watch lasts
// (inotify's IN_ACCESS, reported as the read happens): looking at a name or
// a status never counts.
class ReadWatch
{
public:
    explicit ReadWatch(const QStringList &paths) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &path : paths) {
            const int wd = m_fd < 0 ? -1 : ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_ACCESS);
            m_valid = m_valid && wd >= 0;
            m_paths.insert(wd, path);
        }
    }
    ~ReadWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadWatch(const ReadWatch &) = delete;
    ReadWatch &operator=(const ReadWatch &) = delete;

    bool valid() const { return m_fd >= 0 && m_valid; }

    // The files read since the watch began or the last call, sorted.
    QStringList read()
    {
        QStringList found;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if ((event->mask & IN_ACCESS) && !found.contains(m_paths.value(event->wd)))
                    found << m_paths.value(event->wd);
                p += sizeof(inotify_event) + event->len;
            }
        }
        found.sort();
        return found;
    }

private:
    int m_fd;
    bool m_valid = true;
    QHash<int, QString> m_paths;
};

constexpr qint64 kDuplicateFeature = 7;

// The duplicate feature as the registry lists it (or with other category titles).
inline FeatureInfo duplicateFeature(const QStringList &titles = {"All", "File", "Picutre", "Medias", "Documents",
                                                                 "Folder", "Other"})
{
    FeatureInfo f;
    f.finder = kDuplicateFeature;
    f.kind = FeatureKind::Duplicate;
    f.title = QStringLiteral("Duplicate Finder");
    for (qsizetype i = 0; i < titles.size(); ++i) {
        CategoryInfo c;
        c.finder = i;
        c.title = titles[i];
        f.categoryInfo.append(c);
    }
    return f;
}

} // namespace dupfixture
