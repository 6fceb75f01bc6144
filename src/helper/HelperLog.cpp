/*
 * Writes log lines to standard error and plain text to standard output, under one shared mutex so
 * threads take turns, flushing after each call.
 */
#include "helper/HelperLog.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
}

namespace HelperLog {

void log(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::lock_guard lock(g_mutex);
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

void print(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::lock_guard lock(g_mutex);
    std::fputs(bytes.constData(), stdout);
    std::fflush(stdout);
}

} // namespace HelperLog
