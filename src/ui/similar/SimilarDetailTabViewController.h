#pragma once

#include "ui/shell/TabViewController.h"

#include <QHash>
#include <QPointer>

class SimilarDetailCategoryDD;

// What the two right-hand pages of the similar-picture screen take from
// it: the group list's data source first, then the row of the shown group
// (-1 for none), whose assignment refills the page.
class SimilarDetailStyleDelegate
{
public:
    virtual ~SimilarDetailStyleDelegate() = default;
    virtual int currentCategory() const = 0;
    virtual void setCurrentCategory(int row) = 0;
    virtual SimilarDetailCategoryDD *categoryDD() const = 0;
    virtual void setCategoryDD(SimilarDetailCategoryDD *dd) = 0;
};

// The right-hand pane of the similar-picture screen: the thumbnail blocks
// (tab 0) and the picture list (tab 1).
class SimilarDetailTabViewController : public TabViewController
{
    Q_OBJECT
public:
    explicit SimilarDetailTabViewController(QWidget *parent = nullptr);

    static const QHash<QString, int> &dict();

    // Hands the destination page its data source and row, then slides to it.
    void transition(int oldInt, int toInt, Transition option, int currentCategory, SimilarDetailCategoryDD *filterdDD);
};

class CleanWindowControllerProtocol;
class ViewController;

namespace similarpages {

// The feature window of the screen that holds `page` (page -> this tab
// controller -> the result screen -> the window's tabs); null without one.
CleanWindowControllerProtocol *windowOf(ViewController *page);

} // namespace similarpages
