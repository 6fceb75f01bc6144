#pragma once

#include <QLoggingCategory>
#include <QString>

// Diagnostics for developers: the "zentidy" logging category at debug level,
// silent unless enabled (QT_LOGGING_RULES="zentidy.debug=true"). Nothing here
// reaches standard output on its own.
Q_DECLARE_LOGGING_CATEGORY(zentidyLog)

namespace DebugLog {
void line(const QString &text);
}
