/*
 * Switches the right-hand pane between its two pages and finds the window a page belongs to. A
 * transition fills the destination page before it slides, and leaves the change of the selected
 * tab to the slide's callback. The numbers in dict have to match the order in which the tabs were
 * added.
 */
#include "ui/similar/SimilarDetailTabViewController.h"

#include "ui/clean/CleanSuperViewController.h"

SimilarDetailTabViewController::SimilarDetailTabViewController(QWidget *parent) : TabViewController(parent)
{
    setObjectName(QStringLiteral("SimilarDetailTabViewController"));
}

const QHash<QString, int> &SimilarDetailTabViewController::dict()
{
    static const QHash<QString, int> table{{QStringLiteral("Block"), 0}, {QStringLiteral("List"), 1}};
    return table;
}

void SimilarDetailTabViewController::transition(int oldInt, int toInt, Transition option, int currentCategory,
                                                SimilarDetailCategoryDD *filterdDD)
{
    ViewController *from = childViewController(oldInt);
    ViewController *to = childViewController(toInt);
    if (!to)
        return;
    if (auto *page = dynamic_cast<SimilarDetailStyleDelegate *>(to)) {
        page->setCategoryDD(filterdDD);
        page->setCurrentCategory(currentCategory);
    }
    // Choosing the tab already shown skips the slide, but its page has been refilled above.
    if (!from || from == to) {
        setSelectedTabViewItemIndex(toInt);
        return;
    }
    // The callback may run after this controller is gone, so it checks first.
    QPointer<SimilarDetailTabViewController> self(this);
    TabViewController::transition(from, to, option, [self, toInt] {
        if (self)
            self->setSelectedTabViewItemIndex(toInt);
    });
}

namespace similarpages {

CleanWindowControllerProtocol *windowOf(ViewController *page)
{
    ViewController *tabs = page ? page->parentViewController() : nullptr;
    auto *screen = qobject_cast<CleanSuperViewController *>(tabs ? tabs->parentViewController() : nullptr);
    return screen ? screen->featureWindow() : nullptr;
}

} // namespace similarpages
