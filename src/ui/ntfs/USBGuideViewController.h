#pragma once

#include "ui/shell/WindowController.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>
#include <QUrl>

#include <optional>

class EnterCallBackTextField;
class QLabel;

// The NTFS install guide's window.
class USBGuideWindowController : public WindowController
{
    Q_OBJECT
public:
    explicit USBGuideWindowController(ContentMaker content, QObject *parent = nullptr);
};

// What writing to NTFS needs here, whether it is there, and how to get it
// on Debian: the ntfs-3g package page, the FUSE project's page, ntfs-3g's
// program shown in the file manager, and a line saying how to install it
// (no action of its own). A link nothing opens tells its address.
class USBGuideViewController : public ToolKitSuperViewController
{
    Q_OBJECT
public:
    explicit USBGuideViewController(QWidget *parent = nullptr);

    QPointer<EnterCallBackTextField> downloadLine1;
    QPointer<EnterCallBackTextField> downloadLine2;
    QPointer<EnterCallBackTextField> showNTFSFolder;
    QPointer<EnterCallBackTextField> autoInstallNTFS3G;
    QPointer<QLabel> titleLabel;

    // The two web pages.
    static QUrl downloadAddress();
    static QUrl homeAddress();
    // The guide's first line: what of the two is there now (a strings-table key).
    static QString headline();

    void viewWillAppear() override;
    void setWindowWithoutTitle();
    void openWeb(const std::optional<QUrl> &path);
    void autoInstallNTFS3G_(const std::optional<QUrl> &path);
    void openNTFSFolder(const std::optional<QUrl> &path);

protected:
    void loadView() override;
};
