/*
 * Helps the scan and result screens move inside their window and words the clean confirmation. A
 * screen's parent is the tab controller, whose parent is the root controller with the splitter;
 * the pane helpers climb that chain and leave the panes alone when a link is missing. Separately,
 * hiddenSelection works out what a search conceals, and confirmationText turns that into an extra
 * line of the question.
 */
#include "ui/junk/CleanScreens.h"

#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/CleanSuperViewController.h"

#include "core/ByteCount.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ListSemantics.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/VerticalScroller.h"
#include "ui/kit/View.h"

#include <QComboBox>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QSplitter>
#include <QStandardItemModel>

namespace cleanscreens {

namespace {

QSplitter *rootSplitOf(ViewController *screen)
{
    CleanBottomTabViewController *tabs = tabControllerOf(screen);
    auto *root = tabs ? qobject_cast<CleanRootViewController *>(tabs->parentViewController()) : nullptr;
    return root ? root->splitView.data() : nullptr;
}

} // namespace

CleanBottomTabViewController *tabControllerOf(const ViewController *screen)
{
    return screen ? qobject_cast<CleanBottomTabViewController *>(screen->parentViewController()) : nullptr;
}

std::optional<int> tabIndex(const QString &title, const QString &status)
{
    const QHash<QString, int> &table = CleanSuperViewController::ViewDictionary();
    // The key is title and status joined without a separator, and must match the table's spelling
    // exactly.
    const auto it = table.constFind(title + status);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

void switchTab(CleanBottomTabViewController *tabs, const QString &title, CleanSuperViewController::statusEnum status,
               int index, TabViewController::Transition option)
{
    if (!tabs)
        return;
    // The status is noted before the slide begins, so code run by the transition already finds the
    // new one.
    if (tabs->rootViewController)
        tabs->rootViewController->viewStatus.insert(title, status);
    tabs->transition(tabs->selectedTabViewItemIndex(), index, option);
}

void showResultPanes(ViewController *screen, std::function<void()> shown)
{
    if (QSplitter *split = rootSplitOf(screen)) {
        if (split->count() > 2 && split->widget(2))
            split->widget(2)->show();
        if (split->count() > 0 && split->widget(0))
            split->widget(0)->hide();
    }
    // Runs even when no splitter was found, so the caller's follow-up is not lost.
    if (shown)
        shown();
}

void showScanPanes(ViewController *screen)
{
    if (QSplitter *split = rootSplitOf(screen); split && split->count() > 0 && split->widget(0))
        split->widget(0)->show();
}

HiddenSelection hiddenSelection(const QList<CategoryInfo> &categories, const QString &keyword)
{
    HiddenSelection hidden;
    if (keyword.isEmpty())
        return hidden;
    const auto count = [&hidden](const DetailInfoRef &item) {
        // What the clean engine removes: checked records without children.
        if (item->state != 1)
            return;
        ++hidden.count;
        hidden.size += item->size;
    };
    for (const CategoryInfo &category : categories) {
        // The filter works on whole records: a kept record's children are not counted as hidden,
        // while a dropped one adds all its checked children.
        const QList<DetailInfoRef> shown = listsemantics::filterDetails(category.details, keyword);
        for (const DetailInfoRef &record : category.details) {
            if (shown.contains(record))
                continue;
            // A record with children is not counted itself, or its size would come on top of
            // theirs: a dropped parent with checked children of 10 and 20 bytes adds 2 items and
            // 30 bytes.
            if (record->children.isEmpty())
                count(record);
            for (const DetailInfoRef &child : record->children)
                count(child);
        }
    }
    return hidden;
}

QString confirmationText(const QString &question, const QList<CategoryInfo> &categories, const QString &keyword)
{
    const HiddenSelection hidden = hiddenSelection(categories, keyword);
    if (hidden.count == 0)
        return question;
    return question + QLatin1Char('\n')
        + SwitchLanguageService::getLocalString(
              QStringLiteral("Items hidden by the search that will also be deleted: %1 (%2)"))
              .arg(hidden.count)
              .arg(ByteCount::string(hidden.size));
}

} // namespace cleanscreens
