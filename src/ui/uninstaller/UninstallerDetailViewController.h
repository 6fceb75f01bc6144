#pragma once

#include "ui/uninstaller/UninstallerListViewController.h"

// The uninstaller's result page in its toolkit window ("UninstallerDetail"):
// the applications of the last scan, kept in the window's feature record,
// with Back to the scan page and Home to the main window. While it is shown
// the window's top bar makes room for the lists.
class UninstallerDetailViewController : public UninstallerListViewController
{
    Q_OBJECT
public:
    explicit UninstallerDetailViewController(QWidget *parent = nullptr);

    QList<CategoryInfo> listCategories() const override;
    void setListCategories(const QList<CategoryInfo> &categories) override;
    qint64 cleanFeatureIndex() const override;

    void initData() override;
    void backAction();
    void backHomeAction();

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    // The hidden scan page takes the new theme too.
    void updateView() override;

protected:
    void buildViews() override;

private:
    void showTopBar(bool shown);
};
