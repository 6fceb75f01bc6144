#pragma once

#include "core/DetailInfo.h"
#include "core/ImageRef.h"
#include "core/SeenStat.h"
#include "core/URLResourceKey.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class FolderInfo;
using FolderInfoRef = std::shared_ptr<FolderInfo>;
class URLResourceValues;
class DirectoryEnumerator;
class DeleteFilesProgressProtocol; // the privileged link's receiver

// One root of the first-generation module list (a value record).
struct FolderUrl {
    QString url;
    QString type = QStringLiteral("Folder");
    qint64 checked = 0;

    explicit FolderUrl(QString url) : url(std::move(url)) {}
    FolderUrl(QString url, QString type, qint64 checked) : url(std::move(url)), type(std::move(type)), checked(checked)
    {}
};

// A node list with the byte total its walk counted (a value record).
struct ChildrenInfo {
    QList<FolderInfoRef> children;
    qint64 totalSize = 0;

    ChildrenInfo() = default;
    ChildrenInfo(QList<FolderInfoRef> children, qint64 totalSize) : children(std::move(children)), totalSize(totalSize)
    {}
};

// The verdict of a per-item filter of the first-generation walks.
enum class FilterType { SkipSelf, SkipChildren, SkipSelfAndChildren, NoSkip };

// The first-generation tree node (a shared record), base of several look-up
// classes of other features.
//
// The record, its key list and the home folder live here in core. The walks
// and file services further down are implemented by the file-system layer
// (src/fs, library zentidy_fs): link it to call them.
class FolderInfo
{
public:
    struct Init {
        qint64 findex = 0;
        QString name = QStringLiteral("None");
        ImageRef icon{};
        qint64 size = 0;
        quint32 color = scanrecords::kWhite;
        bool isFolder = false;
        QDateTime date = scanrecords::distantPast();
        QUrl url = QUrl(QStringLiteral("~/.nonepath"));
        bool isPackage = false;
        QList<FolderInfoRef> children{};
        bool hidden = false;
        qint64 checked = 0;
        std::optional<QString> dbNumber{};
    };

    FolderInfo();
    explicit FolderInfo(Init init);
    virtual ~FolderInfo() = default;
    static FolderInfoRef make();
    static FolderInfoRef make(Init init) { return std::make_shared<FolderInfo>(std::move(init)); }

    qint64 findex;
    QString name;
    ImageRef icon;
    qint64 size;
    quint32 color;
    bool isFolder;
    QDateTime date;
    QUrl url;
    bool isPackage;
    QList<FolderInfoRef> children;
    bool hidden;
    qint64 checked;
    QString dbNumber;
    // What the scan saw of the item, checked again before it is deleted;
    // none for a record made by hand.
    std::optional<SeenStat> seen;

    // The keys the first-generation walks read for every item.
    static const QList<URLResourceKey> &keysToRead();

    // The logged-in user's home folder, without a final "/". It comes from the
    // account (the password database, as Paths gives it), never from "/Users/"
    // and the login name: homes may lie anywhere. The application and tests
    // may route it through their own source.
    static QString getUserHomeDirectory();
    static void setUserHomeDirectoryProvider(std::function<QString()> provider);

    // --- walks and file services (src/fs) ---
    using Progress = std::function<void(const QString &path, qint64 size)>;
    using ShowPercent = std::function<void(float step)>;

    static ChildrenInfo filesFromDirWithFilter(const FolderUrl &folderURL, Progress progress, ShowPercent showPercent,
                                               const std::function<FilterType(const URLResourceValues &)> &filter);
    static QHash<QString, qint64> getFolderUsageWithFilter(const QUrl &url,
                                                           const std::function<bool(const QUrl &)> &filter);
    static qint64 fastFolderSizeAtFSRef(const QString &theFilePath);

    static FolderInfoRef folderInfo(const FolderUrl &root, bool includeChildren = true, Progress progress = {});
    static ChildrenInfo childrenOfDirectory(const QUrl &url, Progress progress = {});
    static FolderInfoRef filterFolderInfo(const FolderUrl &root, const std::function<bool(const QUrl &)> &filter,
                                          Progress progress = {});
    static FolderInfoRef filterFolderInfo(const FolderUrl &root,
                                          const std::function<bool(const QUrl &, DirectoryEnumerator &)> &filter,
                                          Progress progress = {});
    static ChildrenInfo filterChildrenOfDirectory(const QUrl &url, const std::function<bool(const QUrl &)> &filter,
                                                  Progress progress = {});
    static ChildrenInfo
    filterChildrenOfDirectory(const QUrl &url, const std::function<bool(const QUrl &, DirectoryEnumerator &)> &filter,
                              Progress progress = {});
    static qint64 getFolderSize(const QUrl &url);

    static std::pair<QList<FolderInfoRef>, qint64> folderInfoList(const QList<FolderUrl> &urls, Progress progress,
                                                                  ShowPercent showPercent);
    static void asyncGetFolderSize(const QUrl &url, std::function<void(qint64)> doneCalculating);
    static void asyncGetFolderUsageWithFilter(const QUrl &url, std::function<bool(const QUrl &)> filter,
                                              std::function<void(QHash<QString, qint64>)> doneCalculating);
    static bool deleteFile(const QUrl &url);
    // Reserved for privileged work; they do nothing.
    static void helpterToolDeleteFiles(const QStringList &urls, DeleteFilesProgressProtocol *delegate = nullptr);
    static void helperToolShredFiles(const QStringList &urls, DeleteFilesProgressProtocol *delegate = nullptr);
    static void helperToolMoveFiles(const QStringList &urls, DeleteFilesProgressProtocol *delegate = nullptr);
};
