#pragma once

#include "core/ImageRef.h"

#include <QIcon>
#include <QString>

// Images of the application bundle by name: "images/<name>.svg", else
// "images/<name>.png". A name that names no image gives a null icon.
class Images
{
public:
    Images() = delete;
    static QIcon named(const QString &name);
    static QString pathOf(const QString &name);
    // A record's picture: a file, an icon-theme name, or nothing.
    static QIcon fromRef(const ImageRef &ref);
};
