/*
 * Registers scenes of the View Files page: empty, with a folder and a picture, and with a file
 * whose path is very long. Each scene clears the shared history, opens the tool window, moves it
 * to the page and hands over the items one after the other. The items are real files, written
 * under the current home just before they are used. The paths therefore have to point at a
 * temporary home before a scene runs.
 */
#include "tour/ViewFilesTour.h"

#include "core/Modules.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitScenes.h"
#include "ui/viewfiles/FileManagerViewFileViewController.h"

#include <QImage>
#include <QPainter>

#include <functional>

namespace viewfilestour {

namespace {

// Brings the window to the View Files page and returns its tabs, or null when the scene is of
// another type, the module list is too short or the tabs are not found. Callers have to check the
// result.
ToolKitBottomViewTabViewController *showViewFiles(QObject *scene)
{
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    const QList<ModuleInfoRef> modules = Modules::modelInfo();
    if (!window || modules.size() < 3)
        return nullptr;
    // The feature is found by its title in the third module. Without a match the window is still
    // shown, but with no feature set.
    for (const FeatureInfo &f : modules[2]->featureInfo)
        if (f.title == QLatin1String("FileManager")) {
            window->setFeatureInfo(f);
            window->setModelInfo(modules[2]);
        }
    // Shown here and not left to the tour, because the next lines need the window's content at
    // once. The tour's own call to show it comes later.
    window->showWindow();
    auto *root = qobject_cast<ToolKitRootViewController *>(window->contentViewController());
    auto *tabs = root ? qobject_cast<ToolKitBottomViewTabViewController *>(root->childViewController(1)) : nullptr;
    // Uses no transition, so the page is in place when the caller asks for it right afterwards.
    if (tabs)
        tabs->FileManagerTransition(tabs->selectedTabViewItemIndex(), 11, TabViewController::Transition::None);
    return tabs;
}

// A generated picture and a folder of notes in the tour's home.
QStringList samples()
{
    const QString home = Paths::current().home();
    QImage picture(640, 420, QImage::Format_RGB32);
    QPainter painter(&picture);
    // The gradient runs straight down over the full height of 420, from blue at the top to a warm
    // tone at the bottom.
    QLinearGradient sky(0, 0, 0, 420);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(240, 200, 150));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(60, 110, 60));
    // The centre lies 100 below the lower edge, so only the top of the ellipse shows: a hill that
    // begins at y = 520 - 220 = 300 and is wider than the picture where it meets the edge.
    painter.drawEllipse(QPoint(320, 520), 420, 220);
    // Ends the painting before the image is saved, so that the file holds the finished drawing.
    painter.end();
    const QString photo = home + QStringLiteral("/Pictures/Harbour at dusk.png");
    // The folder has to exist first, because saving an image does not create missing folders.
    testsupport::makeDir(home + QStringLiteral("/Pictures"));
    picture.save(photo);
    const QString notes = home + QStringLiteral("/Documents/Meeting notes");
    testsupport::writeFile(notes + QStringLiteral("/monday.txt"), "Agenda: the new release.\n");
    testsupport::writeFile(notes + QStringLiteral("/tuesday.txt"), "Follow-ups from Monday.\n");
    // The order is part of the contract: the picture scene picks the two by index.
    return {photo, notes};
}

// A report kept deep in folders with long names.
QString deepReport()
{
    // The nested long names make a path too wide for an ordinary row, which shows how the page
    // copes with it.
    const QString deep = Paths::current().home()
        + QStringLiteral("/Documents/Projects of the year/Quarterly reports and their drafts/Final versions kept for "
                         "the record/Board meeting minutes of the fourth quarter.txt");
    testsupport::writeFile(deep, "Minutes of the board meeting.\n");
    return deep;
}

} // namespace

void registerViewFilesTourScenes()
{
    const QString storyboard = QStringLiteral("ViewFilesScreens");
    // A View Files page with an empty history, shown with `items` dropped on it in turn.
    const auto scene = [&storyboard](const char *name, std::function<QStringList()> items) {
        // The hook runs long after this function has returned, so it holds its own copy of
        // `items`. The reference to `storyboard` is used only while registering.
        SceneFactory::registerScene(
            storyboard, QLatin1String(name), [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
            [items](QObject *made) {
                // The history is shared by all View Files pages in the process. Without clearing
                // it, items from an earlier scene or from the light pass would turn up in this
                // one.
                FileManagerViewFileViewController::historyURL().clear();
                ToolKitBottomViewTabViewController *tabs = showViewFiles(made);
                auto *page =
                    tabs ? qobject_cast<FileManagerViewFileViewController *>(tabs->childViewController(11)) : nullptr;
                // An empty function tests as false, so "ViewFilesEmpty" stops here, with the page
                // open and the history cleared.
                if (!page || !items)
                    return;
                // One call per item, not one call with the whole list, so that each counts as a
                // drop of its own and the last is the most recent.
                for (const QString &item : items())
                    page->processURL({QUrl::fromLocalFile(item)});
            });
    };
    scene("ViewFilesEmpty", {});
    scene("ViewFilesPicture", [] {
        // The samples come as picture, then folder. Turning them round drops the folder first and
        // leaves the picture as the latest item.
        const QStringList items = samples();
        return QStringList{items.at(1), items.at(0)};
    });
    scene("ViewFilesLongPath", [] { return QStringList{deepReport()}; });
}

} // namespace viewfilestour
