/*
 * Draws the concentric rings and discs of a scan screen as child widgets stacked in creation
 * order, so a later one lies over those before it. `draw` works from the outside in: edge rings
 * and a disc scaled to the background's width, a fixed 280 disc, the plate with the sweep, and the
 * small disc on top. The ring widgets let mouse events through to what lies below, and the
 * background owns the widgets behind the returned pointers. Category rows are built as dot, title
 * and size, and restyling finds the parts again by those positions.
 */
#include "ui/kit/ScanRings.h"

#include "ui/kit/AnimationSettings.h"
#include "ui/kit/DrawCyclesView.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/ScanAnimationView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QRegion>

namespace {

MyUI theme(const char *key)
{
    return UIInfo::nsMyUI(QLatin1String(key));
}

// The corner radius is half the width, so the result is a circle only for a square frame: 280 by
// 280 gets a radius of 140. `masksToBounds` then cuts the gradient to that circle.
View *disc(QWidget *parent, const QRect &frame, const QString &gradualKey, const QList<double> &locations)
{
    auto *view = new View(parent);
    view->setGeometry(frame);
    GradientLayer layer = UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(gradualKey), locations);
    layer.cornerRadius = frame.width() / 2.0;
    layer.masksToBounds = true;
    view->setLayer(layer);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

// The rectangle handed to the view starts at (0, 0) because it is in the view's own coordinates,
// not the parent's. Callers here pass half the frame's side as the radius.
DrawCyclesView *ring(QWidget *parent, const QRect &frame, const QString &gradualKey, double lineWidth, double radius)
{
    auto *view = new DrawCyclesView(parent);
    view->setGeometry(frame);
    view->drawGradientCycle(QRectF(QPointF(0, 0), QSizeF(frame.size())), UIInfo::nsGradualColor(gradualKey), lineWidth,
                            radius);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

} // namespace

namespace ScanRings {

QLabel *label(QWidget *parent, const char *name)
{
    QLabel *label = namedviews::makeLabel(parent, name);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

Views draw(QWidget *bg)
{
    for (QObject *child : bg->children())
        if (child->isWidgetType())
            delete child;
    // Only the width sets the size of the outer rings; the height just places the centre. A
    // background of 400 by 500 has its centre at (200, 250), so the first ring is 398 square at
    // (1, 51) with radius 199.
    const int w = bg->width();
    const QPoint c(w / 2, bg->height() / 2);
    ring(bg, QRect(c.x() - (w - 2) / 2, c.y() - (w - 2) / 2, w - 2, w - 2),
         QStringLiteral("clean_junkfile_externalCycleEdge1_gradual"), 2, (w - 2) / 2.0);
    ring(bg, QRect(c.x() - w / 2, c.y() - w / 2, w, w), QStringLiteral("clean_junkfile_externalcycleedge_gradual"), 0.5,
         w / 2.0);
    disc(bg, QRect(c.x() - (w - 4) / 2, c.y() - (w - 4) / 2, w - 4, w - 4),
         QStringLiteral("clean_junkfile_externalCycle_gradual"), {0.0, 1.0});
    disc(bg, QRect(c.x() - 140, c.y() - 140, 280, 280), QStringLiteral("clean_junkfile_middleCycle_gradual"),
         {0.0, 1.0});

    // The middle plate carries its edge ring and the sweep, clipped to a
    // circle of radius 140.
    Views views;
    auto *plate = new DrawCyclesView(bg);
    plate->setGeometry(c.x() - 140, c.y() - 140, 280, 280);
    plate->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A mask clips child widgets too, and that is what trims the sweep, whose square reaches 10
    // points past the plate on each side.
    plate->setMask(QRegion(plate->rect(), QRegion::Ellipse));
    views.plate = plate;
    ring(plate, QRect(0, 0, 280, 280), QStringLiteral("clean_junkfile_middleEdgeCycle_gradual"), 1, 140);

    // The sweep sits over the plate's centre: 300 points square.
    auto *sweep = namedviews::make<ScanAnimationView>(plate, "animaCycle");
    // The offset keeps both centres together: -10 + 300 / 2 = 140, half of the plate's 280.
    sweep->setGeometry(-10, -10, 300, 300);
    sweep->setAttribute(Qt::WA_TransparentForMouseEvents);
    sweep->origianDraw(QRectF(0, 0, 300, 300), Qt::yellow,
                       UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_scanCycle_gradual")), 32, 123);
    sweep->show();
    views.sweep = sweep;

    // The holder is 240 square and its contents are inset by 10, so the centres still agree: 10 +
    // 220 / 2 = 120. Made after the plate, it lies over the middle of the sweep.
    auto *small = new QWidget(bg);
    small->setGeometry(c.x() - 120, c.y() - 120, 240, 240);
    small->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring(small, QRect(10, 10, 220, 220), QStringLiteral("clean_junkfile_smallEdgeCycle_gradual"), 1, 110);
    disc(small, QRect(10, 10, 220, 220), QStringLiteral("clean_junkfile_smallCycle_gradual"), {0.0, 0.7, 1.0});
    // Widgets added to a parent that is already on screen stay hidden until shown. Direct children
    // are enough, since showing a widget also shows descendants that were not hidden explicitly.
    for (QObject *child : bg->children())
        if (auto *widget = qobject_cast<QWidget *>(child))
            widget->show();
    return views;
}

// The new bottom edge is worked out first and the shrunken height taken off it. For a rest of 200
// by 200 at (0, 0) the bottom edge moves from 200 to 200 - (100 - 40) = 140, so the end is 180 by
// 180 at (7, -40). `bottom() + 1` is used because QRect's bottom is the last row inside.
QPropertyAnimation *shrinkPicture(QWidget *picture, const QRect &rest, QObject *owner)
{
    picture->setGeometry(rest);
    const int h = rest.height();
    const QRect end(rest.x() + 7, rest.bottom() + 1 - (h / 2 - 40) - int(h * 0.9), int(rest.width() * 0.9),
                    int(h * 0.9));
    auto *animation = new QPropertyAnimation(picture, "geometry", owner);
    animation->setObjectName(QStringLiteral("scal-animation"));
    animation->setDuration(AnimationSettings::duration(2000));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(rest);
    animation->setEndValue(end);
    // The animation is deleted once it stops, so a caller that keeps the returned pointer longer
    // needs a guarded one.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

QList<QWidget *> categoryRow(QWidget *parent)
{
    // The layer is asked for before it is written to. The order of the returned list is a contract
    // with `restyleRows`, which reads index 0 as the dot, 1 as the title and 2 as the size.
    auto *dot = namedviews::make<View>(parent, "categoryDot");
    dot->setWantsLayer(true);
    dot->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_scan_feature_table_color"));
    dot->layer()->masksToBounds = true;
    dot->layer()->cornerRadius = 4;
    const QList<QWidget *> row{dot, label(parent, "categoryTitle"), label(parent, "categorySize")};
    for (QWidget *w : row)
        w->show();
    return row;
}

// Incomplete rows are skipped whole, and a null entry or one of another type is passed over by its
// cast. Callers give only the horizontal alignment of the size; vertical centring is added here.
void restyleRows(const QList<QList<QWidget *>> &rows, Qt::Alignment sizeAlignment)
{
    for (const QList<QWidget *> &row : rows) {
        if (row.size() < 3)
            continue;
        if (auto *size = qobject_cast<QLabel *>(row[2]))
            UIUtil::setTextAttribute(size, theme("scanning_category_size_font"), sizeAlignment | Qt::AlignVCenter);
        if (auto *dot = qobject_cast<View *>(row[0]); dot && dot->layer())
            dot->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_scan_feature_table_color"));
        if (auto *title = qobject_cast<QLabel *>(row[1]))
            UIUtil::setTextAttribute(title, theme("scanning_category_font"), Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// The order matters: the font set last replaces the one that comes with the percentage's
// attributes, while the rest of those attributes stays.
void styleCompleteWord(QLabel *label)
{
    UIUtil::setTextAttribute(label, UIInfo::nsMyUI(QStringLiteral("scanning_percent_font")),
                             Qt::AlignHCenter | Qt::AlignVCenter);
    label->setFont(UIUtil::fontOf(UIInfo::nsMyUI(QStringLiteral("scan_view_title_font"))));
}

} // namespace ScanRings
