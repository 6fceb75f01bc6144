#pragma once

#include "privileged/DeleteFilesProgressProtocol.h"
#include "privileged/HelperProtocol.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HelperInstaller;

// The application's one road to the privileged helper. Each request goes out
// on the helper's socket with a request id of its own; its replies come back
// on the connection's I/O thread and reach the receiver of that request only,
// which is held weakly: a receiver that is gone gets no call. A request that
// expects an answer ends exactly once: with the helper's finish, with
// installFailWithError when the helper cannot be installed or reached, or
// with a finish whose rows all fail: overTime when the helper stays silent on
// it past its time limit, getRoot when the connection breaks first.
class XPCUtil final : public DeleteFilesProgressProtocol
{
public:
    using operationType = OperationType;
    using errorKind = ErrorKind;

    struct Configuration {
        // The edition ("File Name"); it chooses the service, and an edition
        // without one reaches no helper.
        QString serviceName;
        // Where the edition's service reaches the helper.
        QString socketPath;
        // Puts the helper in place when it is missing or of another version;
        // asked at most once in the client's life.
        std::shared_ptr<HelperInstaller> installer;
        // A request's time limit: this, plus the per-item share for each key
        // not yet reported, counted from the helper's last reply on it (or
        // from the sending). The per-item share is the helper's own watchdog
        // allowance, so a living helper always answers first.
        std::chrono::milliseconds timeLimit = std::chrono::seconds(30);
        std::chrono::milliseconds timeLimitPerItem = std::chrono::seconds(20);
        // How long a newly connected helper may take to tell its version.
        std::chrono::milliseconds versionTimeout = std::chrono::seconds(10);
        // A connection with nothing awaited is let go after this long quiet,
        // well before the helper closes an idle one (10 s), so a request is
        // never sent into a connection the helper is closing; the next
        // request connects again.
        std::chrono::milliseconds idleLimit = std::chrono::seconds(4);
        // A request without replies may wait on an administrator prompt, and
        // the helper withdraws the prompt when the connection goes: the
        // connection is held until a version call sent after the request is
        // answered (calls of a connection run in order), at most this long.
        // Past the helper's own limit on polkit's answer (5 min).
        std::chrono::milliseconds unansweredLimit = std::chrono::minutes(6);
        // Lines the client prints (the debug log when empty).
        std::function<void(const QString &line)> print;
    };

    // The shared instance, made on first use from defaultConfiguration().
    static std::shared_ptr<XPCUtil> main();
    // Tests only: the instance main() returns from now on (none: made anew on next use).
    static void setMainForTesting(std::shared_ptr<XPCUtil> instance);
    // The running edition, the installed helper's socket and the pkexec installer.
    static Configuration defaultConfiguration();

    static std::shared_ptr<XPCUtil> create(Configuration configuration);
    ~XPCUtil() override;
    XPCUtil(const XPCUtil &) = delete;
    XPCUtil &operator=(const XPCUtil &) = delete;

    // The edition's XPC service: empty for an edition that has none.
    static QString xpcServiceName(const QString &fileName);
    // No case for a raw value outside the table.
    static std::optional<OperationType> operationTypeFromRaw(qint64 raw);
    // Whether the helper answers an operation with a finish.
    static bool answers(qint64 type);
    // The key a path travels under: the plain path when its bytes are UTF-8;
    // otherwise a "file://" URL percent-encoded from the bytes, which the
    // helper decodes once back to those very bytes.
    static QString key(const QByteArray &path);

    const QString &serviceName() const;

    // Sends one request. `progress` becomes the receiver registered under
    // `moduleIndex` (none removes the entry) and the receiver of this
    // request's replies; without it the replies are only printed. Returns at
    // once: everything comes back through the receiver, on the connection's
    // thread (or the time limit's). A request with `conditions` goes only to
    // a helper that reads them; to another it is finished at once, every
    // row failed (delete, 3).
    void operation(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 type, qint64 moduleIndex,
                   const KeyConditions &conditions = {});

    // The receiver last registered under a module index, while it lives.
    DeleteFilesProgressRef receiver(qint64 moduleIndex) const;

    // Callbacks that belong to no request of this client are handed, by
    // module index, to the registered receiver, else printed.
    void installFailWithError(const QString &error, qint64 moduleIndex) override;
    void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) override;
    void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) override;

    struct State;

private:
    explicit XPCUtil(Configuration configuration);
    std::shared_ptr<State> d;
};
