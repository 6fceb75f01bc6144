#pragma once

#include "ui/kit/DetailDetailDD.h"

#include <QUrl>

#include <functional>

// The item row of the maintenance lists: the item row's check box, name,
// size and reveal button, and an On/Off switch that tells whether the item
// is active or set aside in its folder's " Display" twin.
class MaintenceCommonTableCellView : public DetailDetailCellView
{
    Q_OBJECT
public:
    explicit MaintenceCommonTableCellView(QWidget *parent = nullptr);

    QPointer<CheckBtn> stateBtn;
    // The number (findex) of the record shown.
    qint64 row = 0;
    std::function<void(qint64 row, int state)> startOrCloseAction;
    std::function<void(CheckBtn *box)> chooseBtnAction;

    // The switch clicked: asks for the other state; the picture follows
    // when the row is filled again.
    virtual void startOrCloseEventAction(QObject *sender);
    // The check box clicked: tells the owner, then shows the box's state.
    virtual void updateChooseBtnStatusAction(QObject *sender);
    void layoutSubviews() override;
};

// An autostart entry is off while it (or the user's override of a system
// entry) says Hidden=true; any other item is off when the folder that holds
// it is named with the " Display" suffix (the helper's set-aside twin). Read
// every time a row is filled, stored nowhere.
bool maintenanceItemIsOn(const QUrl &item);

// The maintenance item list: the item list's rows with an On/Off switch.
class MaintenanceDetailDetailDD : public DetailDetailDD
{
public:
    MaintenanceDetailDetailDD(QList<DetailInfoRef> details, QString cellName, QWidget *controller,
                              QObject *parent = nullptr);

    std::function<void(qint64 row, int state)> startOrCloseAction;
    std::function<void(CheckBtn *box)> chooseBtnAction;

    QWidget *viewForItem(OutlineView *outlineView, const DetailInfo *item) override;

    static inline const QString kCellName = QStringLiteral("MaintenceCommonTableCellView");
};
