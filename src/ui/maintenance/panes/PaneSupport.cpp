/*
 * Finds a pane's category data by climbing its parent controllers, and builds and clears the
 * labels the panes show. Index and record are found separately: categoryIndex asks the workspace
 * two levels up, while category() searches upward for a window and reads its feature record.
 * Either search can fail, and the callers then get the fallback or an empty string.
 */
#include "ui/maintenance/panes/PaneSupport.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QLabel>
#include <QVariant>

namespace PaneSupport {

int categoryIndex(const ToolKitSuperViewController *pane, int fallback)
{
    const ViewController *parent = pane->parentViewController();
    const ViewController *workspace = parent ? parent->parentViewController() : nullptr;
    // The workspace owns the category list, which keeps the selected row.
    if (const auto *owner = dynamic_cast<const DetailCategoryDDProtocol *>(workspace))
        return owner->currentCategoryIndex();
    return fallback;
}

namespace {

std::optional<CategoryInfo> category(const ToolKitSuperViewController *pane, int index)
{
    // The window's record is reached through the nearest toolkit screen above
    // the pane that knows its window (the workspace, a tab of the window).
    const ToolKitWindowProtocol *window = nullptr;
    // The walk begins at the pane itself and passes over controllers that are not toolkit screens
    // or have no window yet.
    for (const ViewController *v = pane; v && !window; v = v->parentViewController()) {
        if (const auto *screen = qobject_cast<const ToolKitSuperViewController *>(v))
            window = screen->toolkitWindow();
    }
    if (!window)
        return std::nullopt;
    const auto feature = window->featureInfo();
    // The index can come from a selection or a fallback and need not fit this record, so it is
    // checked before at(), which requires a valid one.
    if (!feature || index < 0 || index >= feature->categoryInfo.size())
        return std::nullopt;
    return feature->categoryInfo.at(index);
}

} // namespace

QString categoryTitle(const ToolKitSuperViewController *pane, int index)
{
    const auto found = category(pane, index);
    return found ? found->title : QString();
}

QString categoryDescription(const ToolKitSuperViewController *pane, int index)
{
    const auto found = category(pane, index);
    return found ? found->description : QString();
}

void setText(QLabel *field, const QString &key, const QString &themeEntry, bool lookUp)
{
    field->setText(lookUp ? SwitchLanguageService::getLocalString(key) : key);
    UIUtil::setTextAttribute(field, UIInfo::nsMyUI(themeEntry), Qt::AlignLeft | Qt::AlignVCenter);
}

QLabel *textField(QWidget *parent, const QString &key, const QString &themeEntry)
{
    auto *field = new QLabel(parent);
    field->setAttribute(Qt::WA_TranslucentBackground);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    setText(field, key, themeEntry);
    // Qt leaves a child hidden when it is added to a parent that is already visible, as happens on
    // each refill, so it has to be shown explicitly.
    field->show();
    return field;
}

void removeSubviews(QWidget *container)
{
    // findChildren returns a separate list, so detaching children inside the loop does not disturb
    // it.
    for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Detaching takes effect at once, so the container is empty for the refill, while
        // deleteLater lets events in progress for the child finish first.
        child->setParent(nullptr);
        child->deleteLater();
    }
}

void setBackground(QWidget *view, const QString &colorEntry)
{
    ViewController::setWindowColor(view, UIInfo::nsColor(colorEntry));
    view->setAutoFillBackground(true);
}

} // namespace PaneSupport
