#pragma once

#include <QString>

// The host readers' one-line reports in the debug log: the level
// ("ERROR - " or "WARNING - "), the source file as the build records it,
// ":", the operation with its parentheses, then the rest of the message.
// The readers fall back to fixed values afterwards; nothing is thrown.
class HostLog
{
public:
    HostLog() = delete;

    static void error(const char *file, const char *operation, const QString &rest);
    static void warning(const char *file, const char *operation, const QString &rest);
    // " - kern_result_t = <result>" after a failed kernel or registry call.
    static void kernelError(const char *file, const char *operation, int result);
};
