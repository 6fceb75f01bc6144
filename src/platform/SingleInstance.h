#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running application per user and edition. The first launch listens on
// a local socket in the user's runtime folder (mode 0600); a later launch
// hands its files (or, without files, a re-open request) to it and ends.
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

    static QString defaultRuntimeDir();
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;

signals:
    // On the primary: another launch asked for these files, or (empty) for a re-open.
    void messageReceived(const QStringList &files);

private:
    bool sendTo(const QStringList &files, int timeoutMs);
    bool listen();
    void accept();
    void readMessage(QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
