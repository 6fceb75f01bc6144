/*
 * Identifies the process at the other end of a Unix socket and asks polkit over the system bus
 * whether it may do one of several actions. The peer's credentials come from the socket, and its
 * start time, account and executable from /proc. Questions and withdrawals are queued to an object
 * on a dedicated thread, whose event loop sends the bus calls and receives the replies. A refusal
 * leads to a question about the next action, until one is allowed or the list ends. The
 * constructor registers the D-Bus types and starts the thread; the destructor stops it before the
 * shared state goes.
 */
#include "helper/PolkitAuthority.h"

#include "helper/HelperLog.h"
#include "privileged/HelperProtocol.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QThread>
#include <QFile>
#include <QMap>
#include <QVariantMap>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <linux/nsfs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace {

// polkit's subject: a kind and its details, (sa{sv}).
struct PolkitSubject {
    QString kind;
    QVariantMap details;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PolkitSubject &subject)
{
    // The structure and the order of its two members form the wire signature, so reading and
    // writing must keep the same order.
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PolkitSubject &subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

using PolkitDetails = QMap<QString, QString>;

constexpr int kAnswerTimeoutMs = 5 * 60 * 1000; // enough to type a password
const QString kService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString kPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString kInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
constexpr uint kAllowUserInteraction = 1;

// Gives the start time in clock ticks, or none when the process is gone or the record is too
// short. With "42 (a) b) S 1 ...", the last ')' is the one before " S", so the split begins at the
// state field whatever the name holds.
std::optional<quint64> startTimeOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.read(4096);
    // The command name may hold blanks and parentheses: fields count from the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 3 (state) is the first after the name; field 22 is the start time.
    constexpr int kStartTime = 22 - 3;
    if (fields.size() <= kStartTime)
        return std::nullopt;
    bool ok = false;
    const quint64 value = fields.at(kStartTime).toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

// The uid in the helper's own user namespace that owns the namespace of
// `pid` (the account that made it, whatever uids it maps), or `uid` when
// the process lives in the helper's namespace; none when it cannot be told.
std::optional<uid_t> accountOf(pid_t pid, uid_t uid)
{
    struct stat own {};
    if (::stat("/proc/self/ns/user", &own) != 0)
        return std::nullopt;
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/ns/user";
    int ns = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (ns < 0)
        return std::nullopt;
    // Stays empty unless the walk reaches the helper's own namespace, so an unrelated namespace or
    // a failed call yields no account.
    std::optional<uid_t> account;
    // Up the chain of parents to the child of the helper's namespace.
    for (int depth = 0; depth < 64; ++depth) {
        struct stat st {};
        if (::fstat(ns, &st) != 0)
            break;
        // Device and inode together identify a namespace. This matches only in the first round,
        // when the process shares the helper's namespace and its uid already is the account.
        if (st.st_dev == own.st_dev && st.st_ino == own.st_ino) {
            account = uid;
            break;
        }
        const int parent = ::ioctl(ns, NS_GET_PARENT);
        struct stat up {};
        if (parent < 0 || ::fstat(parent, &up) != 0) {
            if (parent >= 0)
                ::close(parent);
            break;
        }
        // The namespace at hand is now a direct child of the helper's, so its owner is the
        // account. For a process in B, inside A, which uid 1000 made from the helper's namespace,
        // round one moves from B to A and round two answers 1000.
        if (up.st_dev == own.st_dev && up.st_ino == own.st_ino) {
            uid_t owner = 0;
            if (::ioctl(ns, NS_GET_OWNER_UID, &owner) == 0)
                account = owner;
            ::close(parent);
            break;
        }
        ::close(ns);
        // The parent's descriptor is taken over as the current one, which leaves exactly one to
        // close after the loop.
        ns = parent;
    }
    ::close(ns);
    return account;
}

QString executableOf(pid_t pid)
{
    char target[PATH_MAX + 1];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    // readlink() adds no terminating zero, so the string is built from the returned length; a
    // failure gives an empty path.
    const ssize_t n = ::readlink(link.constData(), target, PATH_MAX);
    return n > 0 ? QString::fromUtf8(target, n) : QString();
}

} // namespace

// Needed for QVariant::fromValue() to carry the subject as a call argument.
Q_DECLARE_METATYPE(PolkitSubject)

std::optional<uid_t> PeerProcess::accountOf(pid_t pid, uid_t uid)
{
    return ::accountOf(pid, uid);
}

std::optional<PeerProcess> PeerProcess::ofSocket(int descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid <= 0)
        return std::nullopt;
    int pidfd = -1;
    size = sizeof(pidfd);
    // A kernel without this option makes the call fail; the peer is then accepted without the
    // liveness check below.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &size) != 0)
        pidfd = -1;
    PeerProcess peer;
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    const auto start = startTimeOf(peer.pid);
    const auto account = accountOf(peer.pid, peer.uid);
    peer.executable = executableOf(peer.pid);
    // The check comes after the /proc reads: a process still alive by then held its pid
    // throughout, so what was read belongs to it. Polled earlier, the pid could change hands in
    // between.
    bool alive = true;
    if (pidfd >= 0) {
        // Readable once the process has ended: then the pid may be another's.
        pollfd p{pidfd, POLLIN, 0};
        alive = ::poll(&p, 1, 0) == 0;
        ::close(pidfd);
    }
    // An unreadable executable path is no reason to reject the peer; its field just stays empty.
    if (!start || !account || !alive)
        return std::nullopt;
    peer.startTime = *start;
    peer.account = *account;
    return peer;
}

QString PeerProcess::describe() const
{
    // The two differ when the peer runs in a user namespace made by another uid, and then both are
    // worth logging.
    if (account != uid)
        return QStringLiteral("pid %1 uid %2 of account %3 (%4)").arg(pid).arg(uid).arg(account).arg(executable);
    return QStringLiteral("pid %1 uid %2 (%3)").arg(pid).arg(uid).arg(executable);
}

QString PolkitAuthority::deleteAction()
{
    return HelperProtocol::label() + QStringLiteral(".delete");
}

QString PolkitAuthority::shredAction()
{
    return HelperProtocol::label() + QStringLiteral(".shred");
}

QString PolkitAuthority::volumeAction()
{
    return HelperProtocol::label() + QStringLiteral(".volumes");
}

QString PolkitAuthority::networkAction()
{
    return HelperProtocol::label() + QStringLiteral(".network");
}

// The thread the questions are asked and answered on, with its event loop.
struct PolkitAuthority::Asker {
    QThread thread;
    QObject context; // lives on `thread`

    // Must run on the asker's thread, with at least one action. It asks about the first and hands
    // the rest to the reply handler, which calls it again after a refusal.
    void askNow(const PeerProcess &peer, QStringList actions, bool interactive, const QString &cancellationId,
                const Answer &answer)
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            HelperLog::log(QStringLiteral("no system bus; ") + actions.join(QLatin1Char(' '))
                           + QStringLiteral(" refused"));
            answer(false);
            return;
        }
        const QString action = actions.takeFirst();
        PolkitSubject subject;
        subject.kind = QStringLiteral("unix-process");
        // The integer widths matter: a D-Bus variant carries its exact type, and polkit reads pid
        // as unsigned 32-bit, start-time as unsigned 64-bit and uid as signed 32-bit.
        subject.details.insert(QStringLiteral("pid"), QVariant::fromValue(quint32(peer.pid)));
        subject.details.insert(QStringLiteral("start-time"), QVariant::fromValue(quint64(peer.startTime)));
        subject.details.insert(QStringLiteral("uid"), QVariant::fromValue(qint32(peer.uid)));
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CheckAuthorization"));
        call << QVariant::fromValue(subject) << action << QVariant::fromValue(PolkitDetails())
             << uint(interactive ? kAllowUserInteraction : 0) << cancellationId;
        // Created on the thread that runs the event loop, so the finished signal is delivered
        // there and the thread is free meanwhile.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerTimeoutMs), &context);
        QObject::connect(
            watcher, &QDBusPendingCallWatcher::finished, &context,
            [this, peer, actions, interactive, cancellationId, answer, action](QDBusPendingCallWatcher *w) {
                // Deletion is deferred because the watcher is still emitting the signal that runs
                // this handler.
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                bool authorized = false;
                // An error, a time-out included, ends the whole question with a no; the remaining
                // actions are not tried.
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
                    HelperLog::log(
                        QStringLiteral("polkit did not answer for %1: %2").arg(action, reply.errorMessage()));
                    answer(false);
                    return;
                }
                const QDBusArgument result = reply.arguments().constFirst().value<QDBusArgument>();
                // Not used for the decision, but it must be read to reach the details that follow
                // it.
                bool challenge = false;
                PolkitDetails details;
                result.beginStructure();
                result >> authorized >> challenge >> details;
                result.endStructure();
                if (!authorized && !actions.isEmpty())
                    askNow(peer, actions, interactive, cancellationId, answer);
                else
                    answer(authorized);
            });
    }
};

PolkitAuthority::PolkitAuthority() : m_asker(std::make_unique<Asker>())
{
    // Both types must be known to QtDBus before the first call is marshalled.
    qDBusRegisterMetaType<PolkitSubject>();
    qDBusRegisterMetaType<PolkitDetails>();
    m_asker->thread.setObjectName(QStringLiteral("polkit"));
    // Moved from the thread that created it, as Qt requires; from then on, whatever is queued to
    // it runs on the polkit thread.
    m_asker->context.moveToThread(&m_asker->thread);
    m_asker->thread.start();
}

PolkitAuthority::~PolkitAuthority()
{
    m_asker->thread.quit();
    // Waiting ensures that no queued function still uses the raw asker pointer when m_asker is
    // destroyed, and a QThread must not be destroyed while running.
    m_asker->thread.wait();
}

void PolkitAuthority::ask(const PeerProcess &peer, const QStringList &actions, bool interactive,
                          const QString &cancellationId, Answer answer)
{
    // With nothing to ask about there is nothing to allow, and askNow() could not take a first
    // action.
    if (actions.isEmpty()) {
        answer(false);
        return;
    }
    QMetaObject::invokeMethod(
        &m_asker->context,
        [asker = m_asker.get(), peer, actions, interactive, cancellationId, answer = std::move(answer)] {
            asker->askNow(peer, actions, interactive, cancellationId, answer);
        },
        Qt::QueuedConnection);
}

void PolkitAuthority::cancel(const QString &cancellationId)
{
    // Queued to the same object as the questions, so a withdrawal made after ask() on one thread
    // is sent after that question's first call.
    QMetaObject::invokeMethod(
        &m_asker->context,
        [cancellationId] {
            QDBusConnection bus = QDBusConnection::systemBus();
            if (!bus.isConnected())
                return;
            QDBusMessage call =
                QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CancelCheckAuthorization"));
            call << cancellationId;
            // Nobody waits for this answer: the question's own answer tells.
            bus.asyncCall(call);
        },
        Qt::QueuedConnection);
}
