/*
 * Packs files and folders into a RAR archive from a small window that asks for an optional
 * password. Paths become file URLs in g_handOver, which the content view copies as it is
 * constructed; Done or Return then turns them back into paths, picks an archive name and packs on
 * a background queue. The result returns to the main queue, which shows an alert and closes the
 * window. Under runOnItems, that close also ends the event loop.
 */
#include "ui/archive/CompressWindowContoller.h"

#include "core/DispatchQueue.h"
#include "core/FileURL.h"
#include "core/Service.h"
#include "engines/archive/ArchivePaths.h"
#include "engines/archive/DecompressionService.h"
#include "ui/archive/DecompressionViewController.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/SceneFactory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

namespace {
// The items a window is being made for; read once by the new content.
QList<QUrl> g_handOver;
} // namespace

void CompressWindowContoller::windowDidLoad()
{
    ToolWindow::windowDidLoad();
    if (QMainWindow *w = window())
        w->setWindowTitle(QStringLiteral("Compress Folder"));
}

CompressWindowContoller *CompressWindowContoller::open(const QString &path)
{
    return open(QStringList{path});
}

CompressWindowContoller *CompressWindowContoller::open(const QStringList &paths)
{
    // The list must be full before the scene is made, since the content's constructor copies it;
    // content built after the second clear would start with no items. Clearing on both sides keeps
    // one window's items out of the next.
    g_handOver.clear();
    for (const QString &path : paths)
        g_handOver.append(fileURLOf(path));
    auto *controller = qobject_cast<CompressWindowContoller *>(SceneFactory::instantiateWindowController(
        QStringLiteral("proToolKitModel"), QStringLiteral("CompressWindowContoller")));
    g_handOver.clear();
    if (controller)
        controller->showWindow();
    return controller;
}

int CompressWindowContoller::runOnItems(const QStringList &items)
{
    if (items.isEmpty()) {
        UIUtil::dialogAlert(SwitchLanguageService::getLocalString(QStringLiteral("Please add or choose file.")),
                            QString());
        return 1;
    }
    // createRAR closes the window when packing ends, and this setting turns that into the return
    // of exec() below.
    QApplication::setQuitOnLastWindowClosed(true);
    // Made absolute as text, so that a name that is not UTF-8 keeps its bytes.
    const QString here = Service::decodeFileName(QFile::encodeName(QDir::currentPath()));
    QStringList paths;
    for (const QString &item : items)
        paths.append(item.startsWith(QLatin1Char('/')) ? item : here + QLatin1Char('/') + item);
    CompressWindowContoller *controller = open(paths);
    if (!controller)
        return 1;
    const int status = QApplication::exec();
    delete controller;
    return status;
}

CompressSingleViewViewController::CompressSingleViewViewController(QWidget *parent)
    : RelayoutOnResize(parent), compressItems(g_handOver)
{
    // createRAR does nothing while compressFiles is unset, so a window made without items ignores
    // Done.
    if (!compressItems.isEmpty())
        compressFiles = compressItems.first();
    setObjectName(QStringLiteral("CompressSingleViewViewController"));
}

void CompressSingleViewViewController::buildViews()
{
    passcodeTitleField = namedviews::makeLabel(this, "passcodeTitleField");
    passwordTextField = namedviews::make<QLineEdit>(this, "passwordTextField");
    passwordTextField->setEchoMode(QLineEdit::Password);
    progressIndicator = namedviews::make<QProgressBar>(this, "progressIndicator");
    // An empty range makes Qt draw a busy bar, as the packing reports no progress here.
    progressIndicator->setRange(0, 0);
    progressIndicator->setTextVisible(false);
    progressIndicator->hide();
    doneBtn = new QPushButton(QStringLiteral("Done"), this);
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    connect(doneBtn, &QPushButton::clicked, this, [this] { doneAction(); });
    connect(passwordTextField, &QLineEdit::returnPressed, this, [this] { doneAction(); });
}

void CompressSingleViewViewController::layoutViews(int w, int)
{
    passcodeTitleField->setGeometry(28, 28, w - 56, 28);
    passwordTextField->setGeometry(28, 64, w - 56, 30);
    progressIndicator->setGeometry(28, 110, w - 160, 12);
    doneBtn->setGeometry(w - 116, 104, 88, 30);
}

void CompressSingleViewViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    passcodeTitleField->setText(QStringLiteral("Enter the passcode(can empty):"));
    UIUtil::setTextAttribute(passcodeTitleField, UIInfo::nsMyUI(QStringLiteral("decompression_view_title_font")),
                             Qt::AlignLeft);
}

// Splits at the last slash to give the item's path and the archive beside it: for
// /home/u/photo.jpg the archive is /home/u/photo.jpg.rar, so the suffix is added, not swapped.
// Trailing slashes go first, or the name after the last slash would be empty.
std::pair<QString, QString> CompressSingleViewViewController::pathsFor(const QString &itemPath)
{
    const QString p = ArchivePaths::withoutTrailingSlashes(itemPath);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash <= 0 ? QStringLiteral("/") : p.left(slash);
    const QString name = p.mid(slash + 1);
    const QString item = parent + QLatin1Char('/') + name;
    return {item, item + QStringLiteral(".rar")};
}

QString CompressSingleViewViewController::freeArchivePath(const QString &archive)
{
    return ArchivePaths::freeArchiveName(archive);
}

// The list must not be empty, as first() needs an element. A single item lends its own name; /a/x
// with /b/y gives /a/Archive.rar, in the folder of the first item.
QString CompressSingleViewViewController::archivePathForItems(const QStringList &items)
{
    if (items.size() == 1)
        return pathsFor(items.first()).second;
    const QString first = pathsFor(items.first()).first;
    return first.left(first.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("Archive.rar");
}

void CompressSingleViewViewController::doneAction()
{
    createRAR();
}

void CompressSingleViewViewController::createRAR()
{
    // The button and the Return key both lead here, so m_packing stops a second run while one is
    // under way.
    if (!compressFiles || m_packing)
        return;
    QStringList items;
    const QList<QUrl> urls = compressItems.isEmpty() ? QList<QUrl>{*compressFiles} : compressItems;
    for (const QUrl &url : urls)
        items.append(pathsFor(Service::localFilePath(url)).first);
    // Chosen at the press: the tool would add to whatever archive is there.
    const QString archive = freeArchivePath(archivePathForItems(items));
    const QString password = passwordTextField->text();
    m_packing = true;
    doneBtn->setEnabled(false);
    passwordTextField->setEnabled(false);
    progressIndicator->show();
    // The view may be destroyed while the worker packs. The packing still goes on, but its result
    // is dropped; the pointer is tested on the main queue, where widgets live.
    QPointer<CompressSingleViewViewController> self(this);
    DispatchQueue::global()->async([self, items, archive, password] {
        const auto [ok, output] = DecompressionService::createRAR(password, items, archive);
        DispatchQueue::main()->async([self, ok, output] {
            if (!self)
                return;
            self->m_packing = false;
            self->progressIndicator->hide();
            self->passwordTextField->clear();
            if (ok)
                UIUtil::dialogAlert(SwitchLanguageService::getLocalString(QStringLiteral("Compress Successfully")),
                                    QString());
            else
                UIUtil::dialogAlert(SwitchLanguageService::getLocalString(QStringLiteral("Compress Failed")),
                                    failureReason(output));
            // A view with no window around it is its own window(); it stays open, and the lines
            // below make its controls usable again.
            if (QWidget *w = self->window(); w && w != self)
                w->close();
            self->doneBtn->setEnabled(true);
            self->passwordTextField->setEnabled(true);
        });
    });
}
