#pragma once

#include "helper/PolkitAuthority.h"
#include "privileged/HelperMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class Helper;
class LinkSocket;

// The helper's listening socket. One thread reads every connection (so an
// idle or slow client costs no thread), a fixed pool of workers runs the
// calls, each connection's one at a time in order. Installed, polkit decides
// each request; the executable check is a second check only.
class HelperListener
{
public:
    struct Admission {
        QStringList clients; // executables allowed to connect
        QList<uint> uids;    // when not empty, the user ids allowed to connect
        // Polkit decides each request. Without it (development and tests
        // only) the executable check alone admits.
        bool polkit = false;
        // A root-owned list of further client executables, one per line.
        QString clientsFile;
    };

    // Limits that keep callers, one or many, from taking the helper's memory
    // or threads, shared by account (the owner of the caller's user
    // namespace), root first and counted against no one. Workers run
    // authorized calls only: a polkit question holds no thread, and an
    // unauthorized caller never reaches a worker.
    static constexpr int kWorkers = 8;           // one of them is always left for root
    static constexpr int kWorkersPerAccount = 3; // what one account's authorized calls may take
    static constexpr int kMaxConnections = 256;  // of every account but root
    static constexpr int kMaxConnectionsPerAccount = 32;
    static constexpr int kFrameTimeoutMs = 5 * 1000;  // a frame read must not stall longer
    static constexpr int kReplyTimeoutMs = 5 * 1000;  // a reply not taken whole by then closes the connection
    static constexpr int kIdleTimeoutMs = 10 * 1000;  // a connection with nothing to do is closed then
    static constexpr qint64 kRepliesHeld = 64 * 1024; // replies waiting to go out before reading stops
    // Frames up to this size are read at once, outside the budgets.
    static constexpr qint64 kSmallFrame = 64 * 1024;
    // Larger frames, from their header to the end of their call, or until
    // their peer has taken their answers when those pass kRepliesHeld: of
    // accounts polkit has allowed something, and of callers never allowed
    // anything, each budget with a share per account counting both. What a request costs
    // once taken apart is several times its frame: these bound the memory.
    static constexpr qint64 kReadBudget = 40 * 1024 * 1024;
    static constexpr qint64 kReadBudgetPerAccount = 20 * 1024 * 1024;
    static constexpr qint64 kReadBudgetUnproven = 32 * 1024 * 1024;
    static constexpr qint64 kReadBudgetUnprovenPerAccount = 16 * 1024 * 1024;
    // Of the latter, kept for first requests: a frame of an account polkit
    // has not answered yet that holds none, so a crowd of refused accounts'
    // frames never makes a user's first clean wait.
    static constexpr qint64 kReadBudgetFirstRequests = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxKeys = 100000;     // keys of one delete, shred, move or listing
    static constexpr qsizetype kMaxKeysOfOthers = 64; // keys of a request of any other operation
    // JSON values (keys, lists, numbers, ...) of one frame taken apart; a
    // frame with more is answered as a request not carried out.
    static constexpr qsizetype kMaxValues = 1000000;

    HelperListener(Helper &helper, Admission admission);
    ~HelperListener();
    HelperListener(const HelperListener &) = delete;
    HelperListener &operator=(const HelperListener &) = delete;

    // Creates the socket at `path` (mode 0666 under polkit, else 0660). A
    // stale socket there is replaced; a live one (another helper answers)
    // or anything else there is an error.
    bool listen(const QString &path, QString *error);
    // Takes the socket the service manager opened for the helper; false when it passed none.
    bool adoptActivatedSocket(QString *error);
    const QString &endpoint() const { return m_endpoint; }
    // Development and tests may shorten the time a frame has to arrive whole.
    void setFrameTimeout(int milliseconds) { m_frameTimeoutMs = milliseconds; }
    void setIdleTimeout(int milliseconds) { m_idleTimeoutMs = milliseconds; }
    void setReplyTimeout(int milliseconds) { m_replyTimeoutMs = milliseconds; }

    // Accepts and serves connections for ever.
    [[noreturn]] void run();

    // Whether the peer may connect at all; `who` describes it for the log.
    static bool admits(const PeerProcess &peer, const Admission &admission, QString *who);
    // The executables listed in a clients file; none when the file is not
    // root's alone (owned by root, writable by nobody else).
    static QStringList clientsFrom(const QString &path);

    struct Connection;

    // A frame's call. Its folders stay text in its frame until takeFolders().
    struct Call {
        privileged::ClientMessage message;
        QByteArray frame;
        qsizetype foldersBegin = 0;
        qsizetype foldersEnd = 0;
        qsizetype conditionsBegin = -1;
        qsizetype conditionsEnd = -1;
    };
    // None (with the reason) for a bad frame. A call beyond the limits is
    // kept with its folders marked invalid, taken apart no further than its
    // scalar fields.
    static std::optional<Call> decode(QByteArray payload, QString *why);
    // Takes a call's folders and conditions apart; false when they are not JSON.
    static bool takeFolders(Call &call);

private:
    struct Pool;
    class Loop;
    // Runs an authorized call on a worker; false when its frame turns out
    // bad: its connection closes.
    bool handle(Call &call, const std::shared_ptr<Connection> &connection, const std::atomic<bool> *stop);

    Helper &m_helper;
    Admission m_admission;
    PolkitAuthority m_authority;
    int m_frameTimeoutMs = kFrameTimeoutMs;
    int m_idleTimeoutMs = kIdleTimeoutMs;
    int m_replyTimeoutMs = kReplyTimeoutMs;
    int m_listenFd = -1;
    QString m_endpoint;
};
