#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// One running application per user and edition. The first launch listens on
// a local socket (mode 0600) in the user's runtime folder; a later launch
// hands its files (or, without files, a re-open request) to it and ends.
// Files go only to a listener of this user in a folder only this user can
// enter: anything else is refused and the launch runs on its own.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role { Primary, Secondary, Failed };

    // `name` names the socket ("<name>.instance"); `runtimeDir` empty means
    // the user's runtime folder.
    explicit SingleInstance(const QString &name, const QString &runtimeDir = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Relative paths are made absolute against this process's working folder
    // before they are handed over.
    Role claim(const QStringList &files, int timeoutMs = 3000);

    QString socketPath() const { return m_socketPath; }
    // Why the last claim failed.
    QString errorString() const { return m_error; }

    // The user's folder: runtimeDirForUser("/run/user", the home the user
    // database gives this user id).
    static QString defaultRuntimeDir();
    // $XDG_RUNTIME_DIR when it is an absolute path to a folder only this
    // user can enter; else "<runBase>/<uid>" when it is such a folder; else
    // a private folder in "<home>/.cache".
    static QString runtimeDirForUser(const QString &runBase, const QString &home);
    static QString defaultRuntimeDir(const QString &qtRuntimeDir, const QString &cacheDir);
    // `base`/zentidy-runtime, made mode 0700 when missing; empty when it is
    // not a folder of this user (a link, another owner) or cannot be made.
    static QString privateFolderIn(const QString &base);
    // Whether `dir` is a real folder owned by this user that no one else may enter.
    static bool isPrivateFolder(const QString &dir);

    // Tests only: the user a listener must run as (this process's by default).
    void setTrustedUidForTesting(uid_t uid) { m_trustedUid = uid; }
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;

signals:
    // On the primary: another launch asked for these files, or (empty) for a re-open.
    void messageReceived(const QStringList &files);

private:
    enum class Handover { Taken, NoListener, Refused };
    Handover sendTo(const QStringList &files, int timeoutMs);
    bool listen();
    void accept();
    void readMessage(QLocalSocket *socket);

    QString m_socketPath;
    QString m_error;
    uid_t m_trustedUid;
    QLocalServer *m_server = nullptr;
};
