#pragma once

#include "ui/uninstaller/UninstallerListViewController.h"

class UninstallerWindowController;

// The leftovers window's screen: the applications just moved to the Trash
// with what they left behind, from its own window's list. It stands
// outside any toolkit window: no feature, no way back, clean under module
// index 0.
class UninstallerEjectViewController : public UninstallerListViewController
{
    Q_OBJECT
public:
    explicit UninstallerEjectViewController(QWidget *parent = nullptr);

    // The window whose list this screen shows and cleans.
    QPointer<UninstallerWindowController> owner;

    QList<CategoryInfo> listCategories() const override;
    void setListCategories(const QList<CategoryInfo> &categories) override;

    void setWindowWithoutTitle();
    void setView() override;
    void viewWillAppear() override;
};
