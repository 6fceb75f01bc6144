/*
 * Paints a curved band filled with a gradient, its outline replayed from a fixed table of path
 * steps. bandPath sends each point through a mapping: the left view keeps the points as they are
 * and the right view turns them half round. The painting code clips to the outline and fills along
 * the axis between two colours.
 */
#include "ui/kit/LeftScanView.h"

#include <QPainter>

namespace {

const QColor kDefault1 = QColor::fromRgbF(171 / 255.f, 225 / 255.f, 243 / 255.f, 0.6f);
const QColor kDefault2 = QColor::fromRgbF(240 / 255.f, 243 / 255.f, 247 / 255.f, 0.6f);

// One step of the outline: a move, a line, a curve (end, control 1,
// control 2) or the close.
struct Step {
    char kind;
    QPointF end, c1, c2;
};

// Each step starts where the previous one ended, so order matters. The path follows one edge from
// (137, 0.02) to (0, 133.52), rounds the tip across to (7, 133.52) and returns along the other
// edge.
const Step kBand[] = {
    {'m', {137, 0.02}, {}, {}},
    {'l', {137.12, 0.02}, {}, {}},
    {'c', {86.73, 8.91}, {119.91, -0.28}, {102.8, 2.74}},
    {'l', {84.7, 9.71}, {}, {}},
    {'c', {41.44, 37.8}, {68.61, 16.21}, {53.93, 25.75}},
    {'l', {41.5, 37.75}, {}, {}},
    {'c', {11.73, 80.26}, {28.94, 49.87}, {18.83, 64.31}},
    {'l', {10.85, 82.28}, {}, {}},
    {'c', {0, 133.31}, {3.99, 98.44}, {0.31, 115.76}},
    {'l', {0, 133.52}, {}, {}},
    {'c', {3.44, 137.08}, {-0.03, 135.45}, {1.51, 137.05}},
    {'c', {7, 133.64}, {5.37, 137.11}, {6.97, 135.57}},
    {'c', {7, 133.52}, {7, 133.64}, {7, 133.56}},
    {'l', {7, 133.57}, {}, {}},
    {'c', {15.65, 84.5}, {6.71, 116.81}, {9.65, 100.15}},
    {'l', {16.42, 82.55}, {}, {}},
    {'c', {43.78, 40.42}, {22.75, 66.88}, {32.04, 52.58}},
    {'l', {43.75, 40.46}, {}, {}},
    {'c', {85.17, 11.45}, {55.57, 28.22}, {69.63, 18.37}},
    {'l', {87.15, 10.59}, {}, {}},
    {'c', {136.87, 0.02}, {102.89, 3.91}, {119.77, 0.32}},
    {'l', {137, 0.02}, {}, {}},
    {'z', {}, {}, {}},
};

template <class Map>
QPainterPath bandPath(Map map)
{
    QPainterPath path;
    for (const Step &s : kBand) {
        switch (s.kind) {
        case 'm': path.moveTo(map(s.end)); break;
        case 'l': path.lineTo(map(s.end)); break;
        // Control points are mapped like end points, so a curve keeps its form under a shift or
        // turn. The table stores the end first, but cubicTo takes it last.
        case 'c': path.cubicTo(map(s.c1), map(s.c2), map(s.end)); break;
        default: path.closeSubpath(); break;
        }
    }
    return path;
}

} // namespace

ScanBandView::ScanBandView(QWidget *parent) : QWidget(parent), m_gradientColor(kDefault1), m_gradientColor2(kDefault2)
{}

void ScanBandView::paintEvent(QPaintEvent *)
{
    const QPainterPath band = outline();
    const auto [from, to] = axis();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The figure sits at the bottom-left corner, y pointing up.
    painter.translate(0, height());
    // After the shift and flip, the point (10, 20) in a view 200 high is painted at (10, 180).
    painter.scale(1, -1);
    // Set after the transform, because the clip path is read in the painter's current coordinates.
    painter.setClipPath(band);
    // Both colours extend beyond the ends of the axis.
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, gradientColor());
    gradient.setColorAt(1, gradientColor2());
    gradient.setSpread(QGradient::PadSpread);
    // The clip trims this fill to the band; the extra unit on each side keeps its antialiased
    // edges covered.
    painter.fillRect(band.boundingRect().adjusted(-1, -1, 1, 1), gradient);
}

QPainterPath LeftScanView::bandOutline()
{
    return bandPath([](QPointF p) { return p; });
}

QPainterPath RightScanView::bandOutline()
{
    // A half turn about (68.5, 137): the tip at (0, 133.52) goes to (137, 140.48), and the start
    // at (137, 0.02) goes to (0, 273.98).
    return bandPath([](QPointF p) { return QPointF(137 - p.x(), 274 - p.y()); });
}
