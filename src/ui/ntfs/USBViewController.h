#pragma once

#include "engines/ntfs/USBServices.h"
#include "ui/shell/WindowController.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class BtnView;
class QLabel;
class QTableWidget;
class WatchBtnView;

// The NTFS tool's volume window.
class USBWindowController : public WindowController
{
    Q_OBJECT
public:
    explicit USBWindowController(ContentMaker content, QObject *parent = nullptr);
};

// The mounted removable volumes of any file system (name, format, whether
// writable), read again every three seconds while shown; "Eject" unmounts
// the chosen one through the desktop's disk service and the list follows
// its answer; "Write" opens the install guide, or ntfs-3g's package page
// when it is not installed. The chosen volume is remembered by its path,
// so a refresh that reorders the rows never turns Eject onto another one.
class USBViewController : public ToolKitSuperViewController
{
    Q_OBJECT
public:
    explicit USBViewController(QWidget *parent = nullptr);

    QPointer<QTableWidget> writeTableView;
    QPointer<WatchBtnView> writeBtn;
    QPointer<WatchBtnView> flashBtn;
    QPointer<QWidget> topCustomView;
    QPointer<QLabel> titleLabel;
    // In place of the list while no removable volume is mounted.
    QPointer<QLabel> emptyTextField;

    // The row last chosen; -1 when none was.
    int currentRow = -1;
    QTimer timer;
    QMap<QUrl, USBServices::RemovableVolume> diskInfo;

    // The rows' volumes: URLs in descending order of their text.
    QList<QUrl> rowOrder() const;
    // The volume chosen last, by its URL; none when none was.
    std::optional<QUrl> chosenVolume() const { return m_chosen; }

    void setView();
    void setWindowWithoutTitle();
    void reloadData();
    void updateUSB();
    void wirteAction();
    void flashAction();
    void getUSBInfo();
    void doubleAction();
    // A row chosen by mouse or keyboard.
    void chooseRow(int row);

    // The guide windows opened from here (kept while this window lives).
    QList<QPointer<WindowController>> guides;

    void viewWillAppear() override;
    void viewDidDisappear() override;

protected:
    void loadView() override;

private:
    std::optional<QUrl> m_chosen;
};
