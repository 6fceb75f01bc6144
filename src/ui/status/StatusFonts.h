#pragma once

#include "ui/kit/MyUI.h"

#include <QFont>

namespace StatusFonts {

// The font of a theme entry, as UIUtil::fontOf makes it. Whether a family
// is installed is a fontconfig query that costs more than the rest of a
// repaint of the status screens: the answer for a name and size is kept
// until the application's fonts change.
QFont of(const MyUI &ui);

} // namespace StatusFonts
