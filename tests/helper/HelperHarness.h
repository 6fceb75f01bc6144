#pragma once

#include "privileged/HelperMessage.h"
#include "privileged/LinkSocket.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace helpertest {

// The test binary itself: the helper's authorized client in these tests.
QString selfExecutable();

// A running zentidy-helper on a socket in a temporary folder, with its
// system locations under <folder>/root and its output in files there.
class HelperProcess
{
public:
    struct Options {
        QStringList authorizedClients{selfExecutable()};
        QStringList extraArguments;
        // 20 ticks make an item's allowance. 0: the watchdog's clock is held
        // and ticks only by tick(), so that no load makes an item run out;
        // otherwise a tick of this many milliseconds, as installed.
        int tickMs = 0;
        // Ask polkit on the bus at this address (the system bus's stand-in).
        QString polkitBus;
        // Wait until the helper accepts connections.
        bool waitForSocket = true;
    };

    HelperProcess();
    ~HelperProcess();

    // Starts the helper and waits until it accepts connections.
    bool start(const Options &options);
    bool start() { return start(Options{}); }

    QString folder() const { return m_dir.path(); }
    QString root() const { return m_dir.path() + QStringLiteral("/root"); }
    QString socketPath() const { return m_dir.path() + QStringLiteral("/helper.sock"); }
    // Stand-ins under the helper's root: a program it runs, the log such a
    // program keeps of its calls, the mount table it reads, and where it
    // mounts an NTFS volume.
    QString program(const QString &name) const { return root() + QStringLiteral("/usr/bin/") + name; }
    QString runLog(const QString &name) const { return folder() + QLatin1Char('/') + name + QStringLiteral(".log"); }
    QString mountInfo() const { return root() + QStringLiteral("/proc/self/mountinfo"); }
    QString ntfsMountPoint() const { return root() + QStringLiteral("/run/zentidy/NTFS"); }
    // With the clock held: `ticks` ticks of every running watchdog, given
    // in order but not waited for (--log-ticks shows them as they happen).
    bool tick(int ticks = 1);
    // What the helper wrote so far.
    QByteArray standardOutput() const;
    QByteArray standardError() const;
    QProcess &process() { return m_process; }
    // A line of /proc/<pid>/status of the running helper ("Threads", "VmHWM"); -1 when unknown.
    qint64 status(const char *field) const;
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Lets every local user reach the socket (as installed under polkit).
    void openToAllUsers() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// One connection to the helper, speaking the privileged link.
class HelperClient
{
public:
    struct Outcome {
        QList<privileged::ProcessedWithUrl> processed; // in arrival order
        std::optional<privileged::FinishedWithResult> finished;
        std::optional<privileged::FinishedWithResult> wire;
    };

    explicit HelperClient(const QString &socketPath);
    // A connection made elsewhere (such as by another user's process).
    explicit HelperClient(std::unique_ptr<LinkSocket> socket);
    bool isConnected() const { return m_socket != nullptr; }
    LinkSocket *socket() const { return m_socket.get(); }

    bool send(const privileged::ClientMessage &message);
    bool sendRaw(const QByteArray &bytes);
    // Sends an operation and returns its request id.
    qint64 operation(const Folders &folders, OperationType type, qint64 moduleIndex, bool reply = true,
                     const KeyConditions &conditions = {});
    qint64 operation(const Folders &folders, qint64 type, qint64 moduleIndex, bool reply = true,
                     const KeyConditions &conditions = {});

    std::optional<privileged::HelperReply> next(int timeoutMs = 10000);
    // Replies of `requestId` up to and including its finish; a request
    // refused as a whole gets its rows from the keys it was sent with, as
    // the application's client makes them (the wire's own answer is in
    // `wire`).
    Outcome waitFinished(qint64 requestId, int timeoutMs = 10000);
    // Everything that arrives before the reply to a version call sent now:
    // calls of one connection run in order, so earlier ones have ended.
    QList<privileged::HelperReply> barrier(int timeoutMs = 10000);
    // True when the helper closes the connection without a message.
    bool closedWithoutAnswer(int timeoutMs = 5000);

private:
    std::unique_ptr<LinkSocket> m_socket;
    qint64 m_nextId = 1;
    std::map<qint64, std::pair<Folders, qint64>> m_sent; // keys and type of each request
};

// Until the helper has read its package lists as they are now: while a
// change (such as a test's own files below the root) is still being read,
// it holds every item outside people's places to be packaged.
bool haveListsSettled(HelperProcess &helper);

// Bytes sent on the connection `fd` that the helper has not read yet: at 0,
// a call sent on it is under way (the helper begins a call as it reads it).
qint64 unreadByHelper(int fd);

// Connections of another user: a process forked from this one (so the
// helper admits its executable) drops to `uid`, connects `count` times and
// hands the connections over; it lives until exit(), as a client must for
// the helper to ask about it.
class ForeignPeer
{
public:
    ForeignPeer(const QString &socketPath, uid_t uid, int count = 1);
    // One account as many uids: a process of `uid` makes a user namespace
    // whose uids 1..`uids` are kNamespaceBase + 1.. outside, and a process
    // of each connects `count` times (uids x count connections in all).
    struct Namespace {
        int uids = 0;
    };
    ForeignPeer(const QString &socketPath, uid_t uid, int count, Namespace inNamespace);
    ~ForeignPeer();
    ForeignPeer(const ForeignPeer &) = delete;
    ForeignPeer &operator=(const ForeignPeer &) = delete;

    bool isReady() const { return !m_sockets.empty(); }
    // Takes connection `index`; the caller owns it from then on.
    std::unique_ptr<LinkSocket> take(size_t index);
    int descriptor(size_t index) const { return m_sockets.at(index); }
    pid_t pid() const { return m_pid; }
    // Ends the process and closes every connection not taken.
    void exit();

    static constexpr uid_t kNobody = 65534;
    static constexpr uid_t kNamespaceBase = 300000;

private:
    pid_t m_pid = -1;
    int m_channel = -1;
    std::vector<int> m_sockets;
};

// A shell script that records each argument on a line of `argumentLog`
// (appending), then runs `body`. Mode 0755.
void writeScript(const QString &path, const QString &argumentLog, const QString &body = {});
QStringList readLines(const QString &path);

} // namespace helpertest
