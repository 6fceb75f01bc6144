#pragma once

#include <QString>

// A picture as the records carry it. Core holds no pixels (it links Qt Core
// only), so a record names its picture and the interface draws it:
//  - a freedesktop icon-theme name ("folder", "text-plain"),
//  - or an absolute file path (a bundle image, an application's icon file),
//  - or nothing: the empty image.
struct ImageRef {
    QString source;

    ImageRef() = default;
    explicit ImageRef(QString s) : source(std::move(s)) {}

    static ImageRef themeIcon(const QString &name) { return ImageRef(name); }
    static ImageRef file(const QString &path) { return ImageRef(path); }

    bool isEmpty() const { return source.isEmpty(); }
    bool isFile() const { return source.startsWith(QLatin1Char('/')); }

    friend bool operator==(const ImageRef &, const ImageRef &) = default;
};
