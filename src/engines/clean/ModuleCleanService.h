#pragma once

#include "core/FolderInfo.h"
#include "core/Module.h"
#include "core/Service.h"
#include "privileged/DeleteFilesProgressProtocol.h"
#include "privileged/HelperFailure.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// The receiver of a tree clean's reports (main queue).
class CleanProtocol : public DeleteFilesProgressProtocol
{
public:
    virtual void progress(const QString &path, qint64 size) = 0;
    // The walk's progress, from 0 to 1.
    virtual void percent(float percent) = 0;
    virtual void allFinish(bool result, const QStringList &errorFiles, qint64 fileNumber, qint64 fileSize) = 0;
    virtual void installFailFinish(const QString &error, qint64 fileNumber, qint64 fileSize) = 0;

    // A receiver of reports hears nothing of the helper directly.
    void installFailWithError(const QString &, qint64) override {}
    void processedWithUrl(const QString &, qint64, qint64) override {}
    void finishedWithResult(bool, const Folders &, qint64) override {}
};

// The bookkeeping of one tree clean. Items that cannot be removed in process
// but still exist go to the helper, one request per category; each request's
// answer counts its category. The helper client holds receivers weakly, so
// each request's receiver holds the manager, and itself, until its final
// reply. Only items the helper answered with success leave the tree and
// count as cleaned.
class CleanManager final : public DeleteFilesProgressProtocol, public std::enable_shared_from_this<CleanManager>
{
public:
    static std::shared_ptr<CleanManager> create(qint64 moduleIndex, qint64 totalCategoryNumber,
                                                const std::shared_ptr<CleanProtocol> &cleanService);

    qint64 cleanNumber = 0;
    qint64 totalCategoryNumer = 0;
    qint64 moduleIndex = 0;
    QHash<QString, qint64> allFilePathAndSize;
    QHash<qint64, QList<qint64>> commonCleanRemoveFolderDict;
    QHash<qint64, QList<std::pair<qint64, qint64>>> commonCleanChildrenRemoveFolderDict;
    qint64 commonCleanFileNumber = 0;
    qint64 commonCleanFileSize = 0;
    QHash<qint64, QList<qint64>> helperToolRemoveFolderDict;
    QHash<qint64, QList<std::pair<qint64, qint64>>> helperToolChildrenRemoveFolderDict;
    qint64 helperFileNumber = 0;
    qint64 helperFileSize = 0;
    // Checked items left in place because they changed since the scan.
    QStringList skippedFiles;
    std::weak_ptr<CleanProtocol> cleanService;

    // Main queue: one category's helper request has ended.
    void finished(bool result, const QStringList &errorFiles);
    // Main queue, before any answer: a request about to go to the helper,
    // URL text -> the indices sent, and the items' sizes.
    void expectAnswer(const Folders &request, const QHash<QString, qint64> &sizes);
    // Main queue: the helper's answer to `request`. A key without a row of
    // the sent indices ending in success stays in the tree and uncounted.
    void answered(const Folders &request, bool result, const Folders &rows);
    // The receiver of one request for `request`, holding this manager until
    // the request's final reply.
    DeleteFilesProgressRef receiverFor(const Folders &request);
    // Why helper items stayed, when any did.
    std::optional<HelperFailure> helperFailure() const { return m_helperFailure; }
    // Main queue: the helper could not be installed.
    void installFail(const QString &error);
    // Main queue: the helper removed an item.
    void processed(const QString &url, qint64 size);
    // Main queue: a category without helper items is done.
    void countCategory();
    // Main queue: the walk has queued its last report.
    void walkEnded();

    void installFailWithError(const QString &error, qint64 moduleIndex) override;
    void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) override;
    void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) override;

private:
    CleanManager(qint64 moduleIndex, qint64 totalCategoryNumber, const std::shared_ptr<CleanProtocol> &cleanService);
    void conclude();

    // Main queue only.
    bool m_walkEnded = false;
    bool m_installFailed = false;
    bool m_reported = false;
    bool m_lastResult = true;
    QStringList m_lastErrorFiles;
    QString m_installError;
    Folders m_sent; // every key sent to the helper, with its indices
    std::optional<HelperFailure> m_helperFailure;
};

// The clean of one module of the first-generation list: walks its
// categories' trees, deletes the checked nodes and children, and prunes the
// list afterwards. Class-level members only.
class ModuleCleanService : public Services
{
public:
    ModuleCleanService() = delete;

    // One category's items for the helper: URL text -> its place and size.
    struct HelperItem {
        QList<qint64> indices; // category, node (, child)
        qint64 size = 0;
    };
    using HelperTable = QHash<QString, HelperItem>;

    static void cleanModule(qint64 moduleIndex, const std::shared_ptr<CleanProtocol> &cleanService);
    static void cleanChildrenModule(const FolderInfoRef &file, qint64 ci, qint64 fi, HelperTable &helpToolFolder,
                                    CleanManager &cleanManager);
    static void updateModuleCategoryAndDetail(CleanManager &cleanManager);
    static void cleanChildrenFile(CleanManager &cleanManager);
    static void cleanFile(CleanManager &cleanManager);
    static void helperToolInstallError(CleanManager &cleanManager);
};
