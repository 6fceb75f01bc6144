/*
 * Fills the tool intro page for the file manager and leads to the inspection page or the shredder
 * window. The base class builds the widgets, loadView gives them this page's names, and setView
 * and setBtn supply the texts.
 */
#include "ui/filemanager/FileManagerOverViewViewController.h"

#include "ui/filemanager/FileManagerShredViewController.h"
#include "ui/shell/SceneFactory.h"

namespace {
QString L(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}
} // namespace

FileManagerOverViewViewController::FileManagerOverViewViewController(QWidget *parent)
    : ToolKitIntroViewController(parent)
{
    setObjectName(QStringLiteral("FileManagerOverViewViewController"));
}

void FileManagerOverViewViewController::loadView()
{
    ToolKitIntroViewController::loadView();
    // Second names for the base's widgets, not new ones. They can be taken only after the base
    // loadView has built them.
    dropImageView = imageView;
    viewFileBtn = mainBtn;
    viewFileBgView = mainBgView;
    shredBtn = secondBtn;
    shredBgView = secondBgView;
}

void FileManagerOverViewViewController::setView()
{
    fillFileToolIntro(QStringLiteral("File Manager"));
    setBtn();
}

void FileManagerOverViewViewController::setBtn()
{
    viewFileBGLayer = setMainButton(L(QStringLiteral("View Files")));
    shredBGLayer = setSecondButton(L(QStringLiteral("Crush File")));
}

void FileManagerOverViewViewController::watchAction()
{
    showScreen(statusEnum::watchFile, TabViewController::Transition::SlideLeft);
}

void FileManagerOverViewViewController::watchShredView()
{
    // An existing window is shown again; the factory is asked only while there is none. If it
    // returns null, nothing opens.
    WindowController *controller = FileManagerShredWindowController::windowController;
    if (!controller)
        controller = SceneFactory::instantiateWindowController(QStringLiteral("proToolKitModel"),
                                                               QStringLiteral("FileManagerShredWindowController"));
    if (controller)
        controller->showWindow();
}
