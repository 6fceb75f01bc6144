/*
 * Registers the "ArchiveScreens" scenes, most of them as a pair of functions: one makes the window
 * controller, the other casts the scene back to its type and fills it with sample data. A
 * preparing function that meets an unexpected type or a failed step returns early and leaves the
 * scene as it is. Sample files go below the current home folder or into a temporary one. Alerts
 * are rendered to pictures and placed on the screen as labels, so no dialog is opened.
 */
#include "tour/ArchiveTour.h"

#include "core/Modules.h"
#include "engines/archive/Rar5Format.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/archive/CompressWindowContoller.h"
#include "ui/archive/DecompressionViewController.h"
#include "ui/archive/DecompressionWindowController.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/ViewController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitScenes.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

namespace archivetour {

namespace {

// Gives the window the third module and its feature titled "Unarchiver". Returns null when the
// scene is no tool kit window or fewer than three modules exist; if no title matches, the window
// comes back without either being set.
ToolKitMainWindowController *unarchiverWindow(QObject *scene)
{
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    const QList<ModuleInfoRef> modules = Modules::modelInfo();
    if (!window || modules.size() < 3)
        return nullptr;
    for (const FeatureInfo &f : modules[2]->featureInfo)
        if (f.title == QLatin1String("Unarchiver")) {
            window->setFeatureInfo(f);
            window->setModelInfo(modules[2]);
        }
    return window;
}

} // namespace

void registerArchiveTourScenes()
{
    const QString storyboard = QStringLiteral("ArchiveScreens");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("UnarchiverOverview"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { unarchiverWindow(scene); });
    // A folder dropped: the page proposes the archive it will write.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("UnarchiverItem"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) {
            ToolKitMainWindowController *window = unarchiverWindow(scene);
            if (!window)
                return;
            window->showWindow();
            // Walks from the root to its child 1, the tabs, and on to their child 1, the
            // decompression page. Each cast yields null on a mismatch, so a changed order of
            // children ends in the early return below.
            auto *root = qobject_cast<ToolKitRootViewController *>(window->contentViewController());
            auto *tabs =
                root ? qobject_cast<ToolKitBottomViewTabViewController *>(root->childViewController(1)) : nullptr;
            auto *page = tabs ? qobject_cast<DecompressionViewController *>(tabs->childViewController(1)) : nullptr;
            if (!page)
                return;
            const QString folder = Paths::current().home() + QStringLiteral("/Holiday photos");
            // Writing one file also creates the folder, as its parent. The CompressFolder scene
            // hands over the same path but writes nothing there itself.
            testsupport::writeFile(folder + QStringLiteral("/beach.jpg"), "sample");
            page->processURL({QUrl::fromLocalFile(folder)});
        });
    // The extraction window asking for a password.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("DecompressionPassword"),
        [] { return new DecompressionWindowController([] { return new DecompressionContentViewController; }); },
        [](QObject *scene) {
            auto *window = qobject_cast<DecompressionWindowController *>(scene);
            if (!window)
                return;
            window->loadWindowIfNeeded();
            // A small protected archive of our own: the window asks for its password.
            const QString archive = Paths::current().home() + QStringLiteral("/Private letters.rar");
            QFile file(archive);
            if (!file.open(QIODevice::WriteOnly))
                return;
            Rar5::Writer writer(&file);
            writer.setPassword("tour", 4);
            QByteArray text("Dear diary");
            // QBuffer works on the byte array itself without a copy, so the text must live until
            // the writer has finished.
            QBuffer data(&text);
            data.open(QIODevice::ReadOnly);
            // The calls run strictly in this order and stop at the first failure, in which case
            // the screen never receives the archive's path.
            if (!writer.begin() || !writer.addFile("letter.txt", 1700000000, 0100644, &data, text.size())
                || !writer.finish())
                return;
            // Closing flushes what QFile still buffers, so the archive is complete on disk before
            // the screen learns its path.
            file.close();
            if (auto *screen = qobject_cast<DecompressionContentViewController *>(window->contentViewController()))
                screen->decompressionFiles = archive;
        });
    // An extraction that left out a link pointing outside, and one refused
    // as damaged: what the window tells, drawn as the kit draws its alerts.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("DecompressionLeftOut"),
        [] { return new DecompressionWindowController([] { return new DecompressionContentViewController; }); },
        [](QObject *scene) {
            auto *window = qobject_cast<DecompressionWindowController *>(scene);
            if (!window)
                return;
            window->loadWindowIfNeeded();
            auto *screen = qobject_cast<DecompressionContentViewController *>(window->contentViewController());
            if (!screen)
                return;
            screen->setView(false);
            // The result is filled in by hand; no extraction runs, and failureText() turns it into
            // the alert's words.
            ArchiveExtractor::Result damaged;
            damaged.damaged = true;
            damaged.damagedEntry = QStringLiteral("Photos/IMG_0042.jpg");
            damaged.badChecksum = true;
            const QList<std::pair<QString, QString>> alerts{
                {QStringLiteral("Decompressed, with items left out"),
                 DecompressionContentViewController::skippedText(
                     {QStringLiteral("Photos/latest: its link points outside the folder")})},
                {QStringLiteral("Decompress Failed"), DecompressionContentViewController::failureText(damaged, false)}};
            // Top edge of the next picture. Each one moves it on by its own height and a gap of 4:
            // after a picture 120 high, the second starts at 4 + 120 + 4 = 128.
            int top = 4;
            for (const auto &[title, text] : alerts) {
                UIUtil::Alert alert;
                alert.messageText = SwitchLanguageService::getLocalString(title);
                alert.informativeText = text;
                alert.buttons = {QStringLiteral("OK")};
                const auto box = UIUtil::makeMessageBox(alert);
                // A box that was never shown has no final size yet, so it is fitted to its content
                // before grab() renders it. The label keeps the pixmap and does not need the box
                // afterwards.
                box->adjustSize();
                auto *shot = new QLabel(screen);
                shot->setPixmap(box->grab());
                shot->setGeometry(QRect(QPoint(4, top), shot->pixmap().size()));
                // A child added to a parent that is already visible stays hidden until it is shown
                // explicitly.
                shot->show();
                top += shot->height() + 4;
            }
        });
    // A text file handed to the application: refused with one alert, before
    // any window opens.
    SceneFactory::registerScene(storyboard, QStringLiteral("NotAnArchiveRefused"), [] {
        // Static, because the file must outlast this function; the folder is made on the first
        // call and removed when the program ends. A later call rewrites the same file.
        static QTemporaryDir files;
        const QString notes = QDir(files.path()).filePath(QStringLiteral("shopping list.txt"));
        testsupport::writeFile(notes, "milk\nbread\n");
        // This scene has no preparing function, so the screen is returned complete, with its
        // object name set by hand.
        auto *screen = new ViewController;
        screen->setObjectName(QStringLiteral("NotAnArchiveRefused"));
        UIUtil::Alert alert;
        alert.style = UIUtil::Alert::Style::Informational;
        alert.messageText = SwitchLanguageService::getLocalString(QStringLiteral("Decompress Failed"));
        // The text comes from the application's own check of the file written above, so that file
        // has to exist first.
        alert.informativeText = DecompressionSignleViewController::refusal(notes);
        alert.buttons = {SwitchLanguageService::getLocalString(QStringLiteral("Confirmation"))};
        const auto box = UIUtil::makeMessageBox(alert);
        box->adjustSize();
        // Needs no show() of its own: a child added before its parent is shown appears together
        // with it.
        auto *shot = new QLabel(screen);
        shot->setPixmap(box->grab());
        shot->setGeometry(QRect(QPoint(24, 24), shot->pixmap().size()));
        return screen;
    });
    // The compression window with a folder handed over.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("CompressFolder"),
        [] { return new CompressWindowContoller([] { return new CompressSingleViewViewController; }); },
        [](QObject *scene) {
            auto *window = qobject_cast<CompressWindowContoller *>(scene);
            if (!window)
                return;
            window->loadWindowIfNeeded();
            if (auto *screen = qobject_cast<CompressSingleViewViewController *>(window->contentViewController()))
                screen->compressFiles =
                    QUrl::fromLocalFile(Paths::current().home() + QStringLiteral("/Holiday photos"));
        });
}

} // namespace archivetour
