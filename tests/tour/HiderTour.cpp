/*
 * Registers the hider's scenes and builds real vault content for those that need it. A prepare
 * callback usually runs in a fixed order: hiderWindow() points the window at the Hide feature,
 * prepareVault() or protectSamples() fills the vault, and showList() opens the list page and waits
 * for its worker. The vault must be ready before showList(), because the page reads it while
 * opening. Vault folder, password and record list are reached through HideService's static calls
 * and so are shared between scenes, which is why scenes that depend on them start the vault anew.
 */
#include "tour/HiderTour.h"

#include "core/Modules.h"
#include "engines/crypto/PasswordContainer.h"
#include "engines/hider/HideInfo.h"
#include "engines/hider/HideModel.h"
#include "engines/hider/HideService.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/hider/HiddenHideViewController.h"
#include "ui/hider/HideSetPasscodeViewController.h"
#include "ui/hider/HiderShared.h"
#include "ui/kit/UIUtil.h"
#include "tour/TourAlert.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitScenes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>

namespace hidertour {

namespace {

// prepareVault() sets this passcode, so decryptPlist() and the list page can open what
// protectSamples() wrote.
const QString kPasscode = QStringLiteral("tour passcode");

// The tour's own vault, opened with its passcode; `fresh` starts it anew.
void prepareVault(bool fresh)
{
    // Set first, so that the password calls below run at the testing costs and not at the default
    // ones.
    PasswordContainer::setDefaultCostsForTesting(PasswordContainer::Costs{1, 8192, 1024});
    if (fresh) {
        // Files that an earlier scene left in the vault folder would otherwise carry over into
        // this one.
        QDir(HideService::vaultFolder()).removeRecursively();
        HideService::setHidePassword(QString());
    }
    // The passcode comes before the record list is created. The list is created only if there is
    // none, so a call with `fresh` false keeps an existing one.
    HideService::setHidePassword(kPasscode);
    if (!HideService::hadHidePlist())
        HideService::createHidePlist();
}

// Three protected files of each kind, one per type.
void protectSamples()
{
    prepareVault(true);
    const QString home = Paths::current().home();
    // With no readable record list the samples start from an empty map.
    QVariantMap dict = std::get<1>(HideService::decryptPlist()).value_or(QVariantMap());
    struct Sample {
        const char *name;
        HideService::HideType type;
        HideService::HideKind kind;
    };
    // Four samples are hidden (two files, one music, one video) and the last one is encrypted.
    const Sample samples[] = {
        {"Documents/Tax return 2025.pdf", HideService::HideType::file, HideService::HideKind::hide},
        {"Documents/Passport scan.png", HideService::HideType::file, HideService::HideKind::hide},
        {"Music/Voice memo.m4a", HideService::HideType::music, HideService::HideKind::hide},
        {"Videos/Birthday.mp4", HideService::HideType::video, HideService::HideKind::hide},
        {"Documents/Contract draft.odt", HideService::HideType::file, HideService::HideKind::encrypt},
    };
    for (const Sample &s : samples) {
        const QString path = home + QLatin1Char('/') + QLatin1String(s.name);
        // The file must exist at its path before protectFile() is asked to protect it.
        testsupport::writeFile(path, QByteArray("sample content of ") + s.name);
        const QUrl url = QUrl::fromLocalFile(path);
        // A hidden file gets a new place in the vault as its second URL, while an encrypted one
        // names its own path twice. completeBaseName() drops the last suffix only: "Tax return
        // 2025.pdf" is recorded as "Tax return 2025".
        HideInfo record(0, s.type, QFileInfo(path).completeBaseName(), url,
                        s.kind == HideService::HideKind::hide ? HideService::newVaultPlace(dict) : url, s.kind,
                        QString(), 0, true, -1);
        HideService::protectFile(dict, record);
    }
}

// Returns null if the scene is another kind of window or there are fewer than three modules. If no
// feature is titled "Hide", the window still comes back, with neither feature nor module set.
ToolKitMainWindowController *hiderWindow(QObject *scene)
{
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    const QList<ModuleInfoRef> modules = Modules::modelInfo();
    if (!window || modules.size() < 3)
        return nullptr;
    for (const FeatureInfo &f : modules[2]->featureInfo)
        if (f.title == QLatin1String("Hide")) {
            window->setFeatureInfo(f);
            window->setModelInfo(modules[2]);
        }
    return window;
}

// The Hide list page shown in `window`, once it has opened the vault on its
// worker and taken its lists.
HiddenHideViewController *showList(ToolKitMainWindowController *window)
{
    // The page controllers are looked up after the window is shown; a content tree of another
    // shape gives null, which callers must check before using the list.
    window->showWindow();
    auto *root = qobject_cast<ToolKitRootViewController *>(window->contentViewController());
    auto *tabs = root ? qobject_cast<ToolKitBottomViewTabViewController *>(root->childViewController(1)) : nullptr;
    if (!tabs)
        return nullptr;
    // Page 3 is the list, the same index as in the return below. With no transition effect, the
    // picture cannot catch the page halfway through a slide.
    tabs->HideTransition(tabs->selectedTabViewItemIndex(), 3, TabViewController::Transition::None,
                         HideService::HideKind::hide);
    // The loop keeps handling events, for up to 20 ms a round, because results the worker posts to
    // this thread arrive only that way; a blocking wait would hold them back. After 30 seconds it
    // gives up and returns the page as it stands.
    QDeadlineTimer deadline(30000);
    while (hider::vaultBusy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return qobject_cast<HiddenHideViewController *>(tabs->childViewController(3));
}

} // namespace

void registerHiderTourScenes()
{
    const QString storyboard = QStringLiteral("HiderScreens");
    // A hide cut short after its entry was recorded: the list shows the file
    // as not hidden and says so (the alert drawn as the kit draws it).
    SceneFactory::registerScene(
        storyboard, QStringLiteral("HideNotProtected"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) {
            ToolKitMainWindowController *window = hiderWindow(scene);
            if (!window)
                return;
            // Comes before the extra entry below: it starts the vault anew.
            protectSamples();
            const QString path = Paths::current().home() + QStringLiteral("/Documents/Bank letter.pdf");
            // This file stays where it is. Only its entry is recorded below, with a vault place
            // that nothing is moved to, which is the state a hide leaves when it stops after
            // recording.
            testsupport::writeFile(path, "still in its place");
            // Read again, since the map that protectSamples() worked on was local to it.
            QVariantMap dict = std::get<1>(HideService::decryptPlist()).value_or(QVariantMap());
            HideInfo record(0, HideService::HideType::file, QStringLiteral("Bank letter"), QUrl::fromLocalFile(path),
                            HideService::newVaultPlace(dict), HideService::HideKind::hide, QString(), 0, true, -1);
            HideService::addFileToPlist(dict, record, HideService::HideKind::hide);
            HiddenHideViewController *list = showList(window);
            if (!list || !list->hiddenService)
                return;
            // A second model reads the records itself, so the alert's text comes from what
            // reloadData() finds not protected and not from a fixed list of names.
            HideModel model(HideService::HideKind::hide);
            model.reloadData();
            UIUtil::Alert alert;
            alert.messageText = QStringLiteral("Some files are not protected");
            alert.informativeText = HiddenHideViewController::notProtectedText(model.foundNotProtected);
            alert.buttons = {QStringLiteral("OK")};
            touralert::drawOver(list, alert);
        });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("HideOverview"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { hiderWindow(scene); });
    // Uses the same window as "PasscodeEnter"; the two scenes differ only in how the vault is
    // prepared.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("PasscodeSet"),
        [] { return new HideSetPasscodeWindowController([] { return new HideSetPasscodeViewController; }); },
        [](QObject *) {
            prepareVault(true);
            // prepareVault() leaves a passcode and a record list behind. Both are taken away
            // again, so that the screen finds neither, as on first use.
            QFile::remove(HideService::hidePath());
            HideService::setHidePassword(QString());
        });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("PasscodeEnter"),
        [] { return new HideSetPasscodeWindowController([] { return new HideSetPasscodeViewController; }); },
        [](QObject *) { prepareVault(true); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("HideHideview"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) {
            ToolKitMainWindowController *window = hiderWindow(scene);
            if (!window)
                return;
            protectSamples();
            // One item checked, as after a click on its box.
            if (HiddenHideViewController *list = showList(window);
                list && list->hiddenService && !list->hiddenService->infos.isEmpty()) {
                // Writing the field does not go through the page's own click handling, so the
                // size, the data and the status are refreshed by hand afterwards.
                list->hiddenService->infos.first()->state = 1;
                list->checkSize();
                list->initData();
                list->updateStatus();
            }
        });
    // A file renamed away after it was chosen: the hide says why nothing
    // was hidden (the alert drawn as the kit draws it).
    SceneFactory::registerScene(
        storyboard, QStringLiteral("HideFileGone"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) {
            ToolKitMainWindowController *window = hiderWindow(scene);
            if (!window)
                return;
            // No hide is tried here: the list shows the ordinary samples, and the alert over it is
            // put together from goneText().
            protectSamples();
            HiddenHideViewController *list = showList(window);
            if (!list)
                return;
            UIUtil::Alert alert;
            alert.style = UIUtil::Alert::Style::Informational;
            alert.messageText = QStringLiteral("Fail");
            alert.informativeText = HideService::goneText();
            alert.buttons = {QStringLiteral("Confirmation")};
            touralert::drawOver(list, alert);
        });
    // The Hide list before anything is hidden.
    SceneFactory::registerScene(
        storyboard, QStringLiteral("HideEmptyList"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) {
            ToolKitMainWindowController *window = hiderWindow(scene);
            if (!window)
                return;
            // A fresh vault without protectSamples(): passcode and record list exist, but the list
            // has no entries.
            prepareVault(true);
            showList(window);
        });
}

} // namespace hidertour
