/*
 * Shows the battery's charging state, a charge gauge and eight readings, or a message when there
 * is no battery. setView() probes for a battery, builds the content through updateViews() and
 * starts a five-second timer that rebuilds it. Each rebuild discards the old widgets, lays out the
 * new ones at once and only then places the gauge's fill, which needs the track's final position.
 * The timer exists only while a battery is being shown, so it also tells a resize whether there
 * are readings to rebuild.
 */
#include "ui/maintenance/panes/MaintenanceBatteryViewController.h"

#include "core/SwitchLanguageService.h"
#include "engines/metrics/BatteryFigures.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/maintenance/panes/GradientBar.h"
#include "ui/maintenance/panes/PaneSupport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QTimer>

#include <cmath>

using namespace PaneSupport;

namespace {

constexpr int kRowHeight = 42;

QString tr_(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

} // namespace

MaintenanceBatteryViewController::MaintenanceBatteryViewController(QWidget *parent) : MaintenancePane(parent)
{
    setObjectName(QStringLiteral("MaintenanceBatteryViewController"));
}

// A service of 0 means the reader was not opened, so there is nothing to close.
MaintenanceBatteryViewController::~MaintenanceBatteryViewController()
{
    if (m_battery.service != 0)
        m_battery.close();
}

// These strings are keys as well as labels: each one is translated for display and passed to
// BatteryFigures::valueText() to pick the reading. Their order decides the place in the grid, so a
// new entry moves the others.
const QStringList &MaintenanceBatteryViewController::batteryInfo()
{
    static const QStringList rows{QStringLiteral("Current Capacity"),   QStringLiteral("Current Max Capacity"),
                                  QStringLiteral("Design Capacity"),    QStringLiteral("Temperature"),
                                  QStringLiteral("Design Cycle Count"), QStringLiteral("Current Cycle Count"),
                                  QStringLiteral("TimeRemaining"),      QStringLiteral("Battery Status")};
    return rows;
}

// The heading and the panel must exist before layoutPane() sets their geometry.
void MaintenanceBatteryViewController::loadView()
{
    makeHeading();
    batteryInfoCustomView = namedviews::make<QWidget>(this, "batteryInfoCustomView");
    layoutPane();
}

// The track's width is computed from the panel's and the fill is placed by hand, so a new size
// needs a full rebuild. Without a timer there are no readings, and a message that is shown stays
// in place.
void MaintenanceBatteryViewController::refillAfterResize()
{
    if (m_timer)
        updateViews();
}

void MaintenanceBatteryViewController::layoutPane()
{
    const int w = layoutHeading();
    // The readings take what the pane has below the texts.
    batteryInfoCustomView->setGeometry(30, 110, w + 20, qMax(260, height() - 120));
}

// This reader stays open across appearances, until the pane is destroyed; setView() tries again if
// it could not be opened here.
void MaintenanceBatteryViewController::viewDidLoad()
{
    // A failure shows on each appearance, through the battery test.
    m_battery.open();
}

// Stops the readings while the pane is hidden. The reader stays open, and setView() makes a new
// timer.
void MaintenanceBatteryViewController::viewDidDisappear()
{
    ToolKitSuperViewController::viewDidDisappear();
    if (m_timer) {
        delete m_timer;
        m_timer = nullptr;
    }
}

void MaintenanceBatteryViewController::updateView()
{
    // The timer goes first because setView() returns early when no battery is found; a timer left
    // running would then build readings over the message.
    if (m_timer) {
        delete m_timer;
        m_timer = nullptr;
    }
    setView();
}

void MaintenanceBatteryViewController::setView()
{
    setBackground(this, QLatin1String(kPaneBackground));
    const int index = categoryIndex(this, 7);
    setText(descTextField, categoryDescription(this, index), QStringLiteral("clean_detail_feature_desc_font"));
    setText(titleTextField, categoryTitle(this, index), QStringLiteral("clean_detail_feature_name_font"));

    // The battery test: a reader of its own, closed straight after.
    Battery probe;
    // Presence is tested anew on each call, so a battery that has come or gone since the last one
    // is noticed.
    const bool present = probe.open() == Battery::kIOReturnSuccess;
    if (present)
        probe.close();
    if (!present) {
        // Readings from an earlier call may still be here, so both they and their layout are
        // cleared before the message is placed by hand.
        removeSubviews(batteryInfoCustomView);
        delete batteryInfoCustomView->layout();
        batteryInfoCustomView->setAutoFillBackground(false);
        // An empty pane would look broken: it says what is not there.
        QLabel *none = textField(batteryInfoCustomView,
                                 QStringLiteral("This computer has no battery, so there is nothing to read here."),
                                 QStringLiteral("maintanence_dns_desc_category_font1"));
        none->setObjectName(QStringLiteral("noBatteryLabel"));
        none->setWordWrap(true);
        none->setGeometry(10, 10, qMax(200, batteryInfoCustomView->width() - 20), 48);
        return;
    }
    if (m_battery.service == 0)
        m_battery.open();
    setBackground(batteryInfoCustomView, QStringLiteral("maintanence_battery_batteryInfoCustomView_color"));
    // Called directly first, so the readings appear at once and not after the first five seconds.
    updateViews();
    // setView() can run again without updateView(), and two timers would double the rebuilds.
    // Deleting null is harmless.
    delete m_timer;
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("batteryRefreshTimer"));
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &MaintenanceBatteryViewController::updateViews);
    m_timer->start();
}

void MaintenanceBatteryViewController::updateViews()
{
    removeSubviews(batteryInfoCustomView);
    // Qt does not give a widget a second layout while it has one, so the old one must go first.
    // Its nested rows go with it, the gauge's row included.
    delete batteryInfoCustomView->layout();
    // Status, gauge and the readings in rows and columns that take their
    // texts' widths, so no reading runs into another at any pane size.
    auto *column = new QVBoxLayout(batteryInfoCustomView);
    column->setContentsMargins(40, 12, 20, 12);
    column->setSpacing(6);
    // This order matters: setInfoView() creates the gauge row that drawBatteryProgressView() then
    // fills.
    setInfoView();
    drawBatteryProgressView();
    // Applies the layout now, so that placeFill() can read the track's real geometry.
    column->activate();
    // The rows' own layouts place their texts now, not at the next event.
    for (QWidget *cell : batteryInfoCustomView->findChildren<QWidget *>(QStringLiteral("batteryCell")))
        cell->layout()->setGeometry(cell->rect());
    placeFill();
}

void MaintenanceBatteryViewController::setInfoView()
{
    QWidget *container = batteryInfoCustomView;
    auto *column = qobject_cast<QVBoxLayout *>(container->layout());

    const QString statusFont = QStringLiteral("maintanence_battery_info_status_title_font");
    QLabel *label = textField(container, QString(), statusFont);
    setText(label, tr_(QStringLiteral("Battery Status")) + QStringLiteral(" : "), statusFont, false);
    label->setObjectName(QStringLiteral("statusLabel"));
    // An unknown charging state is shown as not charging.
    const bool charging = m_battery.isCharging().value_or(false);
    const QString valueFont = charging ? QStringLiteral("maintanence_battery_info_status_title_font2")
                                       : QStringLiteral("maintanence_battery_info_status_title_font1");
    QLabel *value =
        textField(container, charging ? QStringLiteral("Chargeing") : QStringLiteral("No Charge"), valueFont);
    value->setObjectName(QStringLiteral("statusValue"));
    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    status->addWidget(label);
    status->addWidget(value);
    status->addStretch(1);
    column->addLayout(status);
    // The gauge's row is filled in by drawBatteryProgressView().
    m_gaugeRow = new QHBoxLayout;
    m_gaugeRow->setSpacing(5);
    column->addLayout(m_gaugeRow);

    // Rows in pairs, the first pair lowest; even rows on the right.
    const QString titleFont = QStringLiteral("maintanence_battery_info_title_font");
    const QString descFont = QStringLiteral("maintanence_battery_info_desc_font");
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(0);
    // The added 1 rounds up, so an odd number of readings still gets a row for the last one: 8
    // readings give 4 rows, and 7 would too.
    const int pairs = int(batteryInfo().size() + 1) / 2;
    for (int i = 0; i < batteryInfo().size(); ++i) {
        auto *cell = namedviews::make<QWidget>(container, "batteryCell");
        cell->setMinimumHeight(kRowHeight);
        // The reading under its name: two columns of them fit the pane of
        // a 900-point window, where name and reading side by side do not.
        auto *row = new QVBoxLayout(cell);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(0);
        QLabel *nameField = textField(cell, QString(), titleFont);
        setText(nameField, tr_(batteryInfo().at(i)) + QStringLiteral(" :"), titleFont, false);
        QLabel *reading = textField(cell, QString(), descFont);
        setText(reading, BatteryFigures::valueText(batteryInfo().at(i), m_battery), descFont, false);
        reading->setObjectName(QStringLiteral("batteryValue"));
        row->addWidget(nameField);
        row->addWidget(reading);
        // With 4 rows, index 0 goes to row 3 on the right and index 1 to row 3 on the left;
        // indexes 6 and 7 end up in row 0, at the top.
        grid->addWidget(cell, pairs - 1 - i / 2, i % 2 == 1 ? 0 : 1);
        cell->show();
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    // Spare height collects below the grid, so the rows above stay together.
    column->addStretch(1);
}

void MaintenanceBatteryViewController::drawBatteryProgressView()
{
    QWidget *container = batteryInfoCustomView;
    // The track takes the row's width less the widest percentage ("100%").
    const QString percentFont = QStringLiteral("maintanence_battery_info_status_percent_font");
    // Sized for "100%" whatever the charge, so the track keeps its length as the number changes.
    // The text width is rounded up and 6 is added as slack.
    const int percentWidth = int(std::ceil(UIUtil::getTextWidth(percentFont, QStringLiteral("100%")))) + 6;
    const QMargins margins = container->layout()->contentsMargins();
    // For a panel 700 wide and a percentage 41 wide, this gives 700 - 40 - 20 - 5 - 41 = 594. A
    // very narrow panel gives 0 and not a negative width.
    const int trackWidth =
        qMax(0, container->width() - margins.left() - margins.right() - m_gaugeRow->spacing() - percentWidth);

    auto *track = namedviews::make<GradientBar>(container, "batteryTrack");
    track->setColors(UIInfo::nsGradualColor(QStringLiteral("maintanence_battery_batterybg_gradual")));
    track->setFixedSize(trackWidth, 9);
    track->show();

    const std::optional<double> ratio = BatteryFigures::chargeRatio(m_battery);
    // An unknown charge counts as 0 for the colours and the fill, which stays hidden. The
    // percentage text below gets the optional itself, so it can still tell unknown from empty.
    const double r = ratio.value_or(0.0);
    const int band = BatteryFigures::band(r);
    auto *fill = namedviews::make<GradientBar>(container, "batteryFill");
    fill->setColors(
        UIInfo::nsGradualColor(QStringLiteral("maintanence_battery_battery_percentView_gradual%1").arg(band)));
    fill->setShadowColor(
        UIInfo::nsColor(QStringLiteral("maintanence_battery_battery_percentView_shadow_color%1").arg(band)));
    // The full track's width, so the colours do not shrink together as the charge drops.
    fill->setGradientWidth(trackWidth);
    fill->setVisible(ratio.has_value() && r > 0.0);
    fill->setProperty("band", band);
    // Kept on the widget because placeFill() needs it later, once the track has its place.
    fill->setProperty("ratio", r);

    QLabel *percent = textField(container, QString(), percentFont);
    setText(percent, BatteryFigures::percentText(ratio), percentFont, false);
    percent->setObjectName(QStringLiteral("batteryPercent"));
    percent->setMinimumWidth(percentWidth);
    m_gaugeRow->addWidget(track, 0, Qt::AlignVCenter);
    m_gaugeRow->addWidget(percent, 1, Qt::AlignVCenter);
}

// Must run after the layout has been activated, since the fill copies the track's position and
// height. A track 594 wide at a ratio of 0.5 gives a fill 297 wide.
void MaintenanceBatteryViewController::placeFill()
{
    // The fill lies over the track, from its left end: not in a layout.
    auto *track = batteryInfoCustomView->findChild<GradientBar *>(QStringLiteral("batteryTrack"));
    auto *fill = batteryInfoCustomView->findChild<GradientBar *>(QStringLiteral("batteryFill"));
    if (!track || !fill)
        return;
    const QRect t = track->geometry();
    fill->setGeometry(t.x(), t.y(), int(std::lround(t.width() * fill->property("ratio").toDouble())), t.height());
    fill->raise();
}
