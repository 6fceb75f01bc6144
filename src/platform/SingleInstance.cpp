/*
 * Decides at launch whether this process becomes the listener for its user or passes its files to
 * one already running. claim() drives it: it checks the folder, takes a lock file, tries sendTo(),
 * and turns to listen() only when nobody answered. On the receiving side the event loop calls
 * accept() and then readMessage(), which ends in messageReceived(). Both ends speak one line of
 * compact JSON per connection, and each checks the other's user id first. The socket path is fixed
 * in the constructor, and an empty one makes every claim fail.
 */
#include "platform/SingleInstance.h"

#include "core/FileURL.h"
#include "core/Service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>

#include <sys/socket.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel supplies these credentials, so a peer cannot state a user id of its own choosing. A
// failed query counts as a mismatch.
bool peerIs(QLocalSocket *socket, uid_t uid)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == uid;
}

} // namespace

// Nothing is opened here. The name "app" in /run/user/1000 gives /run/user/1000/app.instance; with
// no usable folder the path stays empty.
SingleInstance::SingleInstance(const QString &name, const QString &runtimeDir, QObject *parent)
    : QObject(parent), m_trustedUid(::getuid())
{
    const QString dir = runtimeDir.isEmpty() ? defaultRuntimeDir() : runtimeDir;
    if (!dir.isEmpty())
        m_socketPath = QDir(dir).filePath(name + QStringLiteral(".instance"));
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultRuntimeDir()
{
    // The home comes from the user database, not from $HOME, which the environment can change.
    const passwd *user = ::getpwuid(::getuid());
    const QString home = user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString();
    return runtimeDirForUser(QStringLiteral("/run/user"), home);
}

QString SingleInstance::runtimeDirForUser(const QString &runBase, const QString &home)
{
    // The session's own runtime folder, as the XDG base-directory convention
    // says, when it is one only this user can enter.
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value would be resolved against the working folder, so it is passed over.
    if (session.startsWith(QLatin1Char('/')) && isPrivateFolder(session))
        return session;
    const QString run = runBase + QLatin1Char('/') + QString::number(::getuid());
    return defaultRuntimeDir(isPrivateFolder(run) ? run : QString(),
                             home.isEmpty() ? QString() : home + QStringLiteral("/.cache"));
}

QString SingleInstance::defaultRuntimeDir(const QString &qtRuntimeDir, const QString &cacheDir)
{
    if (!qtRuntimeDir.isEmpty())
        return qtRuntimeDir;
    // Qt refused every runtime folder (one squatted by another user, say).
    // Never a shared folder such as /tmp: whoever listens there first would
    // be handed the user's files.
    return privateFolderIn(cacheDir);
}

bool SingleInstance::isPrivateFolder(const QString &dir)
{
    struct stat st {};
    if (dir.isEmpty() || ::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    // lstat looks at a link itself, so a link to a good folder fails the S_ISDIR test. Mode 0700
    // passes; 0750 leaves 050 under the 077 mask and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString SingleInstance::privateFolderIn(const QString &base)
{
    if (base.isEmpty() || !QDir().mkpath(base))
        return {};
    const QString dir = QDir(base).filePath(QStringLiteral("zentidy-runtime"));
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // The type and owner must be known before chmod, which would follow a link.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return dir;
}

SingleInstance::Role SingleInstance::claim(const QStringList &files, int timeoutMs)
{
    m_error.clear();
    // By the names' bytes: a name that is not UTF-8 travels as a file URL
    // escaped from its bytes (JSON text would replace them).
    const QString here = Service::decodeFileName(QFile::encodeName(QDir::currentPath()));
    QStringList absolute;
    for (const QString &f : files) {
        // In /home/user, "a.txt" becomes /home/user/a.txt. The receiver has a working folder of
        // its own and could not resolve the short form.
        const QString path = f.startsWith(QLatin1Char('/')) ? f : here + QLatin1Char('/') + f;
        absolute << (QByteArrayView(Service::encodeFileName(path)).isValidUtf8()
                         ? path
                         : QString::fromLatin1(fileURLOf(path).toEncoded()));
    }

    const QString dir = QFileInfo(m_socketPath).path();
    if (m_socketPath.isEmpty() || !isPrivateFolder(dir)) {
        m_error = m_socketPath.isEmpty() ? QStringLiteral("no private folder for the instance socket")
                                         : QStringLiteral("%1 is not a folder only this user can enter").arg(dir);
        return Role::Failed;
    }

    // Two launches at the same moment must not both clear and take the socket.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    // Zero turns off expiry by age, so a slow launch keeps its lock; a lock whose process has died
    // can still be taken over.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(timeoutMs)) {
        m_error = QStringLiteral("another launch holds %1.lock").arg(m_socketPath);
        return Role::Failed;
    }

    // The lock is held until this method returns, so probing, clearing and listening form one step
    // for other launches.
    switch (sendTo(absolute, timeoutMs)) {
    case Handover::Taken: return Role::Secondary;
    case Handover::Refused:
        m_error = QStringLiteral("the process listening on %1 is not this user's; nothing was handed to it")
                      .arg(m_socketPath);
        return Role::Failed;
    case Handover::NoListener: break;
    }
    if (listen())
        return Role::Primary;
    m_error = QStringLiteral("cannot listen on %1").arg(m_socketPath);
    return Role::Failed;
}

SingleInstance::Handover SingleInstance::sendTo(const QStringList &files, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return Handover::NoListener;
    // Only our own running copy gets the paths.
    if (!peerIs(&socket, m_trustedUid)) {
        socket.abort();
        return Handover::Refused;
    }
    QJsonObject message;
    message.insert(QStringLiteral("files"), QJsonArray::fromStringList(files));
    // Compact JSON holds no raw line break, so the newline marks the end of the request for
    // canReadLine().
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return Handover::NoListener;
    // The primary closes once it has read the request.
    socket.waitForDisconnected(timeoutMs);
    return Handover::Taken;
}

// Must follow a sendTo() that found no listener, under claim()'s lock: the removal would also take
// the socket away from a live server.
bool SingleInstance::listen()
{
    QLocalServer::removeServer(m_socketPath); // a socket left by a crashed run
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    ::chmod(QFile::encodeName(m_socketPath).constData(), S_IRUSR | S_IWUSR);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The real user id is used here, so setTrustedUidForTesting() changes only the sending
        // side.
        if (!peerIs(socket, ::getuid())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // Bytes that came in before the connect above may raise no further readyRead.
        if (socket->bytesAvailable() > 0)
            readMessage(socket);
    }
}

void SingleInstance::readMessage(QLocalSocket *socket)
{
    if (socket->bytesAvailable() > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    // A partial line stays buffered, and the next readyRead tries again.
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine(kMaxMessageBytes);
    // Hanging up releases the sender from waitForDisconnected() before the content is checked; a
    // malformed request is then dropped silently.
    socket->disconnectFromServer();
    const QJsonDocument json = QJsonDocument::fromJson(line);
    if (!json.isObject())
        return;
    const QJsonValue filesValue = json.object().value(QStringLiteral("files"));
    if (!filesValue.isArray())
        return;
    QStringList files;
    for (const QJsonValue &v : filesValue.toArray()) {
        if (!v.isString())
            continue;
        const QString text = v.toString();
        // Undoes the URL form from claim(). A plain path from there starts with "/", so the prefix
        // is unambiguous.
        files << (text.startsWith(QLatin1String("file://")) ? Service::localFilePath(QUrl(text)) : text);
    }
    emit messageReceived(files);
}
