#pragma once

// Qt's own messages (its platform plugins', styles', D-Bus's) go to the debug
// log, where every diagnostic of the application goes, instead of the
// terminal. The debug log's own lines and fatal messages still reach the
// handler that was there before.
namespace QtMessages {
void routeToDebugLog();
}
