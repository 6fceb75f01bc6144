#pragma once

#include <QFont>
#include <QString>

// Theme font names on this platform: a family, optionally followed by "-"
// and a weight word, as PostScript names carry theirs ("DejaVu Sans-Bold").
// "Times-Roman" is family "Times" in its regular weight.
namespace themefont {

struct Name {
    QString family;
    QFont::Weight weight = QFont::Normal;
};

Name parse(const QString &name);
bool isInstalled(const QString &name);
// The font at `size` points. Theme sizes are points of a 72-dpi screen,
// so they are set as pixel sizes. A family that is not installed gives the
// application's default font at that size.
QFont make(const QString &name, double size);

} // namespace themefont
