#pragma once

#include <QString>

namespace zentidy {

// Ends the program when a mandatory resource or key is missing: prints the
// diagnostic and exits with status 1, without running further work.
[[noreturn]] void orderlyStop(const QString &diagnostic);

} // namespace zentidy
