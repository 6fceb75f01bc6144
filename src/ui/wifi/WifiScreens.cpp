/*
 * Small helpers for the Wi-Fi screens: translated text, the way from a screen to its window's
 * feature record, and palette changes for backgrounds.
 */
#include "ui/wifi/WifiScreens.h"

#include "core/SwitchLanguageService.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitRootViewController.h"

#include <QAbstractItemView>
#include <QWidget>

namespace wifiscreens {

QString L(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

std::optional<FeatureInfo> featureOf(const ViewController *screen)
{
    // Each link of the chain may be null, for instance before the screen has a parent; a null is
    // carried down and ends as nullopt.
    auto *tabs = screen ? qobject_cast<ToolKitBottomViewTabViewController *>(screen->parentViewController()) : nullptr;
    ToolKitRootViewController *root = tabs ? tabs->rootViewController : nullptr;
    ToolKitWindowProtocol *window = root ? root->windowDelegate : nullptr;
    return window ? window->featureInfo() : std::nullopt;
}

void setBackground(QWidget *widget, const QColor &color)
{
    if (!widget)
        return;
    // Without auto-fill a plain child widget does not paint its Window colour.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

void setClearList(QAbstractItemView *list)
{
    if (!list)
        return;
    // The viewport is a widget of its own inside the list, so both must be cleared.
    for (QWidget *w : {static_cast<QWidget *>(list), list->viewport()}) {
        w->setAutoFillBackground(false);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Window, Qt::transparent);
        w->setPalette(palette);
    }
}

} // namespace wifiscreens
