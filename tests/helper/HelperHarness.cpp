/*
 * Runs the helper as a separate process and lets tests talk to it over its Unix socket.
 * HelperProcess launches the binary against a temporary root and feeds it clock ticks through
 * standard input, while HelperClient sends messages as JSON, numbers its requests and collects the
 * replies. ForeignPeer forks processes that change uid, connect, and pass the open descriptors
 * back, and each of these can then carry a HelperClient. The helper has to be started first, since
 * clients and foreign peers connect to its socket. The remaining functions write logging scripts
 * and read back their lines.
 */
#include "HelperHarness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstring>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sched.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace helpertest {

QString selfExecutable()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

HelperProcess::HelperProcess()
{
    testsupport::makeDir(root());
}

HelperProcess::~HelperProcess()
{
    // Waiting after the kill means the process is gone before m_dir, destroyed later, removes the
    // folder it works in.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool HelperProcess::start(const Options &options)
{
    QStringList arguments{QStringLiteral("--socket"), socketPath(), QStringLiteral("--root"), root()};
    if (options.tickMs > 0)
        arguments << QStringLiteral("--tick-ms") << QString::number(options.tickMs);
    else
        arguments << QStringLiteral("--ticks-from-input");
    for (const QString &client : options.authorizedClients)
        arguments << QStringLiteral("--authorized-client") << client;
    arguments << options.extraArguments;
    if (!options.polkitBus.isEmpty()) {
        arguments << QStringLiteral("--polkit");
        // setProcessEnvironment replaces the whole environment, so the bus address is added to a
        // copy of the current one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), options.polkitBus);
        m_process.setProcessEnvironment(environment);
    }
    // Files rather than pipes: the output can be read while the helper runs, and no full pipe can
    // block it. They must be set before the process starts.
    m_process.setStandardOutputFile(folder() + QStringLiteral("/stdout.txt"));
    m_process.setStandardErrorFile(folder() + QStringLiteral("/stderr.txt"));
    m_process.start(QStringLiteral(ZENTIDY_BUILD_BIN "/zentidy-helper"), arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    if (!options.waitForSocket)
        return true;
    // A started process need not be listening yet, so a connection is tried every 10 ms for up to
    // 5 seconds. The helper therefore sees a short-lived connection before the test's own.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(socketPath()) && LinkSocket::connectTo(socketPath()))
            return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(10);
    }
    return false;
}

bool HelperProcess::tick(int ticks)
{
    // One byte is one tick, so tick(3) writes "ttt". Success means that the bytes were written to
    // the pipe, not that the helper has acted on them.
    const QByteArray bytes(ticks, 't');
    return m_process.write(bytes) == bytes.size() && m_process.waitForBytesWritten(5000);
}

qint64 HelperProcess::status(const char *field) const
{
    QFile file(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The colon stops a field from matching a longer name that begins with it. A line such as
    // "VmHWM:   5120 kB" is trimmed to "5120 kB", and the part before the space gives 5120.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// QTemporaryDir makes its folder for the owner alone. Mode 0711 lets others pass through it
// without listing it, and connecting to a Unix socket needs write permission on the socket file.
void HelperProcess::openToAllUsers() const
{
    ::chmod(QFile::encodeName(folder()).constData(), 0711);
    ::chmod(QFile::encodeName(socketPath()).constData(), 0666);
}

static QByteArray readAllOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray HelperProcess::standardOutput() const
{
    return readAllOf(folder() + QStringLiteral("/stdout.txt"));
}

QByteArray HelperProcess::standardError() const
{
    return readAllOf(folder() + QStringLiteral("/stderr.txt"));
}

bool haveListsSettled(HelperProcess &helper)
{
    const QString probe = helper.root() + QStringLiteral("/srv/probe/settled");
    // Each try writes the probe again and uses a new connection, so there is a file to delete
    // whatever the previous try did. Only a finish whose result is true ends the wait.
    return testsupport::spinUntil(
        [&] {
            testsupport::writeFile(probe, "mine");
            HelperClient client(helper.socketPath());
            const auto outcome = client.waitFinished(client.operation({{probe, {0, 0}}}, OperationType::Delete, 3));
            return outcome.finished && outcome.finished->result;
        },
        std::chrono::seconds(30));
}

qint64 unreadByHelper(int fd)
{
    // -1 keeps a failed call apart from 0, which means that nothing is left unread.
    int bytes = 0;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

HelperClient::HelperClient(const QString &socketPath) : m_socket(LinkSocket::connectTo(socketPath)) {}

HelperClient::HelperClient(std::unique_ptr<LinkSocket> socket) : m_socket(std::move(socket)) {}

bool HelperClient::send(const privileged::ClientMessage &message)
{
    return m_socket && m_socket->send(privileged::toJson(message));
}

bool HelperClient::sendRaw(const QByteArray &bytes)
{
    // Skips toJson, so a test can send bytes that form no valid message. A short write counts as
    // failure.
    return m_socket && ::write(m_socket->descriptor(), bytes.constData(), size_t(bytes.size())) == bytes.size();
}

qint64 HelperClient::operation(const Folders &folders, OperationType type, qint64 moduleIndex, bool reply,
                               const KeyConditions &conditions)
{
    return operation(folders, HelperProtocol::code(type), moduleIndex, reply, conditions);
}

// Takes the type as a bare number, so codes without an OperationType can be sent too. The folders
// and type are kept under the request id because waitFinished needs them to rebuild the rows of a
// refused request.
qint64 HelperClient::operation(const Folders &folders, qint64 type, qint64 moduleIndex, bool reply,
                               const KeyConditions &conditions)
{
    const qint64 id = m_nextId++;
    privileged::OperationWithFolders message;
    message.requestId = id;
    message.folders = folders;
    message.type = type;
    message.moduleIndex = moduleIndex;
    message.reply = reply;
    message.conditions = conditions;
    EXPECT_TRUE(send(message));
    m_sent[id] = {folders, type};
    return id;
}

// Empty when there is no connection, or when the read ends in anything but a message, such as a
// timeout. A message that is no valid reply also gives an empty result, but fails the test as
// well.
std::optional<privileged::HelperReply> HelperClient::next(int timeoutMs)
{
    if (!m_socket)
        return std::nullopt;
    QJsonObject object;
    if (m_socket->read(&object, timeoutMs) != LinkSocket::ReadResult::Message)
        return std::nullopt;
    QString error;
    auto reply = privileged::helperReplyFromJson(object, &error);
    EXPECT_TRUE(reply.has_value()) << error.toStdString();
    return reply;
}

HelperClient::Outcome HelperClient::waitFinished(qint64 requestId, int timeoutMs)
{
    Outcome outcome;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The deadline covers the whole wait, so each read gets only the time that remains. At
        // least 1 ms is passed, as the time may run out between the loop's check and this call.
        const auto reply = next(int(qMax<qint64>(1, deadline.remainingTime())));
        if (!reply)
            break;
        // Only replies to this request are expected here; one with another id fails the test.
        EXPECT_EQ(privileged::requestIdOf(*reply), requestId);
        if (const auto *p = std::get_if<privileged::ProcessedWithUrl>(&*reply)) {
            outcome.processed.append(*p);
        } else if (const auto *f = std::get_if<privileged::FinishedWithResult>(&*reply)) {
            // `wire` keeps the answer as it arrived, while the rows in `finished` are replaced
            // below if it carries an error. Without a finish in time both stay empty, and
            // `processed` holds what had come so far.
            outcome.wire = *f;
            outcome.finished = *f;
            const auto sent = m_sent.find(requestId);
            if (f->error && sent != m_sent.end()) {
                outcome.finished->folders = privileged::wholeRequestRows(sent->second.first, sent->second.second,
                                                                         static_cast<ErrorKind>(*f->error));
            }
            break;
        }
    }
    return outcome;
}

QList<privileged::HelperReply> HelperClient::barrier(int timeoutMs)
{
    QList<privileged::HelperReply> before;
    const qint64 id = m_nextId++;
    EXPECT_TRUE(send(privileged::GetVersion{id}));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const auto reply = next(int(qMax<qint64>(1, deadline.remainingTime())));
        if (!reply)
            break;
        // The id is compared too, so the reply to an earlier version call is kept among the
        // results instead of ending the wait.
        if (const auto *v = std::get_if<privileged::GetVersionReply>(&*reply); v && v->requestId == id)
            return before;
        before.append(*reply);
    }
    ADD_FAILURE() << "no version reply";
    return before;
}

bool HelperClient::closedWithoutAnswer(int timeoutMs)
{
    if (!m_socket)
        return false;
    QJsonObject object;
    // A timeout and a message both give false; only an actual close counts.
    return m_socket->read(&object, timeoutMs) == LinkSocket::ReadResult::Closed;
}

ForeignPeer::ForeignPeer(const QString &socketPath, uid_t uid, int count)
    : ForeignPeer(socketPath, uid, count, Namespace{})
{}

namespace {

// One byte with room for one descriptor: what the channel carries.
struct DescriptorMessage {
    // On a stream socket, Linux passes a descriptor only along with at least one byte of real
    // data, hence the one-byte buffer.
    DescriptorMessage()
    {
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
    }
    // `message` and `io` point into this object, so a copy would still refer to the buffers of the
    // original.
    DescriptorMessage(const DescriptorMessage &) = delete;
    DescriptorMessage &operator=(const DescriptorMessage &) = delete;

    char byte = 0;
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
};

// Connects `count` times and hands each connection over `channel`; after
// fork, so async-signal-safe calls only.
bool connectAndHandOver(const sockaddr_un &address, int count, int channel)
{
    // The kernel records a peer's credentials when it connects, so the process that already has
    // the wanted uid must make the connection itself. Once sent, the descriptor has a reference of
    // its own in the channel and the local one can be closed.
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
            return false;
        DescriptorMessage carrier;
        cmsghdr *header = CMSG_FIRSTHDR(&carrier.message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
        if (::sendmsg(channel, &carrier.message, 0) != 1)
            return false;
        ::close(fd);
    }
    return true;
}

// The read returns 0 once the other end of the channel is closed. _exit skips the exit handlers
// and stream buffers inherited from the test process.
[[noreturn]] void liveUntilLetGo(int channel)
{
    char byte;
    while (::read(channel, &byte, 1) > 0) {
    }
    ::_exit(0);
}

bool writeMap(pid_t pid, const char *file, const QByteArray &line)
{
    QFile map(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    return map.open(QIODevice::WriteOnly) && map.write(line) == line.size();
}

} // namespace

ForeignPeer::ForeignPeer(const QString &socketPath, uid_t uid, int count, Namespace inNamespace)
{
    // Everything is made ready here: after fork only async-signal-safe calls run.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // A path that fills sun_path leaves no room for the terminating NUL. Returning here leaves no
    // sockets, so isReady() is false.
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    int channel[2];
    // Close-on-exec keeps programs started later from inheriting an end, which would hide its
    // closing from the other side.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        return;
    const int uids = inNamespace.uids;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(channel[0]);
        const gid_t gid = gid_t(uid);
        // The uid goes last, because giving it up also gives up the right to change groups.
        // Without that right to begin with, the child exits here and the parent gets no
        // descriptors.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        if (uids == 0) {
            if (!connectAndHandOver(address, count, channel[1]))
                ::_exit(3);
            liveUntilLetGo(channel[1]);
        }
        // The namespace is this account's; the test maps its uids.
        char byte = 0;
        // The first byte says that the namespace exists; the byte read back says that its maps are
        // written. Before that, the members could not switch to their uids.
        if (::unshare(CLONE_NEWUSER) != 0 || ::write(channel[1], &byte, 1) != 1 || ::read(channel[1], &byte, 1) != 1)
            ::_exit(5);
        for (int k = 1; k <= uids; ++k) {
            const pid_t member = ::fork();
            if (member == 0) {
                if (::setresgid(gid_t(k), gid_t(k), gid_t(k)) != 0 || ::setresuid(uid_t(k), uid_t(k), uid_t(k)) != 0
                    || !connectAndHandOver(address, count, channel[1]))
                    ::_exit(3);
                liveUntilLetGo(channel[1]);
            }
        }
        liveUntilLetGo(channel[1]);
    }
    ::close(channel[1]);
    if (m_pid < 0) {
        ::close(channel[0]);
        return;
    }
    if (uids > 0) {
        char byte = 0;
        // Inside ids 0 to 65535 become 300000 to 365535 outside, so member 3 appears as 300003.
        // The parent writes the maps because an unprivileged account may map only its own id.
        const QByteArray map = "0 " + QByteArray::number(kNamespaceBase) + " 65536\n";
        if (::read(channel[0], &byte, 1) != 1 || !writeMap(m_pid, "uid_map", map) || !writeMap(m_pid, "gid_map", map)
            || ::write(channel[0], &byte, 1) != 1) {
            m_channel = channel[0];
            exit();
            return;
        }
    }
    // With 4 uids and a count of 2, 8 descriptors are expected. Members run side by side, so their
    // order, and hence the index for take(), does not tell which uid made a connection.
    const int total = uids > 0 ? uids * count : count;
    for (int i = 0; i < total; ++i) {
        // A bound only against a hang: a member that failed sends nothing.
        pollfd ready{channel[0], POLLIN, 0};
        if (::poll(&ready, 1, 30000) != 1)
            break;
        DescriptorMessage carrier;
        if (::recvmsg(channel[0], &carrier.message, MSG_CMSG_CLOEXEC) != 1)
            break;
        const cmsghdr *header = CMSG_FIRSTHDR(&carrier.message);
        if (!header || header->cmsg_type != SCM_RIGHTS)
            break;
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
        m_sockets.push_back(fd);
    }
    // The channel's end stays open in the child's parent only through this descriptor.
    m_channel = channel[0];
    // All or nothing: exit() closes the descriptors but leaves their entries at -1, so the list
    // must be cleared for isReady() to report false.
    if (int(m_sockets.size()) != total) {
        exit();
        m_sockets.clear();
    }
}

ForeignPeer::~ForeignPeer()
{
    exit();
}

std::unique_ptr<LinkSocket> ForeignPeer::take(size_t index)
{
    const int fd = m_sockets.at(index);
    // The -1 keeps exit() from closing a descriptor that now belongs to the caller; taking the
    // same index again gives null.
    m_sockets.at(index) = -1;
    return fd >= 0 ? std::make_unique<LinkSocket>(fd) : nullptr;
}

void ForeignPeer::exit()
{
    for (int &fd : m_sockets) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // Namespace members are not killed below; closing the channel is what ends them.
    if (m_channel >= 0)
        ::close(m_channel);
    m_channel = -1;
    // The check matters, since kill with -1 would signal every process this one may signal.
    // Waiting reaps the child, and resetting the fields makes a second call harmless.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

void writeScript(const QString &path, const QString &argumentLog, const QString &body)
{
    // The log path stands in single quotes in the script, so it must not contain one. `body` is
    // appended after arg(), so a %1 in it stays as written.
    QString text =
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n").arg(argumentLog);
    text += body;
    text += QLatin1Char('\n');
    testsupport::writeFile(path, text.toUtf8());
    // The helper runs only programs that nobody else can change.
    QFile::setPermissions(QFileInfo(path).path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(path,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "a\nb\n" splits into "a", "b" and an empty piece, which is dropped. Only one is removed, so
    // an empty last argument in a log still counts as a line.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace helpertest
