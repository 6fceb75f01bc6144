#pragma once

#include "core/SwitchLanguageService.h"
#include "engines/hider/HideModel.h"
#include "ui/kit/DestinationView.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class BtnView;
class CheckBtn;
class HideDetailDetailDD;
class HideTypeCategoryDD;
class HomeBackView;
class ImageView;
class NewBackBtnView;
class OutlineView;
class QComboBox;
class QLabel;
class QLineEdit;
class TableView;
class View;

// The hider's list page for one kind (Hide or Encrypt): the file types on
// the left with their counts, the items of the current type on the right
// (check box, title with preview, protect/show toggle), the drop zone that
// takes the next file, Reset (brings the checked files back for good) and
// the Hide or Encrypt button.
//
// The engine keeps the index and the files in step; the page shows every
// failure it reports and never lets two vault operations overlap. Leaving
// the page by any road goes back to the entry page, so the passcode is
// asked again at the next visit.
class HiddenHideViewController : public RelayoutOnResize<ToolKitSuperViewController, 720, 420>,
                                 public HideKindScreen,
                                 public DestinationViewDelegate,
                                 public DetailCategoryDDProtocol,
                                 public SwitchLanguageProtocol,
                                 public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit HiddenHideViewController(QWidget *parent = nullptr);
    ~HiddenHideViewController() override;

    QPointer<TableView> categoryTableView;
    QPointer<View> categoryScrollView;
    QPointer<OutlineView> detailOutlineView;
    QPointer<View> detailScrollView;
    QPointer<View> leftTopCustomView;
    QPointer<View> leftBottomCustomView;
    QPointer<View> rightTopCustomView;
    QPointer<View> rightBottomCustomView;
    QPointer<CheckBtn> rightDetailBtn;
    QPointer<QLabel> rightDetailSelectTextField;
    QPointer<QLabel> cleanSizeTextField;
    QPointer<BtnView> cleanBtn;
    QPointer<View> cleanBtnBg;
    QPointer<NewBackBtnView> backBtn;
    QPointer<QLabel> featureTextField;
    QPointer<ImageView> logoImageView;
    QPointer<QLineEdit> searchField;
    QPointer<QComboBox> sortBtn;
    QPointer<View> topDropView;
    QPointer<DestinationView> addFileDestinationView;
    QPointer<ImageView> destinationImageView;
    QPointer<View> hideBtnBg;
    QPointer<BtnView> hideBtn;
    QPointer<QLabel> addFileDescTextField;
    QPointer<QLabel> addFileTitleTextField;
    QPointer<HomeBackView> homeBtn;
    // The line the list shows while nothing of its kind is protected.
    QPointer<QLabel> emptyTextField;

    HideTypeCategoryDD *typeDD = nullptr;
    HideDetailDetailDD *detailDD = nullptr;
    std::optional<QUrl> currentSelectURL;
    HideService::HideKind currentKind = HideService::HideKind::hide;
    std::unique_ptr<HideModel> hiddenService;
    bool back = false;
    qint64 totalSize = 0;

    // The window's feature, through the tab controller and the root screen.
    ToolKitWindowProtocol *delegate() const { return toolkitWindow(); }

    void setCurrentKind(HideService::HideKind kind) override { currentKind = kind; }
    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

    virtual void setView();
    virtual void setBtn();
    virtual void setHideService();
    virtual void initData();
    virtual void backAction();
    virtual void reloadType();
    virtual void changeType(int row);
    virtual void hideAction();
    virtual void recoveryDropView();
    virtual void reloadDetail();
    virtual void updateHideShowStatus(const HideInfoRef &hideInfo, QObject *sender);
    virtual void rightDetailAllClickAction(QObject *sender);
    virtual void rightDetailClickAction(QObject *sender);
    virtual void updateStatus();
    virtual void cleanAction();
    virtual void checkSize();
    virtual void leftCategoryClickAction(QObject *sender);
    virtual void searchAction(QObject *sender);
    virtual void backHomeAction();
    // Removes the decrypted preview copies.
    static void removeTempPath();
    // What the list tells when the disk shows items the index calls
    // protected to be in their places unprotected.
    static QString notProtectedText(const QList<HideInfoRef> &items);

    void processURL(const QList<QUrl> &urls) override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;
    void SwitchLanguage() override;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

protected:
    void buildViews() override;

private:
    void layoutViews(int w, int h) override;
    // Shows a file taken from the drop zone as the current choice.
    void showChoice(const QUrl &url);
    // The vault's controls off while an operation runs.
    void setVaultControlsEnabled(bool enabled);
    // Takes the lists a worker opened.
    void adoptModel(HideModel &model);
    void showTopPane(bool shown);
    QList<HideTypeInfoRef> shownTypes() const;
    // The empty line, once the lists are read, when they hold nothing.
    void showWhetherEmpty();

    int m_currentCategoryIndex = 0;
    bool m_listsRead = false; // the lists come from the index, not the empty model made while it is read
};
