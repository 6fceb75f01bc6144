#pragma once

#include <QString>

enum class LogType { info, debug, error, fault };

// One-line diagnostics in the debug log ("zentidy" category, debug level),
// prefixed with the raising file, method and line:
// "<file><method>[<line>]:<message>". Nothing goes to standard output, the
// system log or a file.
class LogUtil
{
public:
    LogUtil() = delete;

    static void log(const QString &message, const QString &fileName, const QString &methodName, int lineNumber);
    static void debug(const QString &message, const QString &fileName, const QString &methodName, int lineNumber);
    static void info(const QString &message, const QString &fileName, const QString &methodName, int lineNumber);
    // Shaped like the system's log call: only the message and the type count,
    // and the line names this utility's own location.
    static void os_log(const QString &message, const void *dso = nullptr, LogType type = LogType::debug);
    // Further arguments are accepted and not substituted into the message.
    template <typename... Args>
    static void os_log(const QString &message, const void *dso, LogType type, Args &&...)
    {
        os_log(message, dso, type);
    }

    // The line that log() writes, without its line feed.
    static QString formatLine(const QString &message, const QString &fileName, const QString &methodName,
                              int lineNumber);
};

// The caller's location, as the entries expect it.
#define ZENTIDY_LOG(message) LogUtil::log((message), QStringLiteral(__FILE__), QLatin1String(__func__), __LINE__)
