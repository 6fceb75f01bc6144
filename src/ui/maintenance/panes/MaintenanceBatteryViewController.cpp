#include "ui/maintenance/panes/MaintenanceBatteryViewController.h"

#include "core/SwitchLanguageService.h"
#include "engines/metrics/BatteryFigures.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/maintenance/panes/GradientBar.h"
#include "ui/maintenance/panes/PaneSupport.h"

#include <QLabel>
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

MaintenanceBatteryViewController::MaintenanceBatteryViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("MaintenanceBatteryViewController"));
}

MaintenanceBatteryViewController::~MaintenanceBatteryViewController()
{
    if (m_battery.service != 0)
        m_battery.close();
}

const QStringList &MaintenanceBatteryViewController::batteryInfo()
{
    static const QStringList rows{QStringLiteral("Current Capacity"),   QStringLiteral("Current Max Capacity"),
                                  QStringLiteral("Design Capacity"),    QStringLiteral("Temperature"),
                                  QStringLiteral("Design Cycle Count"), QStringLiteral("Current Cycle Count"),
                                  QStringLiteral("TimeRemaining"),      QStringLiteral("Battery Status")};
    return rows;
}

void MaintenanceBatteryViewController::loadView()
{
    titleTextField = new QLabel(this);
    titleTextField->setObjectName(QStringLiteral("titleTextField"));
    descTextField = new QLabel(this);
    descTextField->setObjectName(QStringLiteral("descTextField"));
    descTextField->setWordWrap(true);
    batteryInfoCustomView = new QWidget(this);
    batteryInfoCustomView->setObjectName(QStringLiteral("batteryInfoCustomView"));
    layoutPane();
}

void MaintenanceBatteryViewController::resizeEvent(QResizeEvent *event)
{
    ToolKitSuperViewController::resizeEvent(event);
    if (!isViewLoaded())
        return;
    layoutPane();
    if (m_timer)
        updateViews();
}

void MaintenanceBatteryViewController::layoutPane()
{
    const int w = qMax(width(), 420) - 60;
    titleTextField->setGeometry(40, 24, w - 20, 30);
    descTextField->setGeometry(40, 58, w - 20, 40);
    batteryInfoCustomView->setGeometry(30, 110, w, 300);
}

void MaintenanceBatteryViewController::viewDidLoad()
{
    // A failure shows on each appearance, through the battery test.
    m_battery.open();
}

void MaintenanceBatteryViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    showSteps();
}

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
    if (m_timer) {
        delete m_timer;
        m_timer = nullptr;
    }
    showSteps();
}

void MaintenanceBatteryViewController::showSteps()
{
    setBackground(this, QLatin1String(kPaneBackground));
    const int index = categoryIndex(this, 7);
    setText(descTextField, categoryDescription(this, index), QStringLiteral("clean_detail_feature_desc_font"));
    setText(titleTextField, categoryTitle(this, index), QStringLiteral("clean_detail_feature_name_font"));

    // The battery test: a reader of its own, closed straight after.
    Battery probe;
    const bool present = probe.open() == Battery::kIOReturnSuccess;
    if (present)
        probe.close();
    if (!present) {
        removeSubviews(batteryInfoCustomView);
        batteryInfoCustomView->setAutoFillBackground(false);
        return;
    }
    if (m_battery.service == 0)
        m_battery.open();
    setBackground(batteryInfoCustomView, QStringLiteral("maintanence_battery_batteryInfoCustomView_color"));
    updateViews();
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
    setInfoView();
    drawBatteryProgressView();
}

void MaintenanceBatteryViewController::setInfoView()
{
    QWidget *container = batteryInfoCustomView;
    const int W = container->width();
    const int H = container->height();
    const QString titleFont = QStringLiteral("maintanence_battery_info_title_font");
    for (int i = 0; i < batteryInfo().size(); ++i) {
        const QString name = tr_(batteryInfo().at(i));
        const int tw = int(std::ceil(UIUtil::getTextWidth(titleFont, name + QStringLiteral(" :"))));
        // Even rows in the right half, odd rows from x 41, pairs upwards from the bottom.
        const int nameWidth = tw + 16;
        const int valueWidth = qMax(tw, 150);
        const int x = i % 2 == 1 ? 41 : W / 2;
        const int rowOffset = kRowHeight * (i / 2) + 10;
        auto *cell = new QWidget(container);
        cell->setObjectName(QStringLiteral("batteryCell"));
        cell->setGeometry(x, H - rowOffset - kRowHeight, nameWidth + valueWidth, kRowHeight);
        QLabel *nameField = textField(cell, QString(), titleFont);
        setText(nameField, name + QStringLiteral(" :"), titleFont, false);
        nameField->setGeometry(0, 0, nameWidth, kRowHeight);
        QLabel *value = textField(cell, QString(), QStringLiteral("maintanence_battery_info_desc_font"));
        setText(value, BatteryFigures::valueText(batteryInfo().at(i), m_battery),
                QStringLiteral("maintanence_battery_info_desc_font"), false);
        value->setObjectName(QStringLiteral("batteryValue"));
        value->setGeometry(nameWidth, 1, valueWidth, kRowHeight);
        cell->show();
    }

    const QString statusFont = QStringLiteral("maintanence_battery_info_status_title_font");
    const QString status = tr_(QStringLiteral("Battery Status")) + QStringLiteral(" : ");
    const int sw = int(std::ceil(UIUtil::getTextWidth(statusFont, status)));
    QLabel *label = textField(container, QString(), statusFont);
    setText(label, status, statusFont, false);
    label->setObjectName(QStringLiteral("statusLabel"));
    label->setGeometry(40, 35, sw + 20, kRowHeight);

    const bool charging = m_battery.isCharging().value_or(false);
    const QString valueFont = charging ? QStringLiteral("maintanence_battery_info_status_title_font2")
                                       : QStringLiteral("maintanence_battery_info_status_title_font1");
    QLabel *value = textField(container, charging ? QStringLiteral("Chargeing") : QStringLiteral("No Charge"), valueFont);
    value->setObjectName(QStringLiteral("statusValue"));
    const int vw = 2 * int(std::ceil(UIUtil::getTextWidth(QStringLiteral("maintanence_battery_info_status_title_font1"),
                                                          QStringLiteral("No Charge"))));
    value->setGeometry(sw + 45, 35, qMax(vw, 160), kRowHeight);
}

void MaintenanceBatteryViewController::drawBatteryProgressView()
{
    QWidget *container = batteryInfoCustomView;
    const int trackWidth = qMax(0, container->width() - 120);
    const int top = 88; // the track's top edge, 97 points below the container's top less its height

    auto *track = new GradientBar(container);
    track->setObjectName(QStringLiteral("batteryTrack"));
    track->setColors(UIInfo::nsGradualColor(QStringLiteral("maintanence_battery_batterybg_gradual")));
    track->setGeometry(39, top, trackWidth, 9);
    track->show();

    const std::optional<double> ratio = BatteryFigures::chargeRatio(m_battery);
    const double r = ratio.value_or(0.0);
    const int band = BatteryFigures::band(r);
    auto *fill = new GradientBar(container);
    fill->setObjectName(QStringLiteral("batteryFill"));
    fill->setColors(UIInfo::nsGradualColor(QStringLiteral("maintanence_battery_battery_percentView_gradual%1").arg(band)));
    fill->setShadowColor(UIInfo::nsColor(QStringLiteral("maintanence_battery_battery_percentView_shadow_color%1").arg(band)));
    fill->setGradientWidth(trackWidth);
    fill->setGeometry(39, top, int(std::lround(trackWidth * r)), 9);
    fill->setVisible(ratio.has_value() && r > 0.0);
    fill->setProperty("band", band);

    QLabel *percent = textField(container, QString(), QStringLiteral("maintanence_battery_info_status_percent_font"));
    setText(percent, BatteryFigures::percentText(ratio), QStringLiteral("maintanence_battery_info_status_percent_font"), false);
    percent->setObjectName(QStringLiteral("batteryPercent"));
    // Centred on the track, 5 points past its right end.
    percent->setGeometry(trackWidth + 44, top + 4 - kRowHeight / 2, qMax(60, container->width() - trackWidth - 44), kRowHeight);
}
