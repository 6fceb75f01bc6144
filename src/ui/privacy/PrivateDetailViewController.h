#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>

#include <memory>

class PrivacyDetailCategoryDD;
class PrivacyDetailDetailDD;
class QLabel;

// The privacy tool's result screen ("PrivacyDetail"): the browsers on the
// left, the chosen browser's kinds of trace and their traces on the right,
// three-state check boxes written into the window's feature record, a sort
// menu, "Selection <size>", and Clean. The clean works on a copy of the
// record on a worker; every list and box is off until it has ended, then
// the window takes the cleaned record and the lists are rebuilt here, on
// the main thread, and the outcome is told as on every result screen.
class PrivateDetailViewController : public ToolKitSuperViewController,
                                    public TwoPaneResultFrame,
                                    public DetailCategoryDDProtocol,
                                    public SwitchLanguageProtocol,
                                    public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit PrivateDetailViewController(QWidget *parent = nullptr);
    ~PrivateDetailViewController() override;

    // The logo is a plain picture here, not the frame's image view.
    QPointer<QLabel> logoImageView;

    // The window through the tab controller's root screen.
    ToolKitWindowProtocol *delegate() const;

    std::unique_ptr<PrivacyDetailCategoryDD> categoryTableDD;
    std::unique_ptr<PrivacyDetailDetailDD> detailOutlineDD;

    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

    virtual void setView();
    virtual void initData();
    virtual void reloadCategoryTableView();
    virtual void reloadDetailOutlineView();
    virtual void reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details);
    virtual void leftCategoryClickAction(QObject *sender);
    virtual void rightDetailClickAction(QObject *sender);
    virtual void leftCategoryAction(QObject *sender);
    virtual void rightDetailAction(QObject *sender);
    virtual void cleanAction();
    virtual void backAction();
    virtual void searchKeyAction(QObject *sender);
    virtual void sortByAction(QObject *sender);
    virtual void backHomeAction();

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;
    void SwitchLanguage() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;

    double cleanProgressValue() const { return m_progressValue; }

protected:
    void loadView() override;

private:
    void layoutViews();
    void categoryClickEvent(int row);
    // The box that sent a click, or null while nothing may be marked.
    CheckBtn *markableBox(QObject *sender) const;
    // Both lists, both header boxes and the selection's size after a mark.
    void showMarks();
    qint64 finderAt(int position) const;
    void percent(double fraction);
    void cleanDone(const FeatureInfo &cleaned, qint64 totalSize, int traces);
    void refreshSelectionSize();
    std::optional<qint64> footerFeature() const override;
    void showTopPane(bool shown);

    int m_currentCategoryIndex = 0;
};
