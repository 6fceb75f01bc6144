#include "engines/metrics/ProcessAPI.h"

#include "engines/metrics/HostLog.h"
#include "platform/HostStats.h"

QList<ProcessInfo> ProcessAPI::list()
{
    QList<ProcessInfo> result;
    const HostStats &stats = HostStats::current();
    QList<qint64> pids;
    if (const int listed = stats.tasks(pids); listed != HostStats::Success) {
        HostLog::error(__FILE__, "list()", QStringLiteral(" - Need root - kern_return_t: ") + QString::number(listed));
        return result;
    }
    for (const qint64 pid : std::as_const(pids)) {
        ProcessRecord record; // stays zero when the process has ended
        stats.processRecord(pid, record);
        const qsizetype nul = record.command.indexOf('\0');
        ProcessInfo info;
        info.pid = pid;
        info.ppid = record.ppid;
        info.pgid = record.pgid;
        info.uid = record.uid;
        info.command = QString::fromUtf8(nul < 0 ? record.command : record.command.left(nul));
        info.arch = arch(pid);
        info.status = record.status;
        result.append(info);
    }
    return result;
}

qint32 ProcessAPI::arch(qint64 pid)
{
    qint32 type = CPU_TYPE_ANY;
    if (const int result = HostStats::current().processCpuType(pid, type); result != HostStats::Success) {
        HostLog::error(__FILE__, "arch(pid:)", QStringLiteral(":%1 - %2").arg(__LINE__).arg(result));
        return CPU_TYPE_ANY;
    }
    return type;
}
