#pragma once

#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

class QLabel;

// What the battery, keep-awake and DNS panes share: the title and the
// description over their own views, no shadow strip, and a layout that
// follows the pane's size and then fills the views again.
class MaintenancePane : public ToolKitSuperViewController, public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit MaintenancePane(QWidget *parent = nullptr);

    QLabel *titleTextField = nullptr;
    QLabel *descTextField = nullptr;

    // The pane's texts and readings.
    virtual void setView() = 0;
    void viewWillAppear() override;
    void setDrakTopShadowView() override {}
    bool respondsToUpdateView() const override { return true; }
    void updateView() override { viewWillAppear(); }

protected:
    // Makes the title and the description; the pane's own views follow.
    void makeHeading();
    // Places the title and the description; returns the width they take.
    int layoutHeading();
    void resizeEvent(QResizeEvent *event) override;
    virtual void layoutPane() = 0;
    // What a resize of a loaded pane shows again.
    virtual void refillAfterResize() { setView(); }
};
