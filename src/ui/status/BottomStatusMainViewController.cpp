/*
 * Shows the machine's names, three metric cards and the battery line, and keeps the figures
 * current with four repeating timers. viewWillAppear makes sure the widgets exist, applies the
 * look and starts the timers; viewDidAppear then fills in the figures at once instead of waiting
 * for the first tick. The section setters fetch rows from the service and pass them through
 * refresh(), which feeds ring and table alike. The timers stop when the page disappears or its
 * window is minimized.
 */
#include "ui/status/BottomStatusMainViewController.h"

#include "engines/metrics/Battery.h"
#include "engines/metrics/BatteryFigures.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/status/StatusRingView.h"
#include "ui/status/StatusTimers.h"

#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QLinearGradient>
#include <QPainter>

BottomStatusMainViewController::BottomStatusMainViewController(QWidget *parent) : SuperViewController(parent)
{
    setObjectName(QStringLiteral("BottomStatusMainViewController"));
}

BottomStatusMainViewController::Section BottomStatusMainViewController::makeSection(const QString &name)
{
    Section section;
    section.card = new StatusCardView(this);
    section.card->setObjectName(name + QStringLiteral("BackgroundCustomView"));
    // Ring and table are children of the card: their geometry is in the card's coordinates, and
    // their constructors look at the parent's type to choose how they paint.
    section.ring = new StatusRingView(section.card);
    section.ring->setObjectName(name + QStringLiteral("CustomView"));
    section.table = new StatusTableView(section.card);
    section.table->setObjectName(name + QStringLiteral("TableView"));
    return section;
}

void BottomStatusMainViewController::loadView()
{
    setAutoFillBackground(true);
    computerImageView = namedviews::make<QLabel>(this, "computerImageView");
    computerName = namedviews::make<QLabel>(this, "computerName");
    computerDesc = namedviews::make<QLabel>(this, "computerDesc");
    batteryImageView = namedviews::make<QLabel>(this, "batteryImageView");
    batteryTextField = namedviews::make<QLabel>(this, "batteryTextField");
    cpu = makeSection(QStringLiteral("cpu"));
    memory = makeSection(QStringLiteral("memory"));
    disk = makeSection(QStringLiteral("disk"));
    // Created after the cards, so it is stacked above them; it stays hidden until
    // setDrakTopShadowView() has looked at the appearance.
    m_darkTopShadowView = namedviews::make<QWidget>(this, "darkTopShadowView");
    m_darkTopShadowView->setAutoFillBackground(true);
    m_darkTopShadowView->hide();
    relayoutOnResize(this, [this] { layoutSections(); });
}

void BottomStatusMainViewController::layoutSections()
{
    // Below 600 x 400 the page is laid out as if it had that size, and what does not fit is
    // clipped.
    const int w = qMax(width(), 600);
    const int h = qMax(height(), 400);
    // The machine on the left, the three sections side by side on the right.
    const int left = 40;
    computerImageView->setGeometry(left, h / 2 - 110, 160, 140);
    computerName->setGeometry(left - 20, h / 2 + 36, 200, 26);
    computerDesc->setGeometry(left - 20, h / 2 + 62, 200, 40);
    computerName->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    computerDesc->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    computerDesc->setWordWrap(true);
    batteryImageView->setGeometry(w - 130, 14, 36, 18);
    batteryTextField->setGeometry(w - 90, 12, 80, 22);

    const int area = left + 210;
    const int gap = 14;
    // At 900 x 600 this is (900 - 250 - 20 - 28) / 3 = 200; the height becomes min(520, 350) = 350
    // and the top (600 - 350) / 2 = 125.
    const int cardWidth = qMax(160, (w - area - 20 - 2 * gap) / 3);
    const int cardHeight = qMin(h - 80, cardWidth + 150);
    const int top = qMax(44, (h - cardHeight) / 2);
    int x = area;
    for (Section *section : {&cpu, &memory, &disk}) {
        section->card->setGeometry(x, top, cardWidth, cardHeight);
        // The 150 kept back leaves height for the table. A card of 200 x 350 gets a ring of 180,
        // and a table starting at 14 + 180 + 6 = 200 with a height of 350 - 180 - 34 = 136, which
        // ends 14 above the card's bottom.
        const int ring = qMin(cardWidth - 20, cardHeight - 150);
        section->ring->setGeometry((cardWidth - ring) / 2, 14, ring, ring);
        section->table->setGeometry(22, 14 + ring + 6, cardWidth - 44, cardHeight - ring - 34);
        x += cardWidth + gap;
    }
    m_darkTopShadowView->setGeometry(0, 0, width(), 8);
}

void BottomStatusMainViewController::viewWillAppear()
{
    SuperViewController::viewWillAppear();
    // Must come before setView(), which uses the labels that loadView() creates.
    loadViewIfNeeded();
    setView();
    startTimers();
}

void BottomStatusMainViewController::startTimers()
{
    using Page = BottomStatusMainViewController;
    statustimers::restart(cpuTimer, this, QStringLiteral("cpuTimer"), 3000, &Page::setCPU);
    statustimers::restart(memoryTimer, this, QStringLiteral("memoryTimer"), 3000, &Page::setMemory);
    statustimers::restart(diskTimer, this, QStringLiteral("diskTimer"), 3000, &Page::setDisk);
    statustimers::restart(batteryTimer, this, QStringLiteral("batteryTimer"), 5000, &Page::setBattery);
}

// Spontaneous events come from the window system. A hide made by the program itself is left to
// viewDidDisappear().
void BottomStatusMainViewController::hideEvent(QHideEvent *event)
{
    SuperViewController::hideEvent(event);
    // Minimized: nothing of the page is seen, so nothing refreshes.
    if (event->spontaneous())
        stopTimers();
}

// A null cpuTimer stands for all four timers, since they are started and stopped together. The
// first show is made by the program, so it is not spontaneous and is left to viewWillAppear() and
// viewDidAppear().
void BottomStatusMainViewController::showEvent(QShowEvent *event)
{
    SuperViewController::showEvent(event);
    // Restored: the figures are brought up to date at once, then kept so.
    if (event->spontaneous() && isVisible() && !cpuTimer) {
        startTimers();
        setCPU();
        setMemory();
        setDisk();
        setBattery();
    }
}

void BottomStatusMainViewController::viewDidAppear()
{
    SuperViewController::viewDidAppear();
    setCPU();
    setMemory();
    setDisk();
    setBattery();
    setDrakTopShadowView();
}

void BottomStatusMainViewController::viewDidDisappear()
{
    SuperViewController::viewDidDisappear();
    stopTimers();
}

void BottomStatusMainViewController::stopTimers()
{
    statustimers::stop({&memoryTimer, &cpuTimer, &diskTimer, &batteryTimer});
}

void BottomStatusMainViewController::setView()
{
    const SystemStatusService::ModelData names = SystemStatusService::getModelData();
    computerImageView->setPixmap(Images::named(QStringLiteral("Mac")).pixmap(QSize(140, 140)));
    computerImageView->setAlignment(Qt::AlignCenter);
    computerName->setText(names.model);
    computerDesc->setText(names.marketingModel);
    const MyUI font = UIInfo::nsMyUI(QStringLiteral("status_computer_title_font"));
    UIUtil::setTextAttribute(computerName, font, Qt::AlignHCenter | Qt::AlignVCenter);
    UIUtil::setTextAttribute(computerDesc, font, Qt::AlignHCenter | Qt::AlignTop);
    setWindowColor(this, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    // The cards compare their cached picture with the current colours when they paint, so a
    // repaint is enough to bring in a new theme.
    for (Section *section : {&cpu, &memory, &disk})
        section->card->update();
}

void BottomStatusMainViewController::refresh(Section &section, const QList<StatusRow> &rows, const QString &titleKey)
{
    // Prepared once, so that the ring and the table work from the same rows.
    const QList<StatusRow> shown = StatusRows::prepare(rows);
    // The title is translated at each refresh; after a language change the ring sees a different
    // title and repaints.
    section.ring->setRows(shown, SwitchLanguageService::getLocalString(titleKey));
    section.table->reload(shown);
}

void BottomStatusMainViewController::setCPU()
{
    refresh(cpu, SystemStatusService::getCPUInfo(), QStringLiteral("CPU"));
}

void BottomStatusMainViewController::setMemory()
{
    refresh(memory, SystemStatusService::getMemoryInfo(), QStringLiteral("Memory"));
}

void BottomStatusMainViewController::setDisk()
{
    refresh(disk, SystemStatusService::getDiskInfo(), QStringLiteral("Disk"));
}

void BottomStatusMainViewController::setBattery()
{
    // Cleared after the first failed open. From then on the timer's ticks return here without
    // probing for a battery again, as nothing in this class sets it back.
    if (!showBattery)
        return;
    // Opened and closed within one call, so no battery handle is held between ticks.
    Battery battery;
    if (battery.open() != Battery::kIOReturnSuccess) {
        batteryImageView->hide();
        batteryTextField->hide();
        showBattery = false;
        return;
    }
    batteryTextField->setText(battery.timeRemainingFormatted().value_or(BatteryFigures::kUnavailable));
    const QString fontKey = QStringLiteral("status_battery_title_font");
    // A theme may lack this entry; the text then takes a default MyUI.
    UIUtil::setTextAttribute(batteryTextField, UIInfo::AllUIs().contains(fontKey) ? UIInfo::nsMyUI(fontKey) : MyUI(),
                             Qt::AlignLeft | Qt::AlignVCenter);
    const int index = BatteryFigures::iconIndex(battery.charge());
    batteryImageView->setPixmap(Images::named(QStringLiteral("Battery-%1").arg(index)).pixmap(QSize(36, 18)));
    // A pixmap does not carry the name it was loaded by, so the property keeps it readable.
    batteryImageView->setProperty("imageName", QStringLiteral("Battery-%1").arg(index));
    batteryImageView->show();
    batteryTextField->show();
    battery.close();
}

void BottomStatusMainViewController::setDrakTopShadowView()
{
    const QString name = RootMainWindowController::mainAppearanceName();
    showTopShadow(m_darkTopShadowView, name == QLatin1String("NSAppearanceNameDarkAqua"));
}

void BottomStatusMainViewController::SwitchLanguage()
{
    setCPU();
    setMemory();
    setDisk();
    setBattery();
}
