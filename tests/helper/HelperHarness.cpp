#include "HelperHarness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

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
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool HelperProcess::start(const Options &options)
{
    QStringList arguments{QStringLiteral("--socket"), socketPath(), QStringLiteral("--root"), root(),
                          QStringLiteral("--tick-ms"), QString::number(options.tickMs)};
    for (const QString &client : options.authorizedClients)
        arguments << QStringLiteral("--authorized-client") << client;
    arguments << options.extraArguments;
    if (!options.polkitBus.isEmpty()) {
        arguments << QStringLiteral("--polkit");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), options.polkitBus);
        m_process.setProcessEnvironment(environment);
    }
    m_process.setStandardOutputFile(folder() + QStringLiteral("/stdout.txt"));
    m_process.setStandardErrorFile(folder() + QStringLiteral("/stderr.txt"));
    m_process.start(QStringLiteral(ZENTIDY_BUILD_BIN "/zentidy-helper"), arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    if (!options.waitForSocket)
        return true;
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

qint64 HelperProcess::status(const char *field) const
{
    QFile file(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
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

HelperClient::HelperClient(const QString &socketPath) : m_socket(LinkSocket::connectTo(socketPath)) {}

bool HelperClient::send(const privileged::ClientMessage &message)
{
    return m_socket && m_socket->send(privileged::toJson(message));
}

bool HelperClient::sendRaw(const QByteArray &bytes)
{
    return m_socket && ::write(m_socket->descriptor(), bytes.constData(), size_t(bytes.size())) == bytes.size();
}

qint64 HelperClient::operation(const Folders &folders, OperationType type, qint64 moduleIndex, bool reply)
{
    return operation(folders, HelperProtocol::code(type), moduleIndex, reply);
}

qint64 HelperClient::operation(const Folders &folders, qint64 type, qint64 moduleIndex, bool reply)
{
    const qint64 id = m_nextId++;
    privileged::OperationWithFolders message;
    message.requestId = id;
    message.folders = folders;
    message.type = type;
    message.moduleIndex = moduleIndex;
    message.reply = reply;
    EXPECT_TRUE(send(message));
    return id;
}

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
        const auto reply = next(int(qMax<qint64>(1, deadline.remainingTime())));
        if (!reply)
            break;
        EXPECT_EQ(privileged::requestIdOf(*reply), requestId);
        if (const auto *p = std::get_if<privileged::ProcessedWithUrl>(&*reply)) {
            outcome.processed.append(*p);
        } else if (const auto *f = std::get_if<privileged::FinishedWithResult>(&*reply)) {
            outcome.finished = *f;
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
    return m_socket->read(&object, timeoutMs) == LinkSocket::ReadResult::Closed;
}

void writeScript(const QString &path, const QString &argumentLog, const QString &body)
{
    QString text = QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n").arg(argumentLog);
    text += body;
    text += QLatin1Char('\n');
    testsupport::writeFile(path, text.toUtf8());
    // The helper runs only programs that nobody else can change.
    QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                              | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace helpertest
