#include "engines/metrics/HostLog.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_writeMutex;

void write(const char *level, const char *file, const char *operation, const QString &rest)
{
    const QByteArray line = QByteArray(level) + file + ':' + operation + rest.toUtf8() + '\n';
    // One write per line so that lines from several threads never interleave.
    std::lock_guard lock(g_writeMutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

void HostLog::error(const char *file, const char *operation, const QString &rest)
{
    write("ERROR - ", file, operation, rest);
}

void HostLog::warning(const char *file, const char *operation, const QString &rest)
{
    write("WARNING - ", file, operation, rest);
}

void HostLog::kernelError(const char *file, const char *operation, int result)
{
    error(file, operation, QStringLiteral(" - kern_result_t = ") + QString::number(result));
}
