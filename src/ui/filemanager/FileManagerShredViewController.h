#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/filemanager/ShredPlan.h"
#include "ui/kit/DestinationView.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"
#include "ui/toolkit/ToolWindow.h"

#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class BtnView;
class HomeBackView;
class ImageView;
class QLabel;
class ScanBtnBGView;
class View;

// The shredder's window: one for the run, brought forward again by the file
// manager page; it follows the system's light and dark appearance.
class FileManagerShredWindowController : public ToolWindow<FileManagerShredWindowController, 760, 440>
{
    Q_OBJECT
public:
    using ToolWindow::ToolWindow;

protected:
    void windowDidLoad() override;
};

// "File Shredder": the user drops or picks one file or folder and presses
// "Crush"; the screen asks the helper to overwrite and remove the chosen
// file, or every regular visible file below the chosen folder (ShredPlan),
// and shows the outcome. After a success only the folders the shred left
// empty are removed here.
class FileManagerShredViewController : public RelayoutOnResize<ToolKitSuperViewController, 600, 360>,
                                       public DestinationViewDelegate,
                                       public SwitchLanguageProtocol,
                                       public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit FileManagerShredViewController(QWidget *parent = nullptr);
    ~FileManagerShredViewController() override;

    QPointer<View> leftCustomView;
    QPointer<View> rightCustomView;
    QPointer<DestinationView> destinationView;
    QPointer<ImageView> dropImageView;
    QPointer<QLabel> dropDescTextField;
    QPointer<QLabel> titleTextField;
    QPointer<QLabel> descTextField;
    QPointer<QLabel> shredStatusTextField;
    QPointer<ScanBtnBGView> shredBtnBgView;
    QPointer<BtnView> shredBtn;
    QPointer<HomeBackView> homeBtn;
    // The chosen item.
    std::optional<QUrl> shredFile;
    // A request is out and its answer not yet handled.
    bool isShredding = false;

    virtual void setWindowWithoutTitle();
    void setDrakTopShadowView() override;
    virtual void setView();
    bool respondsToUpdateView() const override { return true; }
    void updateView() override {}
    virtual void shredFilesAction();
    virtual void backHomeAction();

    void processURL(const QList<QUrl> &urls) override;
    void SwitchLanguage() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;

    // The helper's answers, on the main thread.
    void installFail(const QString &error);
    void finished(bool result, const Folders &rows);

    // What the window tells of a shred that left files: how many of all were
    // shredded, then each file left with its reason.
    static QString reportText(const ShredPlan &plan, const ShredPlan::Outcome &outcome);

    // The English key of the description: what a shred can promise.
    static QString descriptionText();

protected:
    void buildViews() override;

private:
    class Receiver;
    void layoutViews(int w, int h) override;
    void showPrompt();
    void showStatus(const QString &text, bool failed);
    void setControlsEnabled(bool enabled);
    void planBuilt(const ShredPlan &plan, bool examined);
    void report(const ShredPlan::Outcome &outcome);

    ShredPlan m_sent;
    std::shared_ptr<Receiver> m_receiver;
};
