/*
 * Makes the font of a theme entry once per name and size and hands out copies of the kept one. The
 * cache is emptied when the font database changes or the application's font is no longer the one
 * last seen.
 */
#include "ui/status/StatusFonts.h"

#include "ui/kit/UIUtil.h"

#include <QGuiApplication>
#include <QHash>

namespace StatusFonts {

QFont of(const MyUI &ui)
{
    static QHash<QString, QFont> fonts;
    static QFont base;
    static bool watching = false;
    // Without an application object there is nothing to connect to, so a later call does it.
    if (!watching && qApp) {
        watching = true;
        QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, [] { fonts.clear(); });
    }
    // A name that is not installed falls back to the application's font.
    if (QGuiApplication::font() != base) {
        fonts.clear();
        base = QGuiApplication::font();
    }
    const QString key = ui.name + QLatin1Char('/') + QString::number(ui.size);
    auto it = fonts.constFind(key);
    if (it == fonts.constEnd())
        it = fonts.insert(key, UIUtil::fontOf(ui));
    return *it;
}

} // namespace StatusFonts
