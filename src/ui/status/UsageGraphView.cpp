/*
 * Samples the machine's figures for one bar graph and paints them. The constructor and redraw both
 * go through sample, which picks the figures function for the graph's kind and stores the result
 * in m_figures; paintEvent draws from that alone and never measures. redraw compares the new
 * figures with the old and asks for a repaint only when something visible moved. Battery graphs
 * also share one process-wide flag, cleared when a sample finds no battery, after which they stop
 * sampling.
 */
#include "ui/status/UsageGraphView.h"

#include "core/ByteCount.h"
#include "core/DebugLog.h"
#include "core/SwitchLanguageService.h"
#include "engines/metrics/Battery.h"
#include "engines/metrics/BatteryFigures.h"
#include "engines/metrics/VolumeInfo.h"
#include "ui/kit/UIInfo.h"
#include "ui/status/StatusFonts.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kInitX = 52;
// The full track in pixels. drawnAlike also uses it to turn a share into a drawn length, so both
// follow a change here.
constexpr double kBarWidth = 346;

// Returned by reference so that callers can write it: sample clears it, resetBatteryForTesting
// sets it again.
bool &batteryOpen()
{
    static bool open = true;
    return open;
}

// NaN and both infinities become 0, so even a positive infinity draws an empty bar, not a full
// one. Finite values are clamped: 1.3 gives 1 and -0.2 gives 0.
double bounded(double share)
{
    return std::isfinite(share) ? qBound(0.0, share, 1.0) : 0.0;
}

QString tr_(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

// The colours run across `span` while only `bar` is filled; passing the same rectangle for both
// fits the whole gradient into the bar.
void fillGradient(QPainter &painter, const QRectF &bar, const QRectF &span, const QString &key)
{
    QLinearGradient gradient(span.topLeft(), span.topRight());
    const QList<QColor> colors = UIInfo::nsGradualColor(key);
    // Stops are spread evenly: three colours land at 0, 0.5 and 1. A single colour is placed at 0
    // by itself, since the division would be 0 by 0.
    for (qsizetype i = 0; i < colors.size(); ++i)
        gradient.setColorAt(colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1), colors.at(i));
    // A gradient without stops would fall back to Qt's black to white; one grey stop gives a flat
    // fill.
    if (colors.isEmpty())
        gradient.setColorAt(0, Qt::gray);
    QPainterPath path;
    path.addRoundedRect(bar, 5, 5);
    painter.fillPath(path, gradient);
}

// Qt hands a translucent antialiased stroke to its thread pool when the
// stroke breaks into enough spans, which the glow of some bar lengths does.
// Stroked opaque into a layer that is laid on at the glow's alpha, the
// pixels are the same and no pool thread wakes.
void strokeGlow(QPainter &painter, const QRectF &bar, const QColor &glow, qreal ratio)
{
    // The pen is 2 wide and reaches 1 beyond the bar, so a margin of 2 holds the stroke and its
    // soft edge. Rounding outward gives the layer a whole-pixel origin: a bar from 52 to 152.5
    // gets a layer from 50 to 155.
    const QRect area = bar.adjusted(-2, -2, 2, 2).toAlignedRect();
    // The size is in device pixels, while the ratio set next lets the drawing below use logical
    // ones: an area of 105 by 14 at ratio 2 makes an image of 210 by 28.
    QImage layer(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter stroke(&layer);
    stroke.setRenderHint(QPainter::Antialiasing);
    QColor opaque = glow;
    opaque.setAlphaF(1.0f);
    stroke.setPen(QPen(opaque, 2));
    stroke.setBrush(Qt::NoBrush);
    stroke.drawRoundedRect(bar.translated(-QPointF(area.topLeft())), 5, 5);
    // The painter must let go of the layer before the layer is drawn as an image.
    stroke.end();
    painter.save();
    painter.setOpacity(glow.alphaF());
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}

// What a sample changes on screen: the texts and the used bar's length in
// sixteenths of a pixel.
bool drawnAlike(const GraphFigures &a, const GraphFigures &b)
{
    // The track is 5536 such steps long. Shares of 0.5 and 0.50005 both round to step 2768 and
    // count as alike; 0.5002 gives 2769 and repaints.
    const auto step = [](double share) { return std::lround(share * kBarWidth * 16.0); };
    return a.drawn == b.drawn && a.titleKey == b.titleKey && a.categoryText == b.categoryText
        && step(a.share) == step(b.share) && a.usedText == b.usedText && a.freeTitleKey == b.freeTitleKey
        && a.freeText == b.freeText && a.useGradientKey == b.useGradientKey && a.freeGradientKey == b.freeGradientKey;
}

} // namespace

UsageGraphView::UsageGraphView(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Indexed by the value of Kind, so the order must match the enumerators.
    static const char *names[] = {"cpuView", "memoryView", "dbView", "batteryView"};
    setObjectName(QLatin1String(names[int(kind)]));
    // Gives the first paint its figures, and the processor graph a first sample for the next one
    // to measure from.
    sample();
}

bool UsageGraphView::batteryIsOpen()
{
    return batteryOpen();
}

void UsageGraphView::resetBatteryForTesting()
{
    batteryOpen() = true;
}

GraphFigures UsageGraphView::cpuFigures(System &sampler)
{
    const System::CPUUsage usage = sampler.usageCPU();
    GraphFigures f;
    f.drawn = true;
    f.titleKey = QStringLiteral("CPU");
    f.categoryText = QString::number(System::physicalCores()) + QLatin1Char(' ') + tr_(QStringLiteral("Core"));
    // Both texts come from the bounded share, so they agree with the bar: a load of 37.5 gives
    // 0.375, "37.5%" used and "62.5%" available.
    f.share = bounded(usage.user / 100.0);
    f.usedText = QString::asprintf("%.1f%%", f.share * 100.0);
    f.freeTitleKey = QStringLiteral("Available");
    f.freeText = QString::asprintf("%.1f%%", (1.0 - f.share) * 100.0);
    f.useGradientKey = QStringLiteral("dashboard_graphic_cpu_use_bg_gradual");
    f.freeGradientKey = QStringLiteral("dashboard_graphic_cpu_free_bg_gradual");
    return f;
}

GraphFigures UsageGraphView::memoryFigures()
{
    // Page cache the kernel hands back on demand is available, not used:
    // the figures free(1) and every Linux monitor show.
    const System::MemoryInUse memory = System::memoryInUse();
    // In the one unit of every screen (decimal), as the disk beside it.
    const auto bytes = [](double gibibytes) {
        return qint64(std::llround(gibibytes * System::rawValue(System::Unit::Gigabyte)));
    };
    GraphFigures f;
    f.drawn = true;
    f.titleKey = QStringLiteral("Memory");
    // The whole the bar divides, as free(1) and the status page's ring count
    // it: installed memory would exceed used plus available by what the
    // firmware and the kernel keep.
    f.categoryText = ByteCount::string(bytes(memory.total));
    f.share = memory.total > 0 ? bounded(memory.used / memory.total) : 0.0;
    f.usedText = ByteCount::string(bytes(memory.used));
    f.freeTitleKey = QStringLiteral("Available");
    f.freeText = ByteCount::string(bytes(memory.available));
    f.useGradientKey = QStringLiteral("dashboard_graphic_memory_use_bg_gradual");
    f.freeGradientKey = QStringLiteral("dashboard_graphic_cpu_free_bg_gradual");
    return f;
}

GraphFigures UsageGraphView::diskFigures()
{
    GraphFigures f;
    f.drawn = true;
    f.titleKey = QStringLiteral("Disk");
    f.freeTitleKey = QStringLiteral("Available");
    f.useGradientKey = QStringLiteral("dashboard_graphic_disk_use_bg_gradual");
    f.freeGradientKey = QStringLiteral("dashboard_graphic_cpu_free_bg_gradual");
    // Free space moves while the popover is open: read for every sample.
    const VolumeInfoRef volume = VolumeInfo::getMainVolume();
    if (volume)
        volume->readCapacity();
    // Without a main volume all three figures are 0, and the graph is still drawn, with an empty
    // bar.
    const qint64 capacity = volume ? volume->capacity : 0;
    const qint64 available = volume ? volume->available : 0;
    // Used is counted from free space, which can differ from what is available. With capacity 500,
    // free 200 and available 175, used is 300 and the remaining 25 shows in neither legend. When
    // free is unknown, available stands in and used is 325.
    const qint64 used = volume ? qMax<qint64>(0, capacity - volume->free.value_or(available)) : 0;
    f.categoryText = tr_(QStringLiteral(" in Total")) + QLatin1Char(' ') + ByteCount::string(capacity);
    f.share = capacity > 0 ? bounded(double(used) / double(capacity)) : 0.0;
    f.usedText = ByteCount::string(used);
    f.freeText = ByteCount::string(available);
    return f;
}

GraphFigures UsageGraphView::batteryFigures()
{
    GraphFigures f;
    Battery battery;
    // The early return leaves `drawn` false, which sample reads as no battery.
    if (battery.open() != Battery::kIOReturnSuccess) {
        DebugLog::line(QStringLiteral("No Battery Service Found"));
        return f;
    }
    const auto current = battery.currentCapacity();
    const auto maximum = battery.maxCapactiy();
    f.drawn = true;
    f.titleKey = QStringLiteral("Battery");
    f.categoryText = battery.timeRemainingFormatted().value_or(BatteryFigures::kUnavailable);
    // The bar is the charge, whether charging or not, as its legend says.
    f.share = BatteryFigures::chargeRatio(current, maximum).value_or(0.0);
    f.usedText = current ? QString::number(*current) + QStringLiteral(" mAh") : BatteryFigures::kUnavailable;
    f.freeTitleKey = QStringLiteral("Left");
    // The gap to the maximum: 3000 of 4000 gives "1000 mAh". A charge above the maximum gives 0,
    // and either value missing gives the unavailable text.
    f.freeText = current && maximum ? QString::number(qMax<qint64>(0, *maximum - *current)) + QStringLiteral(" mAh")
                                    : BatteryFigures::kUnavailable;
    f.useGradientKey = QStringLiteral("dashboard_graphic_battery_use_bg_gradual");
    f.freeGradientKey = QStringLiteral("dashboard_graphic_battery_free_bg_gradual");
    battery.close();
    return f;
}

void UsageGraphView::sample()
{
    switch (m_kind) {
    case Kind::CPU: m_figures = cpuFigures(m_sampler); break;
    case Kind::Memory: m_figures = memoryFigures(); break;
    case Kind::Disk: m_figures = diskFigures(); break;
    case Kind::Battery:
        // A graph made after the flag was cleared keeps its default figures, whose `drawn` is
        // false, and so paints nothing.
        if (!batteryOpen())
            return;
        m_figures = batteryFigures();
        if (!m_figures.drawn)
            batteryOpen() = false;
        break;
    }
}

void UsageGraphView::redraw()
{
    if (m_kind == Kind::Battery && !batteryOpen())
        return;
    ++m_redraws;
    // Copied first, because sample overwrites m_figures.
    const GraphFigures before = m_figures;
    sample();
    // The timers fire whether anything moved or not.
    if (!drawnAlike(before, m_figures))
        update();
}

void UsageGraphView::paintEvent(QPaintEvent *)
{
    if (!m_figures.drawn)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MyUI titleFont = UIInfo::nsMyUI(QStringLiteral("dashboard_graphic_title_font"));
    const MyUI figureFont = UIInfo::nsMyUI(QStringLiteral("dashboard_graphic_title_font1"));
    const QString title = tr_(m_figures.titleKey) + QStringLiteral(" : ");
    painter.setFont(StatusFonts::of(titleFont));
    painter.setPen(titleFont.color());
    // Measured with the title's font still set, since the category text, in another font, starts
    // where the title ends.
    const double titleWidth = painter.fontMetrics().horizontalAdvance(title);
    painter.drawText(QRectF(kInitX, 4, titleWidth + 2, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(StatusFonts::of(figureFont));
    painter.setPen(figureFont.color());
    painter.drawText(QRectF(kInitX + titleWidth, 4, 2 * kBarWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     m_figures.categoryText);

    const QRectF track(kInitX, 32, kBarWidth, 10);
    // The order matters: the track at full length, then the glow, then the used bar, which covers
    // the inner half of the glow's stroke.
    fillGradient(painter, track, track, m_figures.freeGradientKey);
    // At zero even the glow is left out, which would otherwise mark an empty bar. A share of 0.25
    // draws 86.5 pixels.
    if (m_figures.share > 0) {
        const QRectF used(kInitX, 32, kBarWidth * m_figures.share, 10);
        QColor glow = UIInfo::nsColor(QStringLiteral("maintanence_battery_battery_percentView_shadow_color2"));
        glow.setAlphaF(glow.alphaF() * 0.4f);
        strokeGlow(painter, used, glow, devicePixelRatioF());
        fillGradient(painter, used, used, m_figures.useGradientKey);
    }

    const MyUI legendTitle = UIInfo::nsMyUI(QStringLiteral("dashboard_graphic_info_title_font"));
    const MyUI legendText = UIInfo::nsMyUI(QStringLiteral("dashboard_graphic_info_desc_font"));
    // Draws a swatch, a label and a value from left to right; the label's measured width places
    // the value, so translations of different length still line up.
    const auto legend = [&](double x, const QString &key, const QString &name, const QString &text) {
        const QRectF swatch(x, 56, 10, 10);
        fillGradient(painter, swatch, swatch, key);
        painter.setFont(StatusFonts::of(legendTitle));
        painter.setPen(legendTitle.color());
        const QString label = tr_(name) + QStringLiteral(": ");
        const double w = painter.fontMetrics().horizontalAdvance(label);
        painter.drawText(QRectF(x + 16, 51, w + 2, 20), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.setFont(StatusFonts::of(legendText));
        painter.setPen(legendText.color());
        painter.drawText(QRectF(x + 16 + w, 51, 140, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    legend(kInitX, m_figures.useGradientKey, QStringLiteral("Used"), m_figures.usedText);
    legend(kInitX + 205, m_figures.freeGradientKey, m_figures.freeTitleKey, m_figures.freeText);
}
