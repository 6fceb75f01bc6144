#pragma once

#include "privileged/HelperMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Helper;
class LinkSocket;

// The helper's listening socket: admits authorized clients only and serves
// each connection on a thread of its own, one call at a time in order.
class HelperListener
{
public:
    struct Admission {
        QStringList clients; // executables allowed to connect
        QList<uint> uids;    // when not empty, the user ids allowed to connect
    };

    HelperListener(Helper &helper, Admission admission);
    ~HelperListener();
    HelperListener(const HelperListener &) = delete;
    HelperListener &operator=(const HelperListener &) = delete;

    // Creates the socket at `path` (mode 0660); a stale socket there is replaced,
    // anything else there is an error.
    bool listen(const QString &path, QString *error);
    // Takes the socket the service manager opened for the helper; false when it passed none.
    bool adoptActivatedSocket(QString *error);
    const QString &endpoint() const { return m_endpoint; }

    // Accepts connections for ever.
    [[noreturn]] void run();

    // Whether the peer of the connected socket may use the helper; `who`
    // describes it for the log.
    static bool admits(int descriptor, const Admission &admission, QString *who);

private:
    void serve(const std::shared_ptr<LinkSocket> &socket);
    void handle(const privileged::ClientMessage &message, const std::shared_ptr<LinkSocket> &socket);

    Helper &m_helper;
    Admission m_admission;
    int m_listenFd = -1;
    QString m_endpoint;
};
