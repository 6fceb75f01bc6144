/*
 * Looks up the variant name in versionDict() each time the page is about to appear and selects the
 * child with that index.
 */
#include "ui/shell/BottomCommontTabViewController.h"

#include "core/OrderlyStop.h"
#include "ui/shell/SuperViewController.h"

BottomCommontTabViewController::BottomCommontTabViewController(QWidget *parent) : TabViewController(parent)
{
    // No child is preselected, because version is read only in viewWillAppear().
    setSelectsFirstTab(false);
}

void BottomCommontTabViewController::viewWillAppear()
{
    TabViewController::viewWillAppear();
    const auto &dict = SuperViewController::versionDict();
    const auto it = dict.constFind(version);
    if (it == dict.constEnd())
        zentidy::orderlyStop(
            QStringLiteral("the page %1 was shown with the variant \"%2\"").arg(objectName(), version));
    currentIndex = it.value();
    setSelectedTabViewItemIndex(currentIndex);
}
