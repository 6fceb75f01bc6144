/*
 * Keeps the computer awake by running systemd-inhibit as a child process and tracking that one
 * run. start() detaches and interrupts an earlier run, then launches a new one; stop() only sends
 * the interrupt, and finishedRun() clears up when the process reports its end. Detaching cuts the
 * signal connection first, so a late end of an old run cannot reset the state of the new one. At
 * quit the run is interrupted and waited for.
 */
#include "ui/maintenance/panes/KeepAwake.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

// The tool in its own process group, so the interrupt reaches the `sleep`
// it runs as well as systemd-inhibit itself.
class SystemKeepAwakeProcess : public KeepAwakeProcess
{
public:
    SystemKeepAwakeProcess()
    {
        // Runs in the child before the tool is executed. The group number becomes the child's own
        // pid, which is what lets interrupt() address the whole group as -pid.
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // What the tool says on its error output is why it gave up.
        m_process.setReadChannel(QProcess::StandardError);
        connect(&m_process, &QProcess::finished, this, &KeepAwakeProcess::finished);
    }
    ~SystemKeepAwakeProcess() override
    {
        // The object goes only after its run ended or at quit.
        if (m_process.state() != QProcess::NotRunning)
            interruptAndWait();
    }
    bool start(const QString &program, const QStringList &arguments) override
    {
        if (program.isEmpty())
            return false;
        m_process.start(program, arguments);
        return m_process.waitForStarted(5000);
    }
    QString failure() const override
    {
        if (m_interrupted || m_process.state() != QProcess::NotRunning)
            return {};
        if (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0)
            return {};
        QString said = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
        if (said.isEmpty())
            said = QStringLiteral("systemd-inhibit ended with code %1.").arg(m_process.exitCode());
        return said;
    }
    void interrupt() override
    {
        // Set before the signal goes out, so failure() does not report an end that was asked for.
        m_interrupted = true;
        const qint64 pid = m_process.processId();
        // The pid is 0 when nothing runs, and kill(0) would signal this application's own process
        // group.
        if (pid > 0)
            ::kill(-pid_t(pid), SIGINT);
    }
    void interruptAndWait() override
    {
        interrupt();
        // Waits at most two seconds for the interrupt to work, then kills the tool.
        if (!m_process.waitForFinished(2000))
            m_process.kill();
    }

private:
    mutable QProcess m_process; // its error output is read once it ended
    bool m_interrupted = false;
};

KeepAwake::Factory &factory()
{
    static KeepAwake::Factory make;
    return make;
}

} // namespace

KeepAwake &KeepAwake::instance()
{
    // Created on first use and never deleted, so the run is ended by aboutToQuit and not by a
    // destructor.
    static KeepAwake *keepAwake = new KeepAwake;
    return *keepAwake;
}

KeepAwake::KeepAwake()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &KeepAwake::quitting);
}

QString KeepAwake::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("systemd-inhibit"));
}

QStringList KeepAwake::arguments(qint64 seconds)
{
    // For 3600 seconds the command ends in "sleep 3600"; the lock lasts as long as that command
    // runs.
    return {QStringLiteral("--what=idle:sleep"),
            QStringLiteral("--who=") + QCoreApplication::applicationName(),
            QStringLiteral("--why=Keep awake"),
            QStringLiteral("--mode=block"),
            QStringLiteral("sleep"),
            seconds >= kAlways ? QStringLiteral("infinity") : QString::number(seconds)};
}

bool KeepAwake::start(qint64 seconds)
{
    // The earlier run is replaced: its end must not touch the new one.
    if (KeepAwakeProcess *old = detach()) {
        // The old process is no longer tracked, so it deletes itself once it has really ended.
        connect(old, &KeepAwakeProcess::finished, old, &QObject::deleteLater);
        old->interrupt();
    }
    m_lastFailure.clear();
    KeepAwakeProcess *process = factory() ? factory()() : new SystemKeepAwakeProcess;
    process->setParent(this);
    connect(process, &KeepAwakeProcess::finished, this, [this, process] { finishedRun(process); });
    const QString tool = program();
    if (!process->start(tool, arguments(seconds))) {
        m_lastFailure = tool.isEmpty() ? QStringLiteral("systemd-inhibit is not installed.")
                                       : QStringLiteral("systemd-inhibit could not be started.");
        process->deleteLater();
        // Sent from the event loop, so the caller has its false result before ended() arrives.
        QTimer::singleShot(0, this, &KeepAwake::ended);
        return false;
    }
    m_process = process;
    m_running = true;
    return true;
}

void KeepAwake::stop()
{
    // The process stays in m_process until it ends; finishedRun() then recognises it and emits
    // ended().
    if (m_process)
        m_process->interrupt();
    m_running = false;
}

void KeepAwake::finishedRun(KeepAwakeProcess *process)
{
    process->deleteLater();
    if (process != m_process)
        return;
    m_process = nullptr;
    m_running = false;
    m_lastFailure = process->failure();
    // Emitted last: a slot sees the final flag and failure text, and can call start() again
    // without the ended process being taken for an earlier run.
    emit ended();
}

// The caller takes over ending and deleting the returned process, since finishedRun() will not
// hear from it again.
KeepAwakeProcess *KeepAwake::detach()
{
    KeepAwakeProcess *old = m_process;
    if (old)
        disconnect(old, nullptr, this, nullptr);
    m_process = nullptr;
    m_running = false;
    return old;
}

void KeepAwake::quitting()
{
    if (KeepAwakeProcess *old = detach())
        old->interruptAndWait();
}

void KeepAwake::setProcessFactoryForTesting(Factory make)
{
    factory() = std::move(make);
}

void KeepAwake::resetForTesting()
{
    if (KeepAwakeProcess *old = detach())
        old->deleteLater();
}
