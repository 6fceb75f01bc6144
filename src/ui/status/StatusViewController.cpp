/*
 * Lays out the popover's page and keeps its graphs current while it is shown. Appearing restyles
 * the page, redraws every graph and starts four timers; each tick comes back through startTimer,
 * whose tag picks the graph to redraw. Disappearing deletes the timers, so a hidden popover takes
 * no samples from them.
 */
#include "ui/status/StatusViewController.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/WindowController.h"
#include "ui/status/StatusDetailMemoryView.h"
#include "ui/status/StatusTimers.h"
#include "ui/status/UsageGraphView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

StatusViewController::StatusViewController(QWidget *parent) : ViewController(parent)
{
    setObjectName(QStringLiteral("StatusViewController"));
}

void StatusViewController::loadView()
{
    setFixedSize(440, 470);
    setAutoFillBackground(true);
    // applyTheme() below paints the page.
    rippleView = new StatusDetailMemoryView(this);
    rippleView->setGeometry(20, 16, 100, 100);
    memoryLable = namedviews::make<QLabel>(this, "memoryLable");
    memoryLable->setText(SwitchLanguageService::getLocalString(QStringLiteral("Battery")));
    memoryLable->setGeometry(140, 40, 300, 24);
    optimizeBtn = namedviews::make<QPushButton>(this, "optimizeBtn");
    optimizeBtn->setText(SwitchLanguageService::getLocalString(QStringLiteral("Open")) + QLatin1Char(' ')
                         + WindowController::productName());
    optimizeBtn->setGeometry(140, 70, 200, 30);
    connect(optimizeBtn, &QPushButton::clicked, this, [this] { showMainWindow(optimizeBtn); });
    // Must follow the making of optimizeBtn, which it styles without a null check.
    applyTheme();

    int y = 130;
    // The pairs carry the addresses of the members, so the loop fills the fields themselves. List
    // order is top to bottom: tops at 130, 212, 294 and 376, the last graph ending at 456 of the
    // page's 470.
    for (auto [field, kind] :
         {std::pair{&cpuView, UsageGraphView::Kind::CPU}, std::pair{&memoryView, UsageGraphView::Kind::Memory},
          std::pair{&dbView, UsageGraphView::Kind::Disk}, std::pair{&batteryView, UsageGraphView::Kind::Battery}}) {
        *field = new UsageGraphView(kind, this);
        (*field)->setGeometry(0, y, 440, 80);
        y += 82;
    }
}

QTimer *StatusViewController::makeTimer(QPointer<QTimer> &timer, int interval, const QString &tag)
{
    // The tag is captured by value because the lambda outlives this call. Restarting deletes the
    // timer held before, so appearing twice in a row does not double the ticks.
    return statustimers::restart(timer, this, tag + QStringLiteral("Timer"), interval,
                                 [this, tag] { startTimer(tag); });
}

void StatusViewController::applyTheme()
{
    setWindowColor(this, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    const MyUI look = UIInfo::nsMyUI(QStringLiteral("status_review_button_font"));
    UIUtil::setBtnAttribute(optimizeBtn, optimizeBtn->text(), look, true);
    // A radius of 15 is half the button's height of 30, which makes its ends full half circles;
    // change the two together.
    optimizeBtn->setStyleSheet(optimizeBtn->styleSheet() + QStringLiteral(" border-radius: 15px; padding: 0 14px;"));
    optimizeBtn->setCursor(Qt::PointingHandCursor);
}

void StatusViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    applyTheme();
    // The content stays made between openings: what it showed last time is
    // not what the machine says now.
    for (UsageGraphView *graph : {cpuView, memoryView, dbView, batteryView})
        if (graph)
            graph->redraw();
    // A timer first fires after a full interval, so without the redraws above old figures would
    // stand for up to five seconds.
    makeTimer(cpuTimer, 2000, QStringLiteral("cpu"));
    makeTimer(memoryTimer, 2000, QStringLiteral("memory"));
    makeTimer(dbTimer, 5000, QStringLiteral("disk"));
    makeTimer(batteryTimer, 5000, QStringLiteral("battery"));
}

void StatusViewController::viewDidDisappear()
{
    ViewController::viewDidDisappear();
    stopTimers();
}

void StatusViewController::stopTimers()
{
    statustimers::stop({&cpuTimer, &memoryTimer, &dbTimer, &batteryTimer});
}

void StatusViewController::startTimer(const QString &tag)
{
    // The tags are the strings viewDidAppear passes to makeTimer; the disk graph's is "disk"
    // although its field is dbView.
    if (tag == QLatin1String("cpu"))
        cpuView->redraw();
    else if (tag == QLatin1String("disk"))
        dbView->redraw();
    else if (tag == QLatin1String("battery"))
        batteryView->redraw();
    else if (tag == QLatin1String("memory"))
        memoryView->redraw();
}

void StatusViewController::showMainWindow(QObject *)
{
    RootMainWindowController::showEditionMainWindow();
    if (WindowController *main = RootMainWindowController::editionMainWindow()) {
        if (QWidget *window = main->window()) {
            window->raise();
            window->activateWindow();
        }
    }
    // A view without a parent is its own window(); the second test keeps it from hiding itself.
    if (QWidget *popover = window(); popover && popover != this)
        popover->hide();
}
