#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// One run of the keep-awake tool, started with an argument vector and
// stopped with an interrupt. The system one is a process; tests give a fake.
class KeepAwakeProcess : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // True when the program is running.
    virtual bool start(const QString &program, const QStringList &arguments) = 0;
    // SIGINT; the end is reported by finished().
    virtual void interrupt() = 0;
    // At quit: interrupt and wait a moment for the end.
    virtual void interruptAndWait() { interrupt(); }
    // Once ended: why the tool gave up by itself (what it said); empty after
    // an interrupt or when its time ran out.
    virtual QString failure() const { return {}; }

signals:
    // The run ended, whatever the cause (time-out, interrupt, killed from outside).
    void finished();
};

// The application's one keep-awake run. The tool is systemd-inhibit holding
// an idle and sleep lock while `sleep` runs for the chosen time ("infinity"
// for no limit). Starting again stops the earlier run first; the running
// flag is set only once the tool really runs, and the end of a run that has
// been replaced changes nothing. The run is stopped when the application
// quits, so no lock outlives it.
class KeepAwake : public QObject
{
    Q_OBJECT
public:
    // The duration meaning "until stopped".
    static constexpr qint64 kAlways = 9223372036854775806;

    static KeepAwake &instance();

    static QString program();
    // The tool's arguments for a duration in seconds (kAlways or more: no limit).
    static QStringList arguments(qint64 seconds);

    bool isRunning() const { return m_running; }
    // Why the last run ended or failed to start without being asked to; empty
    // when it was stopped or ran its time.
    const QString &lastFailure() const { return m_lastFailure; }
    // Stops any earlier run, then starts one; false when the tool did not start.
    bool start(qint64 seconds);
    // Interrupts the run; the flag drops at once, ended() follows the tool's end.
    void stop();
    // The application is quitting: the run is interrupted and waited for.
    void quitting();

    using Factory = std::function<KeepAwakeProcess *()>;
    static void setProcessFactoryForTesting(Factory factory);
    // Forgets the current run without stopping it (tests only).
    void resetForTesting();

signals:
    // A run ended, or a start failed: the flag is down.
    void ended();

private:
    KeepAwake();
    void finishedRun(KeepAwakeProcess *process);
    // The run, no longer heard and no longer this one's (null: none).
    KeepAwakeProcess *detach();

    QPointer<KeepAwakeProcess> m_process;
    bool m_running = false;
    QString m_lastFailure;
};
