/*
 * Keeps the running edition's main window and makes its screens follow the appearance. On load the
 * controller takes the shared slot of its class and sets up its window; from then on
 * observeValue() turns an appearance change into a new colour model and a restyle of the top bar
 * and the visible page. The static functions look in the maker's slot first, then the partner's,
 * and showEditionMainWindow() makes the window from its scene when both are empty.
 */
#include "ui/shell/RootMainWindowController.h"

#include "core/AppModuleService.h"
#include "platform/Appearance.h"
#include "ui/kit/UIInfo.h"
#include "ui/shell/BottomTabViewController.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/MainMenu.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/TopMainViewController.h"

QPointer<WindowController> RootMainWindowController::s_shared;
QPointer<WindowController> KestroveRootMainWindowController::s_shared;

namespace {

// A null screen is accepted, so callers can pass on a child lookup unchecked. DarkBottomProtocol
// is a plain second base beside the QObject one, hence dynamic_cast.
void restyle(ViewController *screen)
{
    if (!screen)
        return;
    screen->viewWillAppear();
    if (auto *dark = dynamic_cast<DarkBottomProtocol *>(screen))
        dark->setDrakTopShadowView();
}

} // namespace

RootMainWindowController::RootMainWindowController(ContentMaker content, QObject *parent)
    : WindowController(QStringLiteral("RootMainWindowController"), std::move(content), QSize(980, 660), parent)
{}

void RootMainWindowController::resetForTesting()
{
    delete s_shared.data();
    s_shared = nullptr;
}

QString RootMainWindowController::appearanceNameOf(const WindowController *controller)
{
    if (!controller || !controller->window())
        return {};
    return Appearance::shared().effectiveAppearanceName(controller->window()->palette());
}

WindowController *RootMainWindowController::editionMainWindow()
{
    if (s_shared)
        return s_shared;
    return KestroveRootMainWindowController::rootMainWindowController();
}

void RootMainWindowController::showEditionMainWindow()
{
    if (WindowController *main = editionMainWindow()) {
        main->showWindow();
        return;
    }
    // The partner editions' storyboards are named by their "Company" value.
    const QString company = AppModuleService::companyName();
    // For a partner company "kestrove" this gives "kestroveMain", the name registerShellScenes()
    // uses; other companies get "Main".
    const QString storyboard =
        AppModuleService::isPartnerCompany(company) ? company + QStringLiteral("Main") : QStringLiteral("Main");
    // The factory loads the window before returning, which fills the slot, so the next call finds
    // this window instead of making another.
    if (WindowController *made =
            SceneFactory::instantiateWindowController(storyboard, QStringLiteral("RootMainWindowController")))
        made->showWindow();
}

QString RootMainWindowController::mainAppearanceName()
{
    return appearanceNameOf(editionMainWindow());
}

void RootMainWindowController::registerShared()
{
    s_shared = this;
}

void RootMainWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    if (window())
        window()->setWindowOpacity(kAlpha);
    // The call is virtual, so a partner window fills its own slot. It has to come before
    // observeValue() below: restyled pages ask mainAppearanceName(), which finds the window
    // through the slot.
    registerShared();
    if (window()) {
        connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, this,
                &RootMainWindowController::observeValue);
        window()->setWindowTitle(productName());
        window()->setMinimumSize(900, 560);
        MainMenu::adopt(window());
        // The desktop's colour scheme is answered without waiting: an answer
        // that came after the colours were first chosen, while nothing
        // listened, is taken now.
        if (UIInfo::colorModel() != UIInfo::modelForAppearance(appearanceNameOf(this)))
            observeValue();
    }
}

bool RootMainWindowController::takeColorModelFrom(const WindowController *controller)
{
    const QString name = appearanceNameOf(controller);
    if (name.isEmpty())
        return false;
    // A name that merely includes the dark one counts as dark; any other nonempty name gives
    // "Light".
    UIInfo::setColorModel(name.contains(QLatin1String("NSAppearanceNameDarkAqua")) ? QStringLiteral("Dark")
                                                                                   : QStringLiteral("Light"));
    return true;
}

void RootMainWindowController::observeValue()
{
    // The model goes first, because the screens restyled below choose their colours by it.
    if (!takeColorModelFrom(this))
        return;
    ViewController *root = contentViewController();
    if (!root)
        return;
    if (auto *top = qobject_cast<TopMainViewController *>(root->childViewController(0)))
        top->viewWillAppear();
    auto *tabs = qobject_cast<BottomTabViewController *>(root->childViewController(1));
    if (!tabs)
        return;
    // The selected tab's index doubles as a child index, so tabs and children must stay in the
    // same order.
    const int index = tabs->selectedTabViewItemIndex();
    ViewController *page = tabs->childViewController(index);
    // Tab 0, the status page, is a page itself. The tabs after it wrap two variants, regular as
    // child 0 and Pro as child 1, so the restyle has to reach one level deeper.
    if (index == 0) {
        restyle(page);
    } else if (page && AppModuleService::fileName().contains(QLatin1String("Pro"))) {
        restyle(page->childViewController(1));
    } else if (auto *variants = qobject_cast<TabViewController *>(page)) {
        // Editions without "Pro" restyle the layout their page shows.
        restyle(variants->childViewController(variants->selectedTabViewItemIndex()));
    }
}

void KestroveRootMainWindowController::resetForTesting()
{
    delete s_shared.data();
    s_shared = nullptr;
}

void KestroveRootMainWindowController::registerShared()
{
    s_shared = this;
}
