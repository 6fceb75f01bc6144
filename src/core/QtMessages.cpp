#include "core/QtMessages.h"

#include "core/DebugLog.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace {

QtMessageHandler g_previous = nullptr;

void passOn(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_previous) {
        g_previous(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void route(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg || (context.category && std::strcmp(context.category, "zentidy") == 0)) {
        passOn(type, context, message);
        return;
    }
    // Qt sends what a handler logs to its default handler, so the line is
    // handed on as the debug log's own instead of logged again.
    if (!zentidyLog().isDebugEnabled())
        return;
    const QMessageLogContext asDebugLog(context.file, context.line, context.function, zentidyLog().categoryName());
    passOn(QtDebugMsg, asDebugLog, QStringLiteral("Qt: ") + message);
}

} // namespace

void QtMessages::routeToDebugLog()
{
    const QtMessageHandler previous = qInstallMessageHandler(&route);
    if (previous != &route)
        g_previous = previous;
}
