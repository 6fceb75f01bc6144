/*
 * Builds and fills the guide that tells whether NTFS drives can be written to here and how to get
 * what is missing. loadView creates the heading and four lines; viewWillAppear writes their texts,
 * colour and handlers at each appearance, so the heading follows what is installed by then. The
 * web lines hand an address to openWeb, the folder line asks USBServices for the program at the
 * moment of the click, and the install line only displays a command.
 */
#include "ui/ntfs/USBGuideViewController.h"

#include "engines/ntfs/USBServices.h"
#include "ui/kit/EnterCallBackTextField.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIUtil.h"
#include "ui/ntfs/NTFSScreens.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

using ntfsscreens::L;

USBGuideWindowController::USBGuideWindowController(ContentMaker content, QObject *parent)
    : WindowController(QStringLiteral("USBGuideWindowController"), std::move(content), QSize(520, 300), parent)
{}

USBGuideViewController::USBGuideViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("USBGuideViewController"));
}

QUrl USBGuideViewController::downloadAddress()
{
    return QUrl(QStringLiteral("https://packages.debian.org/stable/ntfs-3g"));
}

QUrl USBGuideViewController::homeAddress()
{
    return QUrl(QStringLiteral("https://github.com/libfuse/libfuse"));
}

QString USBGuideViewController::headline()
{
    // Both looked at every time: whatever was installed since counts.
    const bool ntfs = USBServices::ntfsInstalled();
    const bool fuse = USBServices::fuseInstalled();
    // The two answers make four cases. With ntfs true and fuse false this test fails and the next
    // one answers, so the later tests need to look at a single flag each.
    if (ntfs && fuse)
        return QStringLiteral(
            "ntfs-3g and the kernel's FUSE support are both installed: NTFS drives can be written to.");
    if (ntfs)
        return QStringLiteral("Writing to NTFS drives needs the kernel's FUSE support: /dev/fuse is missing.");
    if (fuse)
        return QStringLiteral("Writing to NTFS drives needs ntfs-3g: it is not installed.");
    return QStringLiteral("Writing to NTFS drives needs ntfs-3g and the kernel's FUSE support.");
}

void USBGuideViewController::loadView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 36, 30, 24);
    layout->setSpacing(14);
    titleLabel = namedviews::makeLabel(this, "titleLabel");
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    // Adds the field to the layout as it creates it, so the order of the calls below is the order
    // on screen.
    auto line = [&](const char *name) {
        auto *field = new EnterCallBackTextField(this);
        field->setObjectName(QLatin1String(name));
        layout->addWidget(field);
        return field;
    };
    downloadLine1 = line("downloadLine1");
    downloadLine2 = line("downloadLine2");
    showNTFSFolder = line("showNTFSFolder");
    autoInstallNTFS3G = line("autoInstallNTFS3G");
    layout->addStretch(1);
}

void USBGuideViewController::viewWillAppear()
{
    // The code below goes through the pointers loadView fills, so the view must be loaded by the
    // time this call returns.
    ToolKitSuperViewController::viewWillAppear();
    setWindowWithoutTitle();
    titleLabel->setText(L(headline()));
    downloadLine1->setText(L(QStringLiteral("The ntfs-3g package")));
    downloadLine2->setText(L(QStringLiteral("The FUSE project")));
    showNTFSFolder->setText(L(QStringLiteral("Show where ntfs-3g is installed")));
    // A command to type exactly as it stands, so it does not pass through L as the other texts do.
    autoInstallNTFS3G->setText(QStringLiteral("sudo apt install ntfs-3g"));
    // The standard link blue in both appearances.
    for (EnterCallBackTextField *field :
         {downloadLine1.data(), downloadLine2.data(), autoInstallNTFS3G.data(), showNTFSFolder.data()}) {
        QPalette p = field->palette();
        p.setColor(QPalette::WindowText, QColor(0, 122, 255));
        field->setPalette(p);
    }
    downloadLine1->callBack = [this](const std::optional<QUrl> &url) { openWeb(url); };
    downloadLine2->callBack = [this](const std::optional<QUrl> &url) { openWeb(url); };
    autoInstallNTFS3G->callBack = [this](const std::optional<QUrl> &url) { autoInstallNTFS3G_(url); };
    showNTFSFolder->callBack = [this](const std::optional<QUrl> &url) { openNTFSFolder(url); };
    // Only the web lines get an address here; the handlers of the other two ignore their argument.
    downloadLine1->path = downloadAddress();
    downloadLine2->path = homeAddress();
}

void USBGuideViewController::setWindowWithoutTitle()
{
    // In a top-level window that is no QMainWindow the cast gives null and the title stays as it
    // is.
    if (QMainWindow *w = qobject_cast<QMainWindow *>(window()))
        w->setWindowTitle(QString());
}

void USBGuideViewController::openWeb(const std::optional<QUrl> &path)
{
    if (path)
        UIUtil::openLink(*path);
}

void USBGuideViewController::autoInstallNTFS3G_(const std::optional<QUrl> &) {}

void USBGuideViewController::openNTFSFolder(const std::optional<QUrl> &)
{
    // Shown only where ntfs-3g really is.
    const QString program = USBServices::ntfsProgram();
    // An empty path means there is no program to show, so the user gets the install command
    // instead of a file manager.
    if (program.isEmpty()) {
        UIUtil::dialogAlert(L(QStringLiteral("ntfs-3g is not installed")),
                            L(QStringLiteral("Install it with: sudo apt install ntfs-3g")));
        return;
    }
    UIUtil::showFile(program);
}
