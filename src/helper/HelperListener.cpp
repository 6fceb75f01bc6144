/*
 * Opens or adopts the helper's Unix socket, decides which peers may connect, and turns a received
 * frame into a call that can be carried out. Parsing has two stages: decode() reads the routing
 * fields and keeps the folders as text offsets, and handle() has takeFolders() parse them on a
 * worker once the call is authorized. listen() or adoptActivatedSocket() must succeed before
 * run(), because they set the descriptor the loop polls. Replies go back through ConnectionReplies
 * into the connection's queue, which the loop sends.
 */
#include "helper/HelperListener.h"

#include "helper/FrameSkimmer.h"
#include "helper/Helper.h"
#include "helper/HelperLog.h"
#include "helper/HelperLoop.h"
#include "privileged/LinkSocket.h"
#include "privileged/OperationFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Reads errno as it stands, so call it before anything that may overwrite it; listen() builds its
// message before it closes the descriptor.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The receiver of one request's replies: frames queued on the request's connection.
class ConnectionReplies final : public DeleteFilesProgressProtocol
{
public:
    ConnectionReplies(std::shared_ptr<HelperListener::Connection> connection, qint64 requestId)
        : m_connection(std::move(connection)), m_requestId(requestId)
    {}

    void installFailWithError(const QString &, qint64) override {}

    void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) override
    {
        m_connection->post(privileged::frameOf(privileged::ProcessedWithUrl{m_requestId, url, size, moduleIndex}));
    }

    void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) override
    {
        QByteArray frame =
            privileged::frameOf(privileged::FinishedWithResult{m_requestId, result, folders, moduleIndex, {}});
        if (frame.isEmpty()) {
            // An answer beyond the largest frame still ends the request, as a failure.
            HelperLog::log(QStringLiteral("answer too large for one frame; sent as a failure"));
            // With result false and no folders this frame stays small, whatever the operation
            // returned.
            frame = MessageFraming::encode(
                privileged::toJson(privileged::FinishedWithResult{m_requestId, false, {}, moduleIndex, {}}));
        }
        m_connection->post(std::move(frame));
    }

private:
    // Shared ownership: the loop may erase the connection while a worker still posts replies
    // through this object.
    std::shared_ptr<HelperListener::Connection> m_connection;
    qint64 m_requestId;
};

// The most keys a request of an operation may hold: the file operations
// take a key per item, the others a few at most.
qsizetype maxKeysFor(qint64 type)
{
    // A type without facts gets the small limit of 64 keys.
    const auto *facts = privileged::factsOf(type);
    return facts && facts->mayBeLarge ? HelperListener::kMaxKeys : HelperListener::kMaxKeysOfOthers;
}

} // namespace

HelperListener::HelperListener(Helper &helper, Admission admission)
    : m_helper(helper), m_admission(std::move(admission))
{
    // admits() compares paths as plain strings, so links are resolved here once. A path that does
    // not exist is only tidied: "/opt/a/../x" becomes "/opt/x".
    for (QString &client : m_admission.clients) {
        const QString canonical = QFileInfo(client).canonicalFilePath();
        client = canonical.isEmpty() ? QDir::cleanPath(client) : canonical;
    }
}

HelperListener::~HelperListener()
{
    // Only the descriptor is closed. The socket file stays on disk, and a later listen() at that
    // path finds nobody answering and replaces it.
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool HelperListener::listen(const QString &path, QString *error)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps one byte for the terminating zero, which the zero-filled address supplies: with
    // Linux's 108-byte sun_path the longest path is 107 bytes.
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof(address.sun_path)) {
        *error = path + QStringLiteral(": socket path too long or empty");
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    struct stat st {};
    // lstat() looks at the entry itself, so a symbolic link here is refused as not a socket, even
    // when it points to one.
    if (::lstat(encoded.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *error = path + QStringLiteral(": exists and is not a socket");
            return false;
        }
        // Another helper's live socket is never taken over; only one nobody answers on is stale.
        if (LinkSocket::connectTo(path)) {
            *error = path + QStringLiteral(": another helper is already listening there");
            return false;
        }
        ::unlink(encoded.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errnoText();
        return false;
    }
    // Polkit decides who may do what, so every local user may connect; without
    // it the socket is never reachable by others, not even between bind and chmod.
    const mode_t mode = m_admission.polkit ? 0666 : 0660;
    // bind() creates the socket file with 0777 less the umask: for 0660 the mask is 0117, for 0666
    // it is 0111.
    const mode_t previous = ::umask(0777 & ~mode);
    // The result is checked only after the old umask is back, so a failed bind() restores it too;
    // umask() leaves errno alone.
    const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::umask(previous);
    // The first failing step skips the rest, so errno belongs to it. listen() comes last: nobody
    // can connect before the mode is final.
    if (bound != 0 || ::chmod(encoded.constData(), mode) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        *error = path + QStringLiteral(": ") + errnoText();
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_endpoint = path;
    return true;
}

bool HelperListener::adoptActivatedSocket(QString *error)
{
    // The service manager's convention: LISTEN_PID is ours, LISTEN_FDS counts from descriptor 3.
    const QByteArray pid = qgetenv("LISTEN_PID");
    const QByteArray fds = qgetenv("LISTEN_FDS");
    // False with `error` untouched means no socket was passed; false with `error` set means one
    // was passed but cannot be used.
    if (pid.isEmpty() || fds.isEmpty() || pid.toLongLong() != ::getpid() || fds.toInt() < 1)
        return false;
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    // The variables are gone by now, so programs started later do not inherit them and a second
    // call returns false. Only the first passed descriptor is used.
    constexpr int fd = 3;
    int type = 0;
    int listening = 0;
    socklen_t size = sizeof(type);
    sockaddr_un address{};
    socklen_t addressSize = sizeof(address);
    // getsockopt() writes the length back into `size`, hence the reset by the comma expression
    // before the second query.
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM
        || (size = sizeof(listening), ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size)) != 0 || !listening
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &addressSize) != 0
        || address.sun_family != AF_UNIX) {
        *error = QStringLiteral("the passed socket is not a listening Unix stream socket");
        return false;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    m_listenFd = fd;
    m_endpoint = QFile::decodeName(address.sun_path);
    return true;
}

QStringList HelperListener::clientsFrom(const QString &path)
{
    // The checks below use this descriptor, not the path, so the file examined is the file read
    // even if the path is replaced meanwhile. A symbolic link as the last component fails to open
    // and gives no clients.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    struct stat st {};
    QStringList clients;
    // Whoever can write the list could name any program as the client.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && !(st.st_mode & (S_IWGRP | S_IWOTH))
        && st.st_size <= 1024 * 1024 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString client = QString::fromUtf8(line.trimmed());
            // Blank lines, relative paths and lines such as "# note" are skipped for lack of a
            // leading slash.
            if (client.startsWith(QLatin1Char('/')))
                clients.append(client);
        }
        return clients;
    }
    ::close(fd);
    return {};
}

bool HelperListener::admits(const PeerProcess &peer, const Admission &admission, QString *who)
{
    *who = peer.describe();
    if (!admission.uids.isEmpty() && !admission.uids.contains(peer.uid))
        return false;
    // Comes before the lookups, since an empty entry in the configured list would otherwise match
    // a peer whose executable is unknown.
    if (peer.executable.isEmpty())
        return false;
    // The clients file is read again for each peer the configured list does not name, so a change
    // to it counts from the next connection.
    return admission.clients.contains(peer.executable)
        || (!admission.clientsFile.isEmpty() && clientsFrom(admission.clientsFile).contains(peer.executable));
}

std::optional<HelperListener::Call> HelperListener::decode(QByteArray payload, QString *why)
{
    Call call;
    const frameskimmer::FrameShape shape = frameskimmer::shapeOf(payload);
    if (!shape.object) {
        *why = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    // One pair of offsets can mark only one value, so a repeated field is rejected.
    if (shape.foldersTwice || shape.conditionsTwice) {
        *why = QStringLiteral("folders given twice");
        return std::nullopt;
    }
    const bool tooLarge = shape.values > kMaxValues;
    const bool split = shape.foldersBegin >= 0;
    // Without folders to leave out, the excess lies in fields that would have to be parsed here.
    // With folders, a frame of 1000001 values goes on and is marked invalid below.
    if (tooLarge && !split) {
        *why = QStringLiteral("too large for any call");
        return std::nullopt;
    }
    // Only the fields a frame is routed by are taken apart here; the folders
    // wait for polkit's answer, and are not taken apart at all when they
    // would cost many times their size.
    const QByteArray envelope = frameskimmer::envelopeOf(payload, shape);
    // What is left without the folders is parsed on the reading thread, so it is held to 64 KiB
    // however large the frame was.
    if (envelope.size() > kSmallFrame) {
        *why = QStringLiteral("too large for any call");
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(envelope, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *why = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    auto message = privileged::clientMessageFromJson(document.object(), why);
    if (!message)
        return std::nullopt;
    if (auto *operation = std::get_if<privileged::OperationWithFolders>(&*message)) {
        // The key limit depends on the type, known only now: 65 keys are too many for an operation
        // that is not marked as possibly large.
        if (tooLarge || shape.foldersKeys > maxKeysFor(operation->type)) {
            // More keys than any screen sends: answered without being taken apart.
            operation->foldersValid = false;
            operation->folders.clear();
        } else if (split) {
            call.foldersBegin = shape.foldersBegin;
            call.foldersEnd = shape.foldersEnd;
            call.conditionsBegin = shape.conditionsBegin;
            call.conditionsEnd = shape.conditionsEnd;
            // The offsets index this very text, so both travel together. A frame left empty tells
            // takeFolders() there is nothing to parse.
            call.frame = std::move(payload);
        }
    }
    call.message = std::move(*message);
    return call;
}

bool HelperListener::takeFolders(Call &call)
{
    auto *operation = std::get_if<privileged::OperationWithFolders>(&call.message);
    if (!operation || call.frame.isEmpty())
        return true;
    // The text is let go on return, and a second call finds an empty frame and changes nothing.
    const QByteArray frame = std::exchange(call.frame, QByteArray());
    const auto valueAt = [&frame](qsizetype begin, qsizetype end) -> std::optional<QJsonValue> {
        // Borrows the bytes without a copy; `frame` must outlive this view.
        const QByteArray text = QByteArray::fromRawData(frame.constData() + begin, end - begin);
        QJsonParseError parseError{};
        QJsonValue value;
        if (text.startsWith('{')) {
            const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
            value = document.object();
        } else {
            // Not a map: only whether it is JSON at all matters.
            const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &parseError);
            // The brackets let a bare value be parsed as a document: 5 becomes [5], and its first
            // element is the value.
            value = document.array().first();
        }
        if (parseError.error != QJsonParseError::NoError)
            return std::nullopt;
        return value;
    };
    const std::optional<QJsonValue> value = valueAt(call.foldersBegin, call.foldersEnd);
    if (!value)
        return false;
    auto folders =
        value->isObject() && value->toObject().size() <= kMaxKeys ? privileged::foldersFromJson(*value) : std::nullopt;
    // JSON of the wrong kind is no bad frame: [] leaves foldersValid false and the map empty, and
    // the call still reaches the helper.
    operation->foldersValid = folders.has_value();
    operation->folders = folders ? std::move(*folders) : Folders();
    if (call.conditionsBegin >= 0) {
        const std::optional<QJsonValue> given = valueAt(call.conditionsBegin, call.conditionsEnd);
        if (!given)
            return false;
        // Conditions that cannot be read: nothing of the request is carried out.
        auto conditions = privileged::conditionsFromJson(*given);
        // Readable conditions never make invalid folders valid again.
        operation->foldersValid = operation->foldersValid && conditions.has_value();
        operation->conditions = conditions ? std::move(*conditions) : KeyConditions();
    }
    return true;
}

void HelperListener::run()
{
    Loop loop(*this);
    loop.run();
}

bool HelperListener::handle(Call &call, const std::shared_ptr<Connection> &connection, const std::atomic<bool> *stop)
{
    const privileged::ClientMessage &message = call.message;
    // Points into call.message, which takeFolders() fills in place; a copy taken before that would
    // have no folders.
    if (const auto *operation = std::get_if<privileged::OperationWithFolders>(&message)) {
        // Authorized: only now are a large request's keys taken apart.
        if (!takeFolders(call)) {
            HelperLog::log(QStringLiteral("bad frame (folders not JSON); connection closed"));
            return false;
        }
        DeleteFilesProgressRef progress;
        // Without a wish for a reply, `progress` stays empty.
        if (operation->reply)
            progress = std::make_shared<ConnectionReplies>(connection, operation->requestId);
        // Stays in place until the operation returns. The loop may set `stop` from its own thread
        // meanwhile.
        const Helper::RequesterScope requester(connection->peer.uid, stop);
        m_helper.operation(operation->folders, operation->foldersValid, progress, operation->type,
                           operation->moduleIndex, operation->conditions);
    } else if (std::holds_alternative<privileged::Uninstall>(message)) {
        m_helper.uninstall();
    } else if (const auto *exit = std::get_if<privileged::ExitWithCode>(&message)) {
        m_helper.exitWithCode(exit->code);
    }
    // Version and endpoint requests are answered in the loop's begin() and have no branch here.
    return true;
}
