/*
 * Shows two cards, one for nearby networks and one for past connections, whose buttons open a
 * single list window in mode 0 or mode 1. buildViews creates the widgets, layoutViews places them
 * from the page's width, and setView fills in texts, fonts and colours when the page appears or
 * the language changes. Both clicks end in showListWindow, which reuses the window held in
 * WIFIInfoWindowController::windowController or has SceneFactory build one. The mode travels as
 * the list controller's kind, which has to be set before the window is shown.
 */
#include "ui/wifi/WIFINetworkSweepingViewController.h"

#include "core/OrderlyStop.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/Button.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/WindowController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/wifi/WIFIInfoViewController.h"
#include "ui/wifi/WifiScreens.h"
#include "ui/wifi/WifiSystemCheck.h"

#include <QLabel>
#include <QMainWindow>

using wifiscreens::L;

WIFINetworkSweepingViewController::WIFINetworkSweepingViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("WIFINetworkSweepingViewController"));
}

void WIFINetworkSweepingViewController::buildViews()
{
    // Each title and button is a child of its card, so layoutViews gives their positions in the
    // card's coordinates, not the page's.
    nearbyCustomView = cleanscreens::makePanel(this, "nearbyCustomView");
    historyCustomView = cleanscreens::makePanel(this, "historyCustomView");
    nearbyTextField = cleanscreens::makeLabel(nearbyCustomView, "nearbyTextField");
    historyTextField = cleanscreens::makeLabel(historyCustomView, "historyTextField");
    nearbyBtn = namedviews::make<Button>(nearbyCustomView, "nearbyBtn");
    historyBtn = namedviews::make<Button>(historyCustomView, "historyBtn");
    for (Button *b : {nearbyBtn.data(), historyBtn.data()})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(nearbyBtn, &QAbstractButton::clicked, this, [this] { nearByAction(); });
    connect(historyBtn, &QAbstractButton::clicked, this, [this] { historyAction(); });
}

void WIFINetworkSweepingViewController::layoutViews(int w, int)
{
    // With w = 440 a card is 392 wide. Its title spans 24 to 256 and its button 268 to 368, which
    // leaves a gap of 12 between them and 24 at the right edge. The cards start at y = 24 and y =
    // 116, and each button sits 19 below its card's top.
    const int cardWidth = w - 48;
    const int cardHeight = 72;
    const QList<QPair<View *, QPair<QLabel *, Button *>>> cards{{nearbyCustomView, {nearbyTextField, nearbyBtn}},
                                                                {historyCustomView, {historyTextField, historyBtn}}};
    for (int i = 0; i < cards.size(); ++i) {
        cards[i].first->setGeometry(24, 24 + i * (cardHeight + 20), cardWidth, cardHeight);
        cards[i].second.first->setGeometry(24, 0, cardWidth - 160, cardHeight);
        cards[i].second.second->setGeometry(cardWidth - 124, (cardHeight - 34) / 2, 100, 34);
    }
}

void WIFINetworkSweepingViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    setView();
}

void WIFINetworkSweepingViewController::SwitchLanguage()
{
    setView();
}

void WIFINetworkSweepingViewController::setView()
{
    // A language change can arrive before the page was ever shown, and the lines below use the
    // cards and labels without a null check.
    loadViewIfNeeded();
    for (View *card : {historyCustomView.data(), nearbyCustomView.data()}) {
        // Start and end point share the same y, so the colours run from left to right with the
        // middle one at the half. The layer takes the card's size as it is at this call.
        GradientLayer layer = UIUtil::getLayer(
            QRectF(card->rect()), UIInfo::nsGradualColor(QStringLiteral("detail_detail_unselect_row_gradual")),
            {0.0, 0.5, 1.0}, QPointF(0, 0), QPointF(1, 0));
        layer.masksToBounds = true;
        layer.cornerRadius = 4;
        card->setWantsLayer(true);
        card->setLayer(layer);
    }
    nearbyTextField->setText(L(QStringLiteral("Nearby WiFi")));
    historyTextField->setText(L(QStringLiteral("Historical Connection")));
    for (QLabel *title : {nearbyTextField.data(), historyTextField.data()})
        UIUtil::setTextAttribute(title, UIInfo::nsMyUI(QStringLiteral("wifi_sweepview_name_textfield_font")),
                                 Qt::AlignLeft | Qt::AlignVCenter);
    for (Button *b : {nearbyBtn.data(), historyBtn.data()})
        UIUtil::setBtnAttribute(b, L(QStringLiteral("Show")),
                                UIInfo::nsMyUI(QStringLiteral("wifi_sweepview_btn_font")));
    wifiscreens::setBackground(this, UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color")));
}

void WIFINetworkSweepingViewController::nearByAction()
{
    // Only the nearby list depends on this check. Returning here leaves an open list window and
    // its kind untouched, and historyAction works regardless.
    if (WifiSystemCheck::isRestricted()) {
        UIUtil::dialogAlert(L(QStringLiteral("Error")),
                            L(QStringLiteral("This feature cannot be used above macOS 10.14")));
        return;
    }
    showListWindow(0);
}

void WIFINetworkSweepingViewController::historyAction()
{
    showListWindow(1);
}

void WIFINetworkSweepingViewController::showListWindow(int kind)
{
    // A reference to the shared QPointer, which turns null when the window controller is
    // destroyed, so the next click takes the building branch again.
    QPointer<WindowController> &slot = WIFIInfoWindowController::windowController;
    if (!slot) {
        // The version selects the scene to load: "pro" gives "proToolKitModel". It stays "pro"
        // when the page is not under a toolkit tab controller or no module is set.
        QString version = QStringLiteral("pro");
        if (auto *tabs = qobject_cast<ToolKitBottomViewTabViewController *>(parentViewController());
            tabs && tabs->rootViewController && tabs->rootViewController->windowDelegate) {
            if (const ModuleInfoRef module = tabs->rootViewController->windowDelegate->modelInfo())
                version = module->version;
        }
        WindowController *window = SceneFactory::instantiateWindowController(
            version + QStringLiteral("ToolKitModel"), QStringLiteral("WIFIInfoWindowController"));
        if (!window)
            zentidy::orderlyStop(QStringLiteral("the toolkit has no known-network window"));
        // Set before showWindow, so the list is already in the requested mode when it first
        // appears.
        if (auto *list = qobject_cast<WIFIInfoViewController *>(window->contentViewController()))
            list->kind = kind;
        window->showWindow();
        return;
    }
    auto *list = qobject_cast<WIFIInfoViewController *>(slot->contentViewController());
    // Both flags must be read before kind is overwritten and the window shown, or the old state is
    // lost. Clicking history while the nearby list is visible gives shown and changed, so the list
    // is refreshed below; clicking the same button twice only calls showWindow.
    const bool shown = slot->window() && slot->window()->isVisible();
    const bool changed = list && list->kind != kind;
    if (list)
        list->kind = kind;
    slot->showWindow();
    // A window already on screen shows the other list at once.
    if (shown && changed) {
        list->viewWillAppear();
        list->viewDidAppear();
    }
}
