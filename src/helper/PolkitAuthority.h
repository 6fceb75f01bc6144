#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <optional>

#include <sys/types.h>

// The caller of a connection as polkit knows a process: its pid, the start
// time that tells it from a later process of the same pid, and its user.
struct PeerProcess {
    pid_t pid = 0;
    uid_t uid = 0;
    // The owner of its user namespace in the helper's: one person's
    // namespace uids are all one account.
    uid_t account = 0;
    quint64 startTime = 0; // clock ticks after boot, /proc/<pid>/stat field 22
    QString executable;    // /proc/<pid>/exe, for the second check and the log

    // Read from a connected Unix socket (SO_PEERCRED); none when the peer is
    // gone or its record cannot be read. Where the kernel gives a process
    // descriptor of the peer, the record is known to belong to the process
    // that connected, not to a later one of the same pid.
    static std::optional<PeerProcess> ofSocket(int descriptor);
    // The account of a process whose uid in the helper's namespace is `uid`.
    static std::optional<uid_t> accountOf(pid_t pid, uid_t uid);
    QString describe() const;
};

// Asks polkit (org.freedesktop.PolicyKit1 on the system bus) whether a
// process may do an action. A question holds no thread while polkit (or the
// user at a password prompt) takes its time: its answer comes on the
// authority's own thread, and an open question can be withdrawn.
class PolkitAuthority
{
public:
    // The actions of the helper's policy file.
    static QString deleteAction(); // delete and move; stop and start; uninstall and exit
    static QString shredAction();
    static QString volumeAction();  // mounts, copies, the file-system table, volume listings
    static QString networkAction(); // known Wi-Fi networks, DNS flush

    using Answer = std::function<void(bool authorized)>;

    PolkitAuthority();
    ~PolkitAuthority();
    PolkitAuthority(const PolkitAuthority &) = delete;
    PolkitAuthority &operator=(const PolkitAuthority &) = delete;

    // Asks about each action in turn until one is allowed and returns at
    // once; `answer` runs exactly once, on the authority's thread: false on
    // any failure to get a yes (no bus, no polkit, a time-out, withdrawn).
    // `interactive`: polkit may ask the user through the session's agent.
    // `cancellationId` names the question for cancel().
    void ask(const PeerProcess &peer, const QStringList &actions, bool interactive, const QString &cancellationId,
             Answer answer);
    // Withdraws an open question: polkit closes its prompt and answers no.
    void cancel(const QString &cancellationId);

private:
    struct Asker;
    std::unique_ptr<Asker> m_asker;
};
