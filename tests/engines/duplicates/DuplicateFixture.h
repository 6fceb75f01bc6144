#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <functional>

#include <grp.h>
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
