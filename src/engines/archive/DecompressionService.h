#pragma once

#include "core/Service.h"
#include "engines/archive/ArchiveExtractor.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// The archive tool's service: packs items into a RAR archive through the
// "CreateRAR" tool beside the application, tells whether an archive needs a
// password and extracts RAR and 7z archives (ArchiveExtractor). Everything
// is synchronous on the caller's thread: callers keep it off the main thread.
class DecompressionService : public Service
{
public:
    // "a -u -ep1 -m0 [-p<password>] <goalPath> <paths...>".
    static QStringList createRARArguments(const QString &password, const QStringList &paths, const QString &goalPath);
    // The tool's outcome: success when it exited normally with status 0 and
    // its output (UTF-8) holds "Done\n"; the text is the whole output, or
    // "Fail" when the tool could not be run at all. createRAR adds the tool's
    // error output to the text of a failure.
    static std::pair<bool, QString> toolResult(bool started, bool exitedNormally, int exitCode,
                                               const QByteArray &output);
    // Never over an existing file: when `goalPath` is taken the archive
    // goes to the first free "<name> 2.rar", "<name> 3.rar"...; `writtenTo`
    // receives the place used.
    static std::pair<bool, QString> createRAR(const QString &password, const QStringList &paths,
                                              const QString &goalPath, QString *writtenTo = nullptr);

    // The tool: "CreateRAR" beside the application's executable, else among
    // the bundle's resources.
    static QString toolPath();
    static void setToolPathForTesting(const QString &path);

    static bool RaRIsPasswordProtected(const QString &path);

    // Extracts `rarPath` into `extraPath` (made when missing). `progress`
    // gets fractions up to exactly 1 on success, or one -1 on failure, with
    // the reason in `why` when asked for. On a failure what this run made
    // is removed again, and nothing else. `allowHighRatio`: the user agreed
    // to unpack past ArchiveExtractor::kMaxRatio.
    using Progress = std::function<void(double fraction)>;
    static void uncompressionRAR(const QString &password, const QString &rarPath, const QString &extraPath,
                                 const Progress &progress, ArchiveExtractor::Result *why = nullptr,
                                 bool allowHighRatio = false);
    // The same for a 7z archive; the result says how it went.
    static ArchiveExtractor::Result uncompression7z(const QString &path, const QString &extraPath,
                                                    const Progress &progress, bool allowHighRatio = false);

    // Where a RAR or 7z archive is extracted: its folder, then its name
    // without its ".rar" or ".7z" suffix (any case); when that is taken, the
    // same followed by " 0", " 1", ... " 999".
    static QString rarDestination(const QString &rarPath);
    // The archive the unarchiver page writes for an item: the item's folder,
    // then the first free number from 0, then the item's name and ".rar".
    static QString freeArchivePath(const QString &itemPath);
};
