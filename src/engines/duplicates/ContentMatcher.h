#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Tells which candidates hold the same content, reading as little as it can:
//  - files are compared only with files of the same size, and two names of
//    one file (hard links, same device and inode) count once, under the
//    first of its names in path order;
//  - files that can still be equal are the only ones read whole: a size
//    group is split by its last few KiB before the rest is read, compared
//    side by side, or, in a group too large for that, by a digest of its
//    first and last few KiB (the sets found are those of hashing everything);
//  - whole files are read on a bounded pool of serial queues, in large
//    sequential reads, largest groups first, and a stop is honoured between
//    files. The files of a group are read side by side and compared byte for
//    byte, which proves a class of equal files without any digest; one that
//    parts from the others is read no further. Only groups too large to read
//    side by side are told apart by each file's MD5;
//  - folders (compared whatever their sizes) match when they hold the same
//    relative paths, kinds and sizes and every file the same MD5; a file of
//    a class found above takes the MD5 of its class, read once from the
//    class's first member and only when a folder needs it. A folder with
//    anything unreadable below it, or with no file at all, matches nothing.
// Symbolic links, pipes and devices given as candidates match nothing.
class ContentMatcher
{
public:
    struct Candidate {
        QString path; // a trailing "/" is allowed
        qint64 size = 0;
    };

    struct Options {
        int queues = 1;                      // hashing queues; at least one is used
        std::function<bool()> stopRequested; // asked before each file is read
        qint64 partialBytes = 4096;          // read at each end before the rest
        qint64 wholeUpTo = 64 * 1024;        // files this small skip the first pass
        // Called with each class of equal files (their positions) as
        // soon as it is proven, from whichever thread proved it, so that
        // what the class needs next can start while others are compared.
        // The same classes come back in the result.
        std::function<void(const std::vector<qsizetype> &)> proven;
    };

    struct Result {
        // Content identity -> positions in the candidate list, ascending.
        // A set of files proven equal byte for byte is "same:", its size, ":"
        // and its first position; one told apart by digests is that MD5; a
        // folder set is "folder:" and the MD5 of the folders' key. Only
        // identities held by two or more candidates are listed; none is empty.
        QHash<QString, QList<qsizetype>> sets;
        bool stopped = false;
    };

    static Result match(const QList<Candidate> &candidates, const Options &options);

    // The queues' label.
    static const QString queueLabel;

    // One item below a folder, as its key reads it.
    struct Member {
        QByteArray relativePath; // from the folder, "/"-separated, in the file system's bytes
        char type = 'o';         // 'd' folder, 'f' regular file, 'l' symbolic link, 'o' anything else
        qint64 size = 0;
        quint64 device = 0;
        quint64 inode = 0;
        QByteArray linkTarget;
    };
    // Everything below a folder (hidden items included, links not followed),
    // sorted by relative path; nothing when any part of it cannot be read.
    static std::optional<std::vector<Member>> listFolder(const QString &path);
    // A folder's key text: relative path, kind, size and content (a file's
    // digest, a link's target) of every member in order, each field ended by
    // a NUL byte, which no field can hold. `digestOf` gives a file member's
    // MD5, "" when it could not be read; nothing at all comes back then.
    static std::optional<QByteArray> folderKey(const std::vector<Member> &members,
                                               const std::function<QString(const Member &)> &digestOf);
};
