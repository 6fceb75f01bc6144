#pragma once

#include "helper/HelperLocations.h"
#include "platform/PackageDatabase.h"
#include "privileged/DeleteFilesProgressProtocol.h"
#include "privileged/HelperProtocol.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

// The helper's service: one per process, shared by every connection. Each
// operation runs to its end on the worker that took the call and answers
// through the request's receiver (absent: no replies).
class Helper
{
public:
    // `info` is the helper's identity list; it must name CFBundleIdentifier.
    Helper(QVariantMap info, HelperLocations locations);

    QString bundleIdentifier() const;
    // CFBundleVersion.
    QString version() const;
    const HelperLocations &locations() const { return m_locations; }

    // `foldersValid` false: the request's folders were not a map of lists of
    // integers. `conditions`: what some keys' deeds rest on (a delete's only).
    void operation(const Folders &folders, bool foldersValid, const DeleteFilesProgressRef &progress, qint64 type,
                   qint64 moduleIndex, const KeyConditions &conditions = {});

    void uninstall();
    [[noreturn]] void exitWithCode(qint64 code);

    // A request key as a path: only a "file://" text is percent-decoded (once);
    // a plain path is taken literally. A URL text that does not decode gives "".
    static QString handleString(const QString &url);
    // The path of a file operation's key, as bytes (a "file://" key's escapes
    // may carry bytes that are not UTF-8): absolute and free of NUL bytes, or none.
    static std::optional<QByteArray> itemPath(const QString &key);
    // Keys in the order the operations work: ordinal after NFC normalisation.
    static QStringList sortedKeys(const Folders &folders);

    // The operations, by code.
    void deleteItems(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex,
                     const KeyConditions &conditions = {});
    void shred(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex);
    std::pair<bool, Folders> move(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex);
    void getWIFIInfo(const DeleteFilesProgressRef &progress, qint64 moduleIndex);
    void flushDNS(const DeleteFilesProgressRef &progress, qint64 moduleIndex);
    void getUSBTrashInfo(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex);
    void addFileToNTFS(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex);
    void moveFileToNTFS(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex);
    void handleUSB(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex);

    // The user whose request the calling worker runs (the peer's uid), for
    // the operations that act with the requester's rights; none outside a
    // request.
    static std::optional<uint> requester();
    // What ends the calling worker's delete or shred at its next key: its
    // caller's stop. Never set outside a request.
    static const std::atomic<bool> &stopFlag();
    class RequesterScope
    {
    public:
        explicit RequesterScope(uint uid, const std::atomic<bool> *stop = nullptr);
        ~RequesterScope();
        RequesterScope(const RequesterScope &) = delete;
        RequesterScope &operator=(const RequesterScope &) = delete;
    };

    // Ticks the delete and shred watchdogs allow each item.
    static constexpr qint64 outTime = 20;

private:
    QVariantMap m_info;
    HelperLocations m_locations;
    // What the package manager owns is never removed, shredded or moved.
    std::unique_ptr<PackageDatabase> m_packages;
};
