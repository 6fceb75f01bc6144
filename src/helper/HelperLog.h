#pragma once

#include <QString>

// The helper's system log: lines on standard error, which the service manager
// hands to the journal.
namespace HelperLog {
void log(const QString &line);
// Lines the helper prints for whoever runs it (standard output).
void print(const QString &text);
} // namespace HelperLog
