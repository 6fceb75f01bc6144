/*
 * Builds the process list by taking the pids first and then asking for each one's record and CPU
 * type. A process may end in between; its entry stays in the list all the same.
 */
#include "engines/metrics/ProcessAPI.h"

#include "engines/metrics/HostLog.h"
#include "platform/HostStats.h"

QList<ProcessInfo> ProcessAPI::list()
{
    QList<ProcessInfo> result;
    const HostStats &stats = HostStats::current();
    QList<qint64> pids;
    // A failed listing returns an empty list; only the log tells why.
    if (const int listed = stats.tasks(pids); listed != HostStats::Success) {
        HostLog::error(__FILE__, "list()", QStringLiteral(" - Need root - kern_return_t: ") + QString::number(listed));
        return result;
    }
    // Processes of other users cannot be read by an ordinary one; one line for
    // all of them, not one per process.
    qsizetype unreadable = 0;
    for (const qint64 pid : std::as_const(pids)) {
        ProcessRecord record; // stays zero when the process has ended
        stats.processRecord(pid, record);
        // The command ends at its first NUL, if it has one; otherwise all its bytes are taken.
        const qsizetype nul = record.command.indexOf('\0');
        ProcessInfo info;
        info.pid = pid;
        info.ppid = record.ppid;
        info.pgid = record.pgid;
        info.uid = record.uid;
        info.command = QString::fromUtf8(nul < 0 ? record.command : record.command.left(nul));
        const auto type = arch(pid);
        if (!type)
            ++unreadable;
        // An unreadable type becomes CPU_TYPE_ANY in the entry, so the count above is what tells
        // the log about it.
        info.arch = type.value_or(CPU_TYPE_ANY);
        info.status = record.status;
        result.append(info);
    }
    if (unreadable > 0)
        HostLog::error(
            __FILE__, "list()",
            QStringLiteral(" - architecture unreadable for %1 of %2 processes").arg(unreadable).arg(pids.size()));
    return result;
}

// None means the read failed, which keeps it apart from a type that was read.
std::optional<qint32> ProcessAPI::arch(qint64 pid)
{
    qint32 type = CPU_TYPE_ANY;
    if (HostStats::current().processCpuType(pid, type) != HostStats::Success)
        return std::nullopt;
    return type;
}
