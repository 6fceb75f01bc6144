#pragma once

#include "core/DetailInfo.h"
#include "core/DispatchQueue.h"
#include "core/FeatureInfo.h"
#include "core/Service.h"
#include "engines/similar/BKTreeService.h"
#include "engines/similar/HashTerm.h"
#include "engines/similar/PictureColours.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The similar-image finder's engine (class-level members only): walks one
// folder, hashes every JPEG and PNG picture it finds by name, groups pictures
// whose hashes lie within `threshold` of each other (steps too faint to keep
// their direction in a copy left out) and whose colours agree, and reports
// one category per group.
class SimilarService : public Service
{
public:
    SimilarService() = delete;

    using Progress = std::function<void(const QString &path, qint64 size)>;
    using ShowPercent = std::function<void(float increment)>;
    using SingleDone = std::function<void(qint64 category, qint64 size)>;
    using Done = std::function<void(const FeatureInfo &feature, qint64 total)>;

    // Path text -> the picture's hash.
    using PictureTable = QHash<QString, HashTerm>;
    // Path text -> the colours of the shrunk picture its hash was made from.
    using ColourTable = QHash<QString, PictureColours>;
    // Path text -> the walker's record of the picture.
    using RecordTable = QHash<QString, DetailInfoRef>;
    // One list of paths per group, keyed by its first path; in the order the
    // groups were found, each list in the order its query took the paths.
    using GroupTable = QList<QStringList>;

    // The folder the "pro" scan walks: the user's Pictures folder until the
    // scan screen's folder chooser sets another. Read and written whole,
    // under a lock, from any thread.
    static QString path();
    static void setPath(const QString &path);
    // The folder the "regular" scan walks: the user's Desktop.
    static QString regularPath();
    // Tests only: back to the Pictures folder.
    static void resetPathForTesting();

    // The largest Hamming distance at which two pictures count as similar;
    // 5 at every launch. Written by the settings sheet, read by the grouping
    // at every query (an atomic value).
    static int threshold();
    static void setThreshold(int threshold);
    static constexpr int defaultThreshold = 5;

    static const QStringList white_list;
    static const QStringList black_list;

    // The scan, in the scanners' calling shape. Sets the feature's scan state
    // to start and, for "pro" or "regular", walks on `dispatch`:
    //  - progress(path, size) on the main thread for every picture found;
    //  - showPercent(0) before returning, then 1/N on the main thread as each
    //    of the N top-level entries of the folder is walked;
    //  - singleDone(-1, 0) on the worker as each entry is walked;
    //  - done(feature with one category per group, total bytes grouped) once
    //    on the main thread, after the scan state is set to end.
    // Writing suspend to the scan state stops the walk; done still arrives,
    // with the groups among the pictures hashed until then.
    static void scanSimilar(const FeatureInfo &featureInfo, const QString &version, Progress progress,
                            ShowPercent showPercent, SingleDone singleDone, Done done,
                            const DispatchQueueRef &dispatch);
    static void scanProSimilar(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                               SingleDone singleDone, Done done, const DispatchQueueRef &dispatch);
    static void scanRegularSimilar(const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                                   SingleDone singleDone, Done done, const DispatchQueueRef &dispatch);

    // False when the file name contains a word of `black_list` (a thumbnail).
    static bool checkIsBackPicture(const std::optional<QString> &filePath);
    // True when the file name contains a word of `white_list` (case-sensitive,
    // anywhere in the name).
    static bool checkIsPicture(const std::optional<QString> &filePath);

    // Queries the tree once per picture, in ascending path order, on a serial
    // queue of its own ("Similar-AnalyzingData-Serial-Queue1"); a picture the
    // query reaches joins only when its colours are alike the asking
    // picture's (PictureColours::alike), and every result of more than one
    // path is a group. A picture whose hash lies beyond the threshold still
    // joins when the steps the two hashes differ in, those faint in both
    // pictures left out, are within it (PictureColours::clearStepsApart).
    // Then organizeData on `dispatch`. Without `colours` the hashes alone
    // decide.
    static void analyzingData(PictureTable data, RecordTable detailData, std::shared_ptr<BKTreeService> bkTree,
                              const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                              SingleDone singleDone, Done done, const DispatchQueueRef &dispatch);
    static void analyzingData(PictureTable data, ColourTable colours, RecordTable detailData,
                              std::shared_ptr<BKTreeService> bkTree, const FeatureInfo &featureInfo, Progress progress,
                              ShowPercent showPercent, SingleDone singleDone, Done done,
                              const DispatchQueueRef &dispatch);
    // One category per group (records found in `detailData`, summed sizes),
    // then, on the main thread, the scan state set to end and `done` called.
    static void organizeData(const GroupTable &analysisResult, const RecordTable &detailData,
                             const FeatureInfo &featureInfo, Progress progress, ShowPercent showPercent,
                             SingleDone singleDone, Done done, const DispatchQueueRef &dispatch);
    // After a clean: keeps the categories holding more than one record,
    // renumbers them (finder) and their records (findex and hashValue, on the
    // shared records themselves). Sizes, states and titles stay as they are.
    static QList<CategoryInfo> updateCateogry(QList<CategoryInfo> finshCategory);
};
