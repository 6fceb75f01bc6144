/*
 * Defines the logging category and writes lines to it without quotes.
 */
#include "core/DebugLog.h"

Q_LOGGING_CATEGORY(zentidyLog, "zentidy", QtInfoMsg)

void DebugLog::line(const QString &text)
{
    qCDebug(zentidyLog).noquote() << text;
}
