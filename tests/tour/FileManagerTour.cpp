/*
 * Registers three scenes under one storyboard name, each as a pair of callbacks: the first builds
 * a window controller, the second gets the scene as a plain QObject and brings it to the state to
 * be pictured. The second casts the object back to its controller type and leaves it as it is if
 * the cast fails. The shredder scenes load the window before they ask it for its screen, then
 * write sample files below the home folder that Paths gives. Their status texts and flags are set
 * on the screen by hand.
 */
#include "tour/FileManagerTour.h"

#include "core/Modules.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/filemanager/FileManagerShredViewController.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitScenes.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

#include <unistd.h>

namespace filemanagertour {

namespace {

// Points the window at the feature titled `title` in the third module. With fewer than three
// modules, or no such title, the window keeps what it had.
void showTool(QObject *scene, const QString &title)
{
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    const QList<ModuleInfoRef> modules = Modules::modelInfo();
    if (!window || modules.size() < 3)
        return;
    for (const FeatureInfo &f : modules[2]->featureInfo)
        if (f.title == title) {
            window->setFeatureInfo(f);
            window->setModelInfo(modules[2]);
        }
}

} // namespace

void registerFileManagerTourScenes()
{
    const QString storyboard = QStringLiteral("FileManagerScreens");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("FileManagerOverview"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { showTool(scene, QStringLiteral("FileManager")); });
    // The shredder with a folder chosen and a shred under way.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("ShredderShredding"),
        [] { return new FileManagerShredWindowController([] { return new FileManagerShredViewController; }); },
        [](QObject *scene) {
            auto *window = qobject_cast<FileManagerShredWindowController *>(scene);
            if (!window)
                return;
            window->loadWindowIfNeeded();
            auto *screen = qobject_cast<FileManagerShredViewController *>(window->contentViewController());
            if (!screen)
                return;
            const QString folder = Paths::current().home() + QStringLiteral("/Old tax papers");
            testsupport::writeFile(folder + QStringLiteral("/2019.pdf"), "sample");
            // The sample file is written first, so the folder exists when the screen takes it as
            // its one chosen URL.
            screen->processURL({QUrl::fromLocalFile(folder)});
            // Set before setView(), so that the refresh already finds a shred in progress; the
            // status text follows it, so that the refresh cannot replace it.
            screen->isShredding = true;
            screen->setView();
            screen->shredStatusTextField->show();
            screen->shredStatusTextField->setText(
                SwitchLanguageService::getLocalString(QStringLiteral("File shredding...")));
        });
    // A shred that left a file with another hard link: the status and the
    // per-file report the window shows, drawn as the kit draws an alert.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("ShredderIncomplete"),
        [] { return new FileManagerShredWindowController([] { return new FileManagerShredViewController; }); },
        [](QObject *scene) {
            auto *window = qobject_cast<FileManagerShredWindowController *>(scene);
            if (!window)
                return;
            window->loadWindowIfNeeded();
            auto *screen = qobject_cast<FileManagerShredViewController *>(window->contentViewController());
            if (!screen)
                return;
            const QString folder = Paths::current().home() + QStringLiteral("/Old letters");
            testsupport::writeFile(folder + QStringLiteral("/to the bank.txt"), "sample");
            testsupport::writeFile(folder + QStringLiteral("/shared.txt"), "sample");
            ::link(QFile::encodeName(folder + QStringLiteral("/shared.txt")).constData(),
                   QFile::encodeName(Paths::current().home() + QStringLiteral("/shared copy.txt")).constData());
            ShredPlan plan;
            // Built after both files and the link exist. The link's second name lies in the home,
            // outside `folder`, so "shared.txt" has two names and only one of them is under the
            // folder.
            plan.build(folder);
            ShredPlan::Outcome outcome;
            // No shred fills this outcome: the count is set by hand to the number of files in the
            // plan, and reportText() writes the report from the two together.
            outcome.shredded = int(plan.files().size());
            screen->setView();
            screen->shredStatusTextField->show();
            screen->shredStatusTextField->setText(
                SwitchLanguageService::getLocalString(QStringLiteral("Shred Incomplete")));
            UIUtil::Alert alert;
            alert.messageText = SwitchLanguageService::getLocalString(QStringLiteral("Shred Incomplete"));
            alert.informativeText = FileManagerShredViewController::reportText(plan, outcome);
            alert.buttons = {QStringLiteral("OK")};
            const auto box = UIUtil::makeMessageBox(alert);
            // Sized before grab(), so the picture has the alert's final size. The box is only
            // grabbed and not executed, so no modal loop holds up the scene.
            box->adjustSize();
            auto *shot = new QLabel(screen);
            shot->setPixmap(box->grab());
            shot->setGeometry(QRect(QPoint(20, 20), shot->pixmap().size()));
            // A child added to a parent that is already visible stays hidden until it is shown.
            shot->show();
        });
}

} // namespace filemanagertour
