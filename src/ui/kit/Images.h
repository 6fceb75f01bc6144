#pragma once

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
};
