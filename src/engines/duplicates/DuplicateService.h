#pragma once

#include "core/DetailInfo.h"
#include "core/DispatchQueue.h"
#include "core/FeatureInfo.h"
#include "core/Service.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The duplicate finder: walks one root for files and folders of at least a
// minimum size, groups those of identical content into sets and files each
// set under "All", under its kind and, unless it is a folder set, under
// "File". Class-level members only.
//
// Calling shape (the scan screen's): scanDuplicate returns at once; the
// collecting runs on `dispatch`; `progress` and `showPercent` arrive on the
// main queue from the walker, `singleDone(-1, 0)` once per top-level entry
// and the "Sorting Data" and "Make List" progress calls on worker threads;
// `done` comes once, on the main queue, after the feature's entry in
// Service::ScanStatus has been set to end.
class DuplicateService : public Service
{
public:
    DuplicateService() = delete;

    // A set's kind; the raw value is the title of the category receiving it.
    enum class Kind { media, image, documents, other, file, folder };
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &rawValue);

    using Progress = std::function<void(const QString &path, qint64 size)>;
    using ShowPercent = std::function<void(float step)>;
    using SingleDone = std::function<void(qint64 index, qint64 size)>;
    using Done = std::function<void(const FeatureInfo &feature, qint64 total)>;
    // Byte size -> the records of exactly that size.
    using SizeTable = QHash<qint64, QList<DetailInfoRef>>;
    // Content identity -> the records holding it.
    using DigestTable = QHash<QString, QList<DetailInfoRef>>;

    // --- settings, in memory for the run; a scan reads them once, at its start ---
    // The "pro" root (initially the home folder, no final "/").
    static QString scanPath();
    static void setScanPath(const QString &path);
    // The "regular" root: the Documents folder.
    static QString scanRegularPath();
    // The minimum size in KiB (initially 512).
    static qint64 limitSize();
    static void setLimitSize(qint64 kib);
    // The largest minimum size: 2^53 bytes counted in KiB, so the scan's
    // byte figure stays exact.
    static constexpr qint64 maxLimitSize() { return (qint64(1) << 53) / 1024; }
    // A minimum size as the user typed it: blanks around it are dropped, a
    // leading "+" is allowed; anything but a whole number from 0 to
    // maxLimitSize() gives none.
    static std::optional<qint64> parseLimitSize(const QString &text);
    // Name words whose folders are never entered ("Applications", ".app", ...).
    static const QStringList &Back_List();

    // --- the scan ---
    static void scanDuplicate(const FeatureInfo &featureInfo, const QString &version, Progress progress,
                              ShowPercent showPercent, SingleDone singleDone, Done done,
                              const DispatchQueueRef &dispatch);
    static void scanProDuplicate(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                                 SingleDone singleDone, Done done, const DispatchQueueRef &dispatch);
    static void scanRegularDuplicate(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                                     SingleDone singleDone, Done done, const DispatchQueueRef &dispatch);
    // Pieces of the path split at "/", empty ones included, a folder's path
    // taken with its final "/"; 0 for no path.
    static qint64 calculationPathLevel(const std::optional<QString> &path);

    // --- grouping ---
    // Hashes the size groups of two or more on the pool, reports "Make List"
    // on `dispatch` and organises the sets. Returns once the work is queued.
    static void analysisDataForDuplicate(SizeTable sizeAndPath, const FeatureInfo &featureInfo, Progress progress,
                                         ShowPercent showPercent, SingleDone singleDone, Done done,
                                         const DispatchQueueRef &dispatch);
    // Builds a set of every identity held by two or more records (records
    // under the empty identity are compared as folders first), files the
    // sets, sets the end state and calls `done` on the main queue.
    static void organizeDataForDuplicate(DigestTable MD5AndDetailInfo, const FeatureInfo &featureInfo,
                                         Progress progress, ShowPercent showPercent, SingleDone singleDone, Done done,
                                         const DispatchQueueRef &dispatch);
    // A set's kind from its first copy on disk: a folder -> folder; else by
    // the file's MIME type (kindOfFileName); missing -> other.
    static Kind categoryFilter(const DetailInfoRef &detailInfo);
    // The kind of a file by its MIME type: by its name (NameTypes), or by
    // its name and content when the name has no extension or no type claims
    // it. The content is read once per file:
    // that answer is kept while the file's identity, size and times stay
    // those it had when it was read.
    static Kind kindOfFileName(const QString &path);
    // video and audio -> media; images -> image; PDF, PostScript, office
    // formats (Microsoft, OpenDocument, iWork, RTF, EPUB) and every text type
    // -> documents; anything else (archives, programs, unknown) -> other.
    static Kind kindOfMimeType(const QString &mimeName);
    // The kind rule on a kind text: "audio" or "movie" -> media; "Document",
    // "Microsoft", ".doc", ".ppt" or ".excel" -> documents; "image" -> image;
    // "Folder" -> folder; anything else, or no text -> other. Case-sensitive.
    static Kind kindOfTypeDescription(const std::optional<QString> &text);
    // What a set frees when all but one copy go: (copies - 1) x copy size.
    static qint64 reclaimableSize(const QList<DetailInfoRef> &copies);
    // What the sets free together when each keeps its first copy, every
    // byte counted once: a copy lying inside a spare copy of a folder set
    // goes with that folder, so it frees nothing more.
    static qint64 reclaimableTotal(const QList<DetailInfoRef> &sets);
    // The bytes of the ticked copies, every byte counted once: a copy inside
    // a ticked folder goes with it.
    static qint64 selectedSize(const QList<DetailInfoRef> &sets);
    // The categories after a clean: copies no longer on the disk, and folder
    // copies no longer holding the bytes the scan measured, dropped (with
    // their sets' check marks recomputed), sets left with one copy or none
    // dropped; the rest renumbered, titled, placed and sized after their first
    // remaining copy, and filed again.
    static QList<CategoryInfo> filterAllFile(QList<CategoryInfo> categoryInfo, qint64 allFinder);

    // The SHA-1 (despite the name) of a buffer, lower-case hexadecimal; ""
    // for a buffer of 4294967295 bytes or more.
    static QString dataConversionToMD5String(const QByteArray &data);

    // Hashing queues of a run: one per logical processor, at least one.
    static int hashingQueueCount(qint64 logicalCores);

    // Tests only: settings back to their first values.
    static void resetForTesting();
};
