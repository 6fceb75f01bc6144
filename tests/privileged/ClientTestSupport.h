#pragma once

#include "privileged/DeleteFilesProgressProtocol.h"
#include "privileged/HelperInstaller.h"
#include "privileged/HelperMessage.h"
#include "privileged/XPCUtil.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace clienttest {

// Records what a request's receiver is told, from whichever thread.
class RecordingReceiver final : public DeleteFilesProgressProtocol
{
public:
    struct Finish {
        bool result = false;
        Folders folders;
        qint64 moduleIndex = 0;
    };

    void installFailWithError(const QString &error, qint64 moduleIndex) override;
    void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) override;
    void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) override;

    // Waits until the request has ended (a finish or an installation failure).
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QStringList processed() const;
    QList<Finish> finishes() const;
    QStringList installFailures() const;
    QList<qint64> moduleIndices() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_processed;
    QList<Finish> m_finishes;
    QStringList m_installFailures;
    QList<qint64> m_moduleIndices;
};

// An installer that asks nobody.
class FakeInstaller final : public HelperInstaller
{
public:
    QString version = QStringLiteral("1.1");
    int result = 0;
    std::function<int()> onInstall; // when set, decides the result
    std::atomic<int> calls{0};

    QString bundledHelperVersion() override { return version; }
    int installHelperTool() override
    {
        ++calls;
        return onInstall ? onInstall() : result;
    }
};

// A stand-in helper on a socket: tells its version, records the operations
// it receives and answers none of them (or drops the connection on one, or
// finishes each with every row ending in one error kind, as a refusal does).
class FakeHelper
{
public:
    struct Behaviour {
        QString version = QStringLiteral("1.1");
        bool closeOnOperation = false;
        std::optional<ErrorKind> answerEveryRowWith;
        // Reports each item as done, one every `pace`, then finishes with success.
        std::chrono::milliseconds pace{0};
    };

    FakeHelper(const QString &socketPath, Behaviour behaviour);
    ~FakeHelper();
    bool isListening() const { return m_listenFd >= 0; }
    bool waitForOperations(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QList<privileged::OperationWithFolders> operations() const;

private:
    void serve();

    Behaviour m_behaviour;
    int m_listenFd = -1;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<privileged::OperationWithFolders> m_operations;
    std::thread m_thread;
};

// Collects the client's printed lines.
class PrintedLines
{
public:
    std::function<void(const QString &)> sink() const;
    QStringList lines() const;
    int count(const QString &line) const;
    bool waitFor(const QString &line, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    struct Shared {
        mutable std::mutex mutex;
        QStringList lines;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

// A configuration for tests: short time limits, the given socket and installer.
XPCUtil::Configuration configuration(const QString &serviceName, const QString &socketPath,
                                     std::shared_ptr<HelperInstaller> installer, const PrintedLines &printed);

} // namespace clienttest
