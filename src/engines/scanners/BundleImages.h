#pragma once

#include "core/ImageRef.h"

#include <QString>

// A picture among the bundle's images ("images/<name>.svg" or ".png");
// the empty image when the bundle has none of that name.
ImageRef bundleImage(const QString &name);
