/*
 * Draws a round gauge filled by two sine waves whose height follows the battery's charge. The
 * first show tries to open the battery, and a successful open is kept for the widget's life. Each
 * show then takes a reading and starts two timers, which a hide stops. One timer reads the level
 * and the other shifts the waves; both just change fields and ask for a repaint, and paintEvent()
 * does the drawing. Without a battery no timer starts and a text takes the gauge's place.
 */
#include "ui/status/StatusDetailMemoryView.h"

#include "core/SwitchLanguageService.h"
#include "engines/metrics/BatteryFigures.h"
#include "ui/status/StatusTimers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

struct BandColors {
    QColor main;
    QColor stops[3];
};

const BandColors &bandColors(int band)
{
    // Channels are given from 0 to 255, alpha from 0 to 1.
    const auto c = [](int r, int g, int b, double a = 1.0) {
        return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0), float(a));
    };
    static const BandColors bands[] = {
        {c(239, 130, 127), {c(215, 6, 1), c(215, 6, 1), c(215, 6, 1)}},
        {c(253, 225, 200, 0.8), {c(254, 188, 164), c(251, 195, 139), c(246, 209, 104)}},
        {c(200, 243, 198, 0.8), {c(116, 225, 163), c(64, 226, 140), c(0, 227, 174)}},
        {c(189, 149, 189, 0.8), {c(145, 76, 145), c(152, 128, 197), c(164, 182, 184)}},
    };
    return bands[qBound(0, band, 3)];
}

// `top` laid over the opaque `below`.
QColor over(const QColor &top, const QColor &below)
{
    // Each channel is a weighted mean: 200 at alpha 0.8 over 100 gives 200 * 0.8 + 100 * 0.2 =
    // 180. The result has full alpha.
    const float a = top.alphaF();
    const auto mix = [a](float t, float b) { return t * a + b * (1.0f - a); };
    return QColor::fromRgbF(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()),
                            mix(top.blueF(), below.blueF()));
}

} // namespace

StatusDetailMemoryView::StatusDetailMemoryView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rippleView"));
    setAttribute(Qt::WA_TranslucentBackground);
}

StatusDetailMemoryView::~StatusDetailMemoryView()
{
    // Closed here and not in hideEvent(), because the battery stays open from one show to the
    // next.
    if (m_battery.service != 0)
        m_battery.close();
}

double StatusDetailMemoryView::levelFor(std::optional<double> ratio)
{
    return qMin(100.0, ratio.value_or(0.0) * 100.0 + 4.0);
}

// The level includes the 4 points added by levelFor(), so band 0 ends at a charge of 16 percent
// and band 3 begins at 76.
int StatusDetailMemoryView::bandFor(double level)
{
    if (level < 20)
        return 0;
    if (level < 40)
        return 1;
    if (level < 80)
        return 2;
    return 3;
}

void StatusDetailMemoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The open is tried once per widget; a failure is remembered and not tried again at the next
    // show.
    if (!m_batteryTried) {
        m_batteryTried = true;
        m_batteryOpen = m_battery.open() == Battery::kIOReturnSuccess;
    }
    if (!m_batteryOpen)
        return;
    stopTimers();
    // Read at once, so that the first picture does not show the starting level until the timer's
    // first tick.
    updateHeight();
    statustimers::restart(m_waveTime, this, QStringLiteral("waveTime"), 50, &StatusDetailMemoryView::getCurrentWave);
    statustimers::restart(m_batteryTimer, this, QStringLiteral("batteryTimer"), 1000,
                          &StatusDetailMemoryView::updateHeight);
}

void StatusDetailMemoryView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing animates behind a closed popover.
    stopTimers();
}

void StatusDetailMemoryView::stopTimers()
{
    statustimers::stop({&m_waveTime, &m_batteryTimer});
}

void StatusDetailMemoryView::updateHeight()
{
    m_level = levelFor(BatteryFigures::chargeRatio(m_battery));
    update();
}

void StatusDetailMemoryView::getCurrentWave()
{
    // The offsets grow at different rates, so the waves drift against each other. One unit is 2/3
    // of a degree in paintEvent(): at 20 ticks a second the back wave turns about 67 degrees and
    // the front one 40.
    m_offset += 5.0;
    m_offsetT += 3.0;
    update();
}

void StatusDetailMemoryView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height());
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    if (!m_batteryOpen) {
        // An empty gauge would read as a flat battery: it says there is none,
        // as the Maintenance pane does.
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(qMax(10, int(side / 7)));
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(square, Qt::AlignCenter | Qt::TextWordWrap, shownText());
        return;
    }
    QPainterPath circle;
    // The half-pixel inset keeps the 1-pixel outline inside the square.
    circle.addEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
    const BandColors &colors = bandColors(band());
    painter.setClipPath(circle);
    const double waveWidth = 2.0 * side;
    // With a side of 200, level 54 puts the line at 58 and the waves swing up to 40 around it. At
    // level 4 the line is at -42, so even a crest stays below the bottom.
    const double waterLine = (m_level - 25.0) * side / 100.0;
    const auto wave = [&](double offset) {
        QPainterPath path;
        path.moveTo(square.left(), square.bottom());
        // Since waveWidth is twice the side, the sine covers 150 degrees across the gauge at any
        // size.
        for (double x = 0; x <= side; x += 1.0) {
            const double y =
                20.0 * side / 100.0 * std::sin((300.0 / waveWidth) * (x * M_PI / 180.0) - offset * M_PI / 270.0)
                + waterLine;
            // y is a height above the bottom, while Qt's y axis points down.
            path.lineTo(square.left() + x, square.bottom() - y);
        }
        path.lineTo(square.right(), square.bottom());
        path.closeSubpath();
        return path;
    };
    // The back wave lies on the popover's plain background only: laid on
    // that colour beforehand it is opaque, and an opaque fill is one Qt
    // paints itself instead of handing it to its thread pool twenty
    // times a second.
    painter.fillPath(wave(m_offset), over(colors.main, palette().color(QPalette::Window)));
    QLinearGradient gradient(square.bottomLeft(), square.topLeft());
    gradient.setColorAt(0.3, colors.stops[0]);
    gradient.setColorAt(0.5, colors.stops[1]);
    gradient.setColorAt(1.0, colors.stops[2]);
    painter.fillPath(wave(m_offsetT), gradient);
    // The clip has to go first, or it would cut off the outer half of the outline.
    painter.setClipping(false);
    painter.setPen(QPen(colors.main, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(circle);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(qMax(10, int(side / 6)));
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(square, Qt::AlignCenter, shownText());
}

QString StatusDetailMemoryView::shownText() const
{
    if (!m_batteryOpen)
        return SwitchLanguageService::getLocalString(QStringLiteral("No battery"));
    // The plain charge, without the 4 points that the water level adds.
    return BatteryFigures::percentText(BatteryFigures::chargeRatio(m_battery));
}
