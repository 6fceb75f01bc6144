/*
 * Builds one diagnostic line from a message and its source location and hands it to DebugLog. The
 * level does not show in the output: debug and info both forward to log, and os_log only chooses
 * between those two.
 */
#include "core/LogUtil.h"

#include "core/DebugLog.h"

QString LogUtil::formatLine(const QString &message, const QString &fileName, const QString &methodName, int lineNumber)
{
    QString file = fileName.section(QLatin1Char('/'), -1);
    // Removes the word wherever it occurs but leaves the dot, so "Foo.swift" becomes "Foo." and
    // the method name follows the dot.
    file.remove(QStringLiteral("swift"));
    return file + methodName + QLatin1Char('[') + QString::number(lineNumber) + QStringLiteral("]:") + message;
}

void LogUtil::log(const QString &message, const QString &fileName, const QString &methodName, int lineNumber)
{
    // Diagnostics for developers: the debug log, never a user's terminal.
    DebugLog::line(formatLine(message, fileName, methodName, lineNumber));
}

void LogUtil::debug(const QString &message, const QString &fileName, const QString &methodName, int lineNumber)
{
    log(message, fileName, methodName, lineNumber);
}

void LogUtil::info(const QString &message, const QString &fileName, const QString &methodName, int lineNumber)
{
    log(message, fileName, methodName, lineNumber);
}

void LogUtil::os_log(const QString &message, const void *dso, LogType type)
{
    Q_UNUSED(dso);
    static const QString self = QStringLiteral(__FILE__);
    static const QString method = QStringLiteral("os_log(_:dso:type:_:)");
    switch (type) {
    case LogType::info: info(message, self, method, __LINE__); break;
    case LogType::debug: debug(message, self, method, __LINE__); break;
    case LogType::error:
    case LogType::fault: debug(message, self, method, __LINE__); break;
    }
}
