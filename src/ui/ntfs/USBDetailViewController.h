#pragma once

#include "core/SwitchLanguageService.h"
#include "engines/ntfs/USBModels.h"
#include "engines/operations/HelperOperations.h"
#include "privileged/HelperProtocol.h"
#include "ui/kit/DestinationView.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class BtnView;
class Button;
class CheckBtn;
class DetailDetailDD;
class HomeBackView;
class ImageView;
class NewBackBtnView;
class OutlineView;
class QLabel;
class WindowController;
class TableView;
class USBDetailCategoryDD;
class View;
class WatchBtnView;

// The NTFS tool's disk page: the mounted NTFS volumes on the left, the
// current one's top-level entries on the right, a drop zone for the file
// to write, and "Write", "Unmount", "Delete", Back and Home.
//
// Writing asks the helper to remount the chosen partition read-write at
// the tool's mount point, watches the mount point once a second (ten
// times at most) until the helper's FUSE mount of that very device is
// there, then asks for the copy. Everything of one write is captured when
// "Write" is pressed and kept by device, not by row: the rows may change
// under a reload, the device does not.
class USBDetailViewController : public RelayoutOnResize<ToolKitSuperViewController, 700, 440>,
                                public DestinationViewDelegate,
                                public DetailCategoryDDProtocol,
                                public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    explicit USBDetailViewController(QWidget *parent = nullptr);
    ~USBDetailViewController() override;

    // Outlets.
    QPointer<TableView> categoryTableView;
    QPointer<View> categoryScrollView;
    QPointer<OutlineView> detailOutlineView;
    QPointer<View> detailScrollView;
    QPointer<View> leftTopCustomView;
    QPointer<View> rightTopCustomView;
    QPointer<View> rightBottomCustomView;
    QPointer<QLabel> cleanSizeTextField;
    QPointer<BtnView> cleanBtn;
    QPointer<NewBackBtnView> backBtn;
    QPointer<QLabel> featureTextField;
    QPointer<ImageView> logoImageView;
    QPointer<View> topDropView;
    QPointer<ImageView> dropImageViews;
    QPointer<QLabel> dropTitleLabel;
    QPointer<QLabel> dropPathLabel;
    QPointer<DestinationView> destinationView;
    // Over the empty lists when no NTFS volume is connected.
    QPointer<QLabel> noVolumeLabel;
    // Opens the window of removable volumes (Eject).
    QPointer<BtnView> volumesBtn;
    QPointer<BtnView> addBtn;
    QPointer<WatchBtnView> unmountBtn;
    QPointer<HomeBackView> homeBtn;

    // State.
    USBDetailCategoryDD *categoryTableDD = nullptr;
    DetailDetailDD *detailOutlineDD = nullptr;
    bool isWrite = false;
    std::optional<QUrl> currentSelectURL;
    QList<USBModelsRef> usbCategory;
    bool hadReset = false;
    // The device whose partition is remounted now; empty when none.
    QString remountedDisk;
    // The row of `remountedDisk` in the list; -1 when none is shown.
    int currentStartIndex() const;

    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;
    void SwitchLanguage() override;

    virtual void setView();
    virtual void initData();
    virtual void reloadTableView();
    virtual void reloadDetailOutlineView();
    void reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details);
    virtual void recoveryDropView();

    // Actions.
    virtual void addAction();
    virtual void rightDetailCtion(QObject *sender);
    virtual void cleanAction();
    virtual void umountAction();
    virtual void watchPathAction(QObject *sender);
    virtual void backAction();
    virtual void backHomeAction();
    // Shows the volume window, the one already open when there is one.
    void volumesAction();
    WindowController *volumesWindow() const { return m_volumes; }
    void unmountDisk(bool isShowAlert);
    void processURL(const QList<QUrl> &urls) override;

    // The end of a copy, on the main thread.
    void finished(bool result, const Folders &folders, qint64 moduleIndex);

    // One write of `file` to the disk, as the helper is asked for it.
    static HelperOperations::NTFSWrite ntfsRequest(const USBModels &disk, const QString &file, int row);
    // The mount watch's pace; tests shorten it.
    static void setWatchIntervalForTesting(int milliseconds);

protected:
    void buildViews() override;

private:
    class Receiver;
    void layoutViews(int w, int h) override;
    void setButtonsEnabled(bool enabled);
    // The receiver of the write under way, made on first use.
    std::shared_ptr<Receiver> receiver();
    void watchMount();
    void mountSeen();
    // Without any NTFS volume every action says so instead of asking for a disk.
    bool sayWhenNoVolume();
    // The record shown as current; null without disks.
    USBModelsRef currentDisk() const;

    int m_currentCategoryIndex = 0;
    QPointer<WindowController> m_volumes;
    // The write under way: its request and its device.
    HelperOperations::NTFSWrite m_pendingRequest;
    QString m_pendingDisk;
    QTimer m_watch;
    int m_watchChecks = 0;
    std::shared_ptr<Receiver> m_receiver;
};
