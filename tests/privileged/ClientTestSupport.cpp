/*
 * Support for tests of the privileged client: a receiver that records callbacks, a fake helper
 * that answers on a Unix socket from its own thread, a store for printed lines, and a
 * configuration that ties the client to them. A request reaches FakeHelper::serve(), is recorded,
 * and is answered, left open or cut off as the Behaviour says. Recorded data is shared between
 * threads, so it is touched under a mutex and handed out as copies, and tests wait for it with a
 * time limit.
 */
#include "ClientTestSupport.h"

#include "privileged/LinkSocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace clienttest {

void RecordingReceiver::installFailWithError(const QString &error, qint64 moduleIndex)
{
    std::lock_guard lock(m_mutex);
    m_installFailures.append(error);
    // The three callbacks all append here, so this list has one entry per callback in the order
    // they came.
    m_moduleIndices.append(moduleIndex);
    m_changed.notify_all();
}

void RecordingReceiver::processedWithUrl(const QString &url, qint64, qint64 moduleIndex)
{
    std::lock_guard lock(m_mutex);
    m_processed.append(url);
    m_moduleIndices.append(moduleIndex);
    m_changed.notify_all();
}

void RecordingReceiver::finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex)
{
    std::lock_guard lock(m_mutex);
    m_finishes.append({result, folders, moduleIndex});
    m_moduleIndices.append(moduleIndex);
    m_changed.notify_all();
}

// Ends on a finish or an install failure; processed rows alone do not count. The records are never
// cleared here, so after one operation has ended, a later wait on the same receiver returns at
// once.
bool RecordingReceiver::waitForEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return !m_finishes.isEmpty() || !m_installFailures.isEmpty(); });
}

QStringList RecordingReceiver::processed() const
{
    std::lock_guard lock(m_mutex);
    return m_processed;
}

QList<RecordingReceiver::Finish> RecordingReceiver::finishes() const
{
    std::lock_guard lock(m_mutex);
    return m_finishes;
}

QStringList RecordingReceiver::installFailures() const
{
    std::lock_guard lock(m_mutex);
    return m_installFailures;
}

QList<qint64> RecordingReceiver::moduleIndices() const
{
    std::lock_guard lock(m_mutex);
    return m_moduleIndices;
}

// The socket is bound and listening before the thread starts, so a client may connect as soon as
// the constructor returns and waits in the queue until accepted. If a step fails, no thread is
// started.
FakeHelper::FakeHelper(const QString &socketPath, Behaviour behaviour) : m_behaviour(std::move(behaviour))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // Copies at most one byte less than sun_path holds; the zeroed structure then supplies the
    // closing NUL.
    std::memcpy(address.sun_path, path.constData(), size_t(qMin<qsizetype>(path.size(), sizeof address.sun_path - 1)));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_thread = std::thread([this] { serve(); });
}

FakeHelper::~FakeHelper()
{
    // serve() polls the listening socket until it sees the flag, so the descriptor may be closed
    // only after the join.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

// One thread serves all links, and links belongs to it alone, so it needs no lock. Entry 0 of fds
// is the listener and entry i + 1 is links[i]; links that were shut down stay in the vector, which
// keeps this pairing simple.
void FakeHelper::serve()
{
    std::vector<std::unique_ptr<LinkSocket>> links;
    while (!m_stop.load()) {
        std::vector<pollfd> fds{{m_listenFd, POLLIN, 0}};
        for (const auto &link : links)
            fds.push_back({link->descriptor(), POLLIN, 0});
        // The 20 ms limit lets the loop look at m_stop even when no client does anything.
        if (::poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        // A link accepted below was not polled this round.
        const size_t polled = links.size();
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                links.push_back(std::make_unique<LinkSocket>(fd));
        }
        for (size_t i = 0; i < polled; ++i) {
            if (!fds[i + 1].revents || links[i]->isShutDown())
                continue;
            // One wake-up can stand for several messages, so the link is read without waiting
            // until nothing is left. TimedOut means just that; any other result without a message
            // shuts the link down.
            for (;;) {
                QJsonObject object;
                const auto result = links[i]->read(&object, 0);
                if (result != LinkSocket::ReadResult::Message) {
                    if (result != LinkSocket::ReadResult::TimedOut)
                        links[i]->shutdown();
                    break;
                }
                const auto message = privileged::clientMessageFromJson(object);
                if (!message)
                    continue;
                if (const auto *v = std::get_if<privileged::GetVersion>(&*message)) {
                    links[i]->send(privileged::toJson(privileged::GetVersionReply{v->requestId, m_behaviour.version}));
                } else if (const auto *op = std::get_if<privileged::OperationWithFolders>(&*message)) {
                    {
                        // Recorded before any answer goes out, so a client that has its reply can
                        // rely on operations() holding the request. The lock is released before
                        // the sleeps below, or waitForOperations() would be held up by them.
                        std::lock_guard lock(m_mutex);
                        m_operations.append(*op);
                        m_changed.notify_all();
                    }
                    if (m_behaviour.closeOnOperation) {
                        links[i]->shutdown();
                        break;
                    }
                    // Reports the rows one by one, then the finish: three rows at a pace of 100 ms
                    // finish after about 300 ms. The sleeps hold up all other links too. With
                    // neither this nor answerEveryRowWith set, the operation gets no answer, which
                    // leaves the client waiting.
                    if (m_behaviour.pace.count() > 0 && op->reply) {
                        Folders rows;
                        for (auto it = op->folders.cbegin(); it != op->folders.cend(); ++it) {
                            std::this_thread::sleep_for(m_behaviour.pace);
                            links[i]->send(privileged::toJson(
                                privileged::ProcessedWithUrl{op->requestId, it.key(), 0, op->moduleIndex}));
                            rows.insert(it.key(), it.value() + QList<qint64>{HelperProtocol::code(ErrorKind::Success)});
                        }
                        links[i]->send(privileged::toJson(
                            privileged::FinishedWithResult{op->requestId, true, rows, op->moduleIndex, {}}));
                    }
                    // Answers with a single finish in which each row has the chosen code appended
                    // to its values; the overall result is true for Success alone. This does not
                    // depend on the pace above, so setting both sends two finishes.
                    if (m_behaviour.answerEveryRowWith && op->reply) {
                        Folders rows;
                        for (auto it = op->folders.cbegin(); it != op->folders.cend(); ++it)
                            rows.insert(it.key(),
                                        it.value()
                                            + QList<qint64>{HelperProtocol::code(*m_behaviour.answerEveryRowWith)});
                        links[i]->send(privileged::toJson(
                            privileged::FinishedWithResult{op->requestId,
                                                           *m_behaviour.answerEveryRowWith == ErrorKind::Success,
                                                           rows,
                                                           op->moduleIndex,
                                                           {}}));
                    }
                }
            }
        }
    }
}

bool FakeHelper::waitForOperations(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_operations.size() >= count; });
}

QList<privileged::OperationWithFolders> FakeHelper::operations() const
{
    std::lock_guard lock(m_mutex);
    return m_operations;
}

std::function<void(const QString &)> PrintedLines::sink() const
{
    // The function shares ownership of the lines, so it may be called after the PrintedLines it
    // came from is gone.
    return [shared = m_shared](const QString &line) {
        std::lock_guard lock(shared->mutex);
        shared->lines.append(line);
    };
}

QStringList PrintedLines::lines() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->lines;
}

int PrintedLines::count(const QString &line) const
{
    return int(lines().count(line));
}

bool PrintedLines::waitFor(const QString &line, std::chrono::milliseconds timeout) const
{
    QDeadlineTimer deadline(timeout);
    // Looks before checking the deadline, so a line already printed is found even with a zero
    // timeout. The match is on the whole line.
    while (!lines().contains(line)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

XPCUtil::Configuration configuration(const QString &serviceName, const QString &socketPath,
                                     std::shared_ptr<HelperInstaller> installer, const PrintedLines &printed)
{
    XPCUtil::Configuration c;
    c.serviceName = serviceName;
    c.socketPath = socketPath;
    c.installer = std::move(installer);
    c.timeLimit = std::chrono::milliseconds(300);
    c.timeLimitPerItem = std::chrono::milliseconds(50);
    c.versionTimeout = std::chrono::milliseconds(2000);
    c.print = printed.sink();
    return c;
}

} // namespace clienttest
