#pragma once

#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <string>

#include <ctime>

// Shared by the tests of the package database and of the helper that asks it.
namespace packagelists {

// The parts of the package managers' state trees a bind mount may show
// elsewhere.
inline const char *const kStateParts[] = {"/var/lib/dpkg/info", "/var/lib/dpkg/updates", "/var/lib/apt/lists",
                                          "/var/cache/apt/archives"};

// A test name for a path: its slashes as underscores.
inline std::string pathName(const char *path)
{
    std::string name = path;
    for (char &c : name)
        if (c == '/')
            c = '_';
    return name;
}

// Until the clock has left every change made so far far enough behind that
// the lists as read now are trusted (a change within a few hundredths of a
// second of a reading may share its time stamp, and such a reading is
// never kept).
inline void waitUntilChangesAreOld()
{
    const auto now = [] {
        struct timespec t {};
        ::clock_gettime(CLOCK_REALTIME, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    const qint64 last = now();
    ASSERT_TRUE(testsupport::spinUntil([&] { return now() > last + 200'000'000; }));
}

// A package's listed folder under `root`, with two listed files and one of
// no list's in it, as the list ROOT/var/lib/dpkg/info/tool.list names it.
inline const char kListedFolderList[] = "/.\n/srv\n/srv/pkg\n/srv/pkg/d0\n/srv/pkg/d0/a\n/srv/pkg/d0/b\n";

// Replaces `folder` by a copy of itself, as a restore from a backup does:
// cp -a FOLDER FOLDER.new && mv FOLDER FOLDER.old && mv FOLDER.new FOLDER.
inline bool replaceByItsCopy(const QString &folder)
{
    return QProcess::execute(QStringLiteral("cp"),
                             {QStringLiteral("-a"), QStringLiteral("--"), folder, folder + QStringLiteral(".new")})
        == 0
        && QFile::rename(folder, folder + QStringLiteral(".old"))
        && QFile::rename(folder + QStringLiteral(".new"), folder);
}

} // namespace packagelists
