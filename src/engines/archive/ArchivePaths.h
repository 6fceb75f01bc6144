#pragma once

#include "core/Service.h"

#include <QString>

#include <sys/stat.h>

// The path text and no-follow checks the archive tool's engine and screens
// share. Paths are plain (decoded once); nothing here touches a link's target.
namespace ArchivePaths {

// "/a/b//" -> "/a/b"; "/" stays "/".
inline QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

inline QString lastComponent(const QString &path)
{
    const QString p = withoutTrailingSlashes(path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// The folder holding `path`: "." for a bare name, "/" at the root.
inline QString parentOf(const QString &path)
{
    const QString p = withoutTrailingSlashes(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

inline QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

inline bool lstatPath(const QString &path, struct stat &st)
{
    return ::lstat(Service::encodeFileName(path).constData(), &st) == 0;
}

// Anything at `path`, a dangling link included.
inline bool existsAt(const QString &path)
{
    struct stat st;
    return lstatPath(path, st);
}

// The name without its one archive suffix, in any case: "a.rar.b.rar" -> "a.rar.b".
inline QString withoutArchiveSuffix(QString name)
{
    for (const QLatin1String suffix : {QLatin1String(".rar"), QLatin1String(".7z")}) {
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) {
            name.chop(suffix.size());
            break;
        }
    }
    return name;
}

// `archive` when nothing is there, else the first of "<name> 2.rar",
// "<name> 3.rar", ... that is free: packing never replaces a file.
inline QString freeArchiveName(const QString &archive)
{
    if (!existsAt(archive))
        return archive;
    const bool rar = archive.endsWith(QLatin1String(".rar"), Qt::CaseInsensitive);
    const QString base = rar ? archive.chopped(4) : archive;
    const QString suffix = rar ? archive.right(4) : QString();
    for (qint64 n = 2;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n) + suffix;
        if (!existsAt(candidate))
            return candidate;
    }
}

} // namespace ArchivePaths
