/*
 * Joins level, source file, operation and message into one line for DebugLog; the levels differ
 * only in their prefix, and kernelError() is an error() with the result code as its message.
 */
#include "engines/metrics/HostLog.h"

#include "core/DebugLog.h"

namespace {

void write(const char *level, const char *file, const char *operation, const QString &rest)
{
    DebugLog::line(QLatin1String(level) + QString::fromUtf8(file) + QLatin1Char(':') + QLatin1String(operation) + rest);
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
