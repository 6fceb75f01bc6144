#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/archive/DecompressionWindowController.h"
#include "ui/kit/DestinationView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Layer.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>
#include <QUrl>

#include <optional>

class BtnView;
class HomeBackView;
class QLabel;
class QPushButton;
class ScanBtnBGView;
class View;

// The text under "Compress Failed": the tool's own reason, else "Unkown".
QString failureReason(const QString &toolOutput);

// The icon of the dropped item inside the drop area (the reset finds the
// icons it added by this class).
class DecompressionImageView : public ImageView
{
    Q_OBJECT
public:
    using ImageView::ImageView;
};

// The archive tool's page ("Unarchiver"): one dropped item. An archive
// (".rar" or ".7z" in its name) is extracted in an extraction window; any
// other file or folder is packed, without a password, into a RAR archive
// beside it, named when the button is pressed ("0name.rar", or the first
// free number), off the main thread; the outcome is shown in a dialog.
class DecompressionViewController : public RelayoutOnResize<ToolKitSuperViewController, 640, 380>,
                                    public DestinationViewDelegate,
                                    public DecompressionSignleViewDelete,
                                    public SwitchLanguageProtocol,
                                    public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit DecompressionViewController(QWidget *parent = nullptr);

    QPointer<View> dropCustomView;
    QPointer<ImageView> dropEdgeImageView;
    QPointer<QLabel> destinationDescTextField;
    QPointer<ImageView> destinationImageView;
    QPointer<DestinationView> destinationView;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descLabel;
    QPointer<QPushButton> choosePath;
    QPointer<QLabel> decompressionTextField;
    QPointer<QLabel> DecompressionDescLabel;
    QPointer<ScanBtnBGView> archiveBtnBgView;
    QPointer<BtnView> archiveBtn;
    QPointer<HomeBackView> backBtn;
    std::optional<QUrl> currentPath;
    // 0: extraction, 1: compression.
    int currentStatus = 0;
    QPointer<QWidget> darkTopShadowView;
    std::optional<GradientLayer> archiveBGLayer;
    // Packing runs: the button stays disabled whatever restyles the page.
    bool isPacking = false;

    void setDrakTopShadowView() override;
    virtual void setView();
    virtual void setDescLabel();
    virtual void unRarAction();
    virtual void choosePathAction();
    virtual void backAction();

    void processURL(const QList<QUrl> &urls) override;
    void done(bool reuslt) override;
    void SwitchLanguage() override;
    void viewWillAppear() override;
    void viewDidAppear() override;

    // Whether a dropped name takes the extraction road.
    static bool isArchiveName(const QString &name);
    // What the path field shows for an archive: its folder, then its name
    // without its ".rar" or ".7z" suffix (any case).
    static QString extractionPathFor(const QString &path);

protected:
    void buildViews() override;
    void viewDidLoad() override;

private:
    void layoutViews(int w, int h) override;
    QString itemPath() const;
};
