/*
 * Flushes the message to stderr, then ends the process through std::exit, so atexit handlers still
 * run.
 */
#include "core/OrderlyStop.h"

#include <cstdio>
#include <cstdlib>

namespace zentidy {

void orderlyStop(const QString &diagnostic)
{
    std::fprintf(stderr, "zentidy: %s\n", diagnostic.toLocal8Bit().constData());
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

} // namespace zentidy
