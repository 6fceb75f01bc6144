/*
 * Helpers that reach the toolkit window from a screen, plus text, background and alert shortcuts.
 * featureOf and setTopBarShown accept a null screen or one that is not a toolkit screen: the cast
 * gives null, and the result is an empty record or no action.
 */
#include "ui/ntfs/NTFSScreens.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/UIUtil.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QSplitter>

namespace ntfsscreens {

QString L(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

std::optional<FeatureInfo> featureOf(const ViewController *screen)
{
    const auto *toolkit = qobject_cast<const ToolKitSuperViewController *>(screen);
    ToolKitWindowProtocol *window = toolkit ? toolkit->toolkitWindow() : nullptr;
    return window ? window->featureInfo() : std::nullopt;
}

void setBackground(QWidget *widget, const QColor &color)
{
    // Works on a copy of the widget's palette, so the other colour roles stay as they were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTopBarShown(const ViewController *screen, bool shown)
{
    const auto *toolkit = qobject_cast<const ToolKitSuperViewController *>(screen);
    ToolKitRootViewController *root = toolkit ? toolkit->rootScreen() : nullptr;
    QSplitter *split = root ? root->splitView.data() : nullptr;
    // The top bar is taken to be the splitter's first widget, so the order of its panes matters
    // here.
    if (split && split->count() > 0 && split->widget(0))
        split->widget(0)->setVisible(shown);
}

void alertWithIcon(const QString &message)
{
    UIUtil::Alert alert;
    alert.messageText = L(message);
    alert.buttons = {L(QStringLiteral("OK"))};
    alert.iconName = QStringLiteral("AppIcon");
    UIUtil::runModal(alert);
}

} // namespace ntfsscreens
