/*
 * Feeds the shared list screen from the window controller in owner instead of a toolkit window's
 * feature record. The pointer is weak: with no owner, reads give an empty list and writes are
 * dropped. Each appearance sets the window title, hides the navigation and refills the lists.
 */
#include "ui/uninstaller/UninstallerEjectViewController.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/BtnView.h"
#include "ui/uninstaller/UninstallerWindowController.h"

UninstallerEjectViewController::UninstallerEjectViewController(QWidget *parent) : UninstallerListViewController(parent)
{
    setObjectName(QStringLiteral("UninstallerEjectViewController"));
}

QList<CategoryInfo> UninstallerEjectViewController::listCategories() const
{
    return owner ? owner->categories() : QList<CategoryInfo>();
}

void UninstallerEjectViewController::setListCategories(const QList<CategoryInfo> &categories)
{
    if (owner)
        owner->setCategories(categories);
}

void UninstallerEjectViewController::setWindowWithoutTitle()
{
    // window() is this screen itself until it sits in another window; no title is set then.
    if (QWidget *w = window(); w && w != this)
        w->setWindowTitle(SwitchLanguageService::getLocalString(QStringLiteral("Uninstall Software")));
}

void UninstallerEjectViewController::setView()
{
    UninstallerListViewController::setView();
    // Nothing to go back to: the window stands alone.
    backBtn->hide();
    homeBtn->hide();
}

void UninstallerEjectViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    setWindowWithoutTitle();
    setView();
    initData();
}
