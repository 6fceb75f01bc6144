/*
 * Paints the parts of a status section: a card with a soft shadow, a ring of coloured arcs around
 * a title, and a table of names and percentages. The card and the ring's centre are rendered into
 * images and reused until their size, pixel ratio or look changes. A ring or table sitting on a
 * card first copies the piece of the card beneath it, so it can repaint without the card. New data
 * arrives through setRows() and reload(), which skip the repaint when the drawn steps or texts
 * stay equal.
 */
#include "ui/status/StatusRingView.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/UIInfo.h"
#include "ui/status/StatusFonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <tuple>

namespace {

// Qt counts degrees counter-clockwise from 3 o'clock in sixteenths.
int qtAngle(double clockwiseFromTop)
{
    // The top, 0, becomes 90 * 16 = 1440; a quarter turn clockwise, 90, becomes 0, which is Qt's 3
    // o'clock.
    return int(std::lround((90.0 - clockwiseFromTop) * 16.0));
}

} // namespace

StatusCardView::StatusCardView(QWidget *parent) : QWidget(parent) {}

const QImage &StatusCardView::picture()
{
    // The colours are looked up at every call and compared with those last used, so a theme change
    // is noticed without being announced.
    const QColor shadow = UIInfo::nsColor(QStringLiteral("status_shadow_color"));
    QList<QColor> colors = UIInfo::nsGradualColor(QStringLiteral("status_bg_gradual"));
    if (colors.isEmpty())
        colors.append(palette().color(QPalette::Base));
    const qreal ratio = devicePixelRatioF();
    // The image is measured in device pixels: a card of 200 x 350 at ratio 1.5 needs 300 x 525.
    if (!m_picture.isNull() && m_picture.devicePixelRatio() == ratio && m_picture.size() == size() * ratio
        && shadow == m_shadow && colors == m_colors)
        return m_picture;
    m_shadow = shadow;
    m_colors = colors;
    m_picture = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);

    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Three filled shapes, largest first, at 0.12, 0.24 and 0.36 of the shadow's alpha; they
    // overlap, so the shadow deepens towards the card. They reach 1 to 3 pixels past the card at
    // the top and sides but 5 to 7 below it, which makes the shadow fall downwards.
    for (int i = 3; i > 0; --i) {
        QColor ring = shadow;
        ring.setAlphaF(shadow.alphaF() * 0.12f * float(4 - i));
        painter.setBrush(ring);
        painter.drawRoundedRect(QRectF(rect()).adjusted(7 - i, 7 - i, -7 + i, -5 + i), 6, 6);
    }
    const QRectF card = QRectF(rect()).adjusted(7, 7, -7, -9);
    QLinearGradient gradient(card.bottomLeft(), card.topLeft());
    // Spreads the colours evenly, three of them at 0, 0.5 and 1. A single colour is placed at 0,
    // as the division would be 0 / 0.
    for (qsizetype i = 0; i < colors.size(); ++i)
        gradient.setColorAt(colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1), colors.at(i));
    painter.setBrush(gradient);
    painter.drawRoundedRect(card, 4, 4);
    return m_picture;
}

void StatusCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture());
}

void StatusCardView::paintUnder(QPainter &painter, const QWidget *child)
{
    const QImage &image = picture();
    const qreal ratio = image.devicePixelRatio();
    const QRect under = child->geometry();
    // The page's colour first: the card's corners and shadow let it through.
    painter.fillRect(QRect(QPoint(0, 0), under.size()), palette().color(QPalette::Window));
    // The source rectangle is in the image's own pixels, hence the ratio: a child at (10, 14) on a
    // screen of ratio 2 is copied from (20, 28).
    painter.drawImage(QRectF(QPointF(0, 0), under.size()), image,
                      QRectF(QPointF(under.topLeft()) * ratio, QSizeF(under.size()) * ratio));
}

namespace {

// The ring and the table paint what lies under them when they sit on a card.
void makeOpaqueOnCard(QWidget *widget)
{
    // A widget with WA_OpaquePaintEvent has to fill its whole area itself, because Qt no longer
    // paints the parent beneath it. paintCardUnder() does that and must therefore come first in
    // paintEvent(). The choice is made once, in the constructor, so the final parent has to be
    // passed there.
    if (qobject_cast<StatusCardView *>(widget->parentWidget()))
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
    else
        widget->setAttribute(Qt::WA_TranslucentBackground);
}

void paintCardUnder(QPainter &painter, const QWidget *widget)
{
    if (auto *card = qobject_cast<StatusCardView *>(widget->parentWidget()))
        card->paintUnder(painter, widget);
}

} // namespace

StatusRingView::StatusRingView(QWidget *parent) : QWidget(parent)
{
    makeOpaqueOnCard(this);
}

void StatusRingView::setRows(const QList<StatusRow> &rows, const QString &title)
{
    QList<StatusRows::Arc> arcs = StatusRows::arcs(rows);
    // A sample that moves no arc by a drawable step leaves the picture as it is:
    // the refresh timers fire every few seconds whether anything changed or not.
    const auto drawn = [](const QList<StatusRows::Arc> &list) {
        // Rounds just as paintEvent() does, to sixteenths of a degree. Sweeps of 90.00 and 90.02
        // both give 1440 and count as equal; 90.05 gives 1441 and causes a repaint.
        QList<std::tuple<QString, int, int>> steps;
        for (const StatusRows::Arc &arc : list)
            steps.append({arc.colorKey, qtAngle(arc.start), int(std::lround(arc.sweep * 16.0))});
        return steps;
    };
    // Has to be worked out before the fields below are overwritten.
    const bool same = title == m_title && drawn(arcs) == drawn(m_arcs);
    m_arcs = std::move(arcs);
    m_title = title;
    if (!same)
        update();
}

void StatusRingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardUnder(painter, this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double radius = side / 3.0;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);

    painter.setPen(QPen(UIInfo::nsColor(QStringLiteral("status_circle_color")), 14, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(circle);
    for (const StatusRows::Arc &arc : std::as_const(m_arcs)) {
        painter.setPen(QPen(UIInfo::nsColor(arc.colorKey), 15, Qt::SolidLine, Qt::RoundCap));
        // A negative span runs clockwise in Qt, matching arcs measured clockwise from the top.
        painter.drawArc(circle, qtAngle(arc.start), -int(std::lround(arc.sweep * 16.0)));
    }
    // Painted after the arcs, because it covers their inner edge.
    painter.drawImage(QPoint(0, 0), centreDisc());
}

const QImage &StatusRingView::centreDisc()
{
    QColor shadow = UIInfo::nsColor(QStringLiteral("status_shadow_color-1"));
    shadow.setAlphaF(shadow.alphaF() * 0.7f);
    const QList<QColor> colors = UIInfo::nsGradualColor(QStringLiteral("status_circle_label_gradual"));
    const MyUI font = UIInfo::nsMyUI(QStringLiteral("status_charts_title_font"));
    const qreal ratio = devicePixelRatioF();
    // The title is part of the comparison because it is painted into the image.
    if (!m_disc.isNull() && m_disc.devicePixelRatio() == ratio && m_disc.size() == size() * ratio
        && m_discLook == std::tuple(shadow, colors, font, m_title))
        return m_disc;
    m_discLook = std::tuple(shadow, colors, font, m_title);
    m_disc = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_disc.setDevicePixelRatio(ratio);
    m_disc.fill(Qt::transparent);

    // The centre disc: the title on a soft gradient with a shadow below.
    QPainter painter(&m_disc);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    // At a side of 180 this is 48.1 + 5 = 53.1. The arcs, 15 wide on a radius of 60, end inwards
    // at 52.5, so the disc overlaps them slightly and leaves no gap; the difference of 0.6 is the
    // same at any size.
    const double disc = (side - 35.7) / 3.0 + 5.0;
    const QRectF discRect(centre.x() - disc, centre.y() - disc, 2 * disc, 2 * disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(discRect.translated(0, 3));
    QLinearGradient gradient(discRect.bottomLeft(), discRect.topLeft());
    const double stops[] = {0.0, 0.12, 1.0};
    // The table has three stops, so colours past the third are left out.
    for (qsizetype i = 0; i < colors.size() && i < 3; ++i)
        gradient.setColorAt(stops[i], colors.at(i));
    if (colors.isEmpty())
        gradient.setColorAt(0, Qt::white);
    painter.setBrush(gradient);
    painter.drawEllipse(discRect);

    painter.setFont(StatusFonts::of(font));
    painter.setPen(font.color());
    painter.drawText(discRect, Qt::AlignCenter, m_title);
    return m_disc;
}

StatusTableView::StatusTableView(QWidget *parent) : QWidget(parent)
{
    makeOpaqueOnCard(this);
}

void StatusTableView::reload(const QList<StatusRow> &rows)
{
    // The old texts must be collected before m_rows is replaced. Comparing texts rather than sizes
    // means a change too small to alter a percentage causes no repaint.
    QStringList before;
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        before << titleText(r) << percentText(r);
    m_rows = rows;
    // 24 is the row height used in paintEvent(); five rows ask for 120.
    setMinimumHeight(int(rows.size()) * 24);
    QStringList after;
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        after << titleText(r) << percentText(r);
    if (after != before)
        update();
}

QString StatusTableView::titleText(qsizetype row) const
{
    return SwitchLanguageService::getLocalString(m_rows.at(row).name) + QLatin1Char(':');
}

QString StatusTableView::percentText(qsizetype row) const
{
    return StatusRows::percentText(m_rows.at(row).size);
}

void StatusTableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardUnder(painter, this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MyUI titleFont = UIInfo::nsMyUI(QStringLiteral("status_tableview_title_font"));
    const MyUI percentFont = UIInfo::nsMyUI(QStringLiteral("status_tableview_percent_font"));
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        // Row 2 spans 48 to 72, with its swatch from 55 to 65. The swatch ends at x = 12, so a
        // title starting at 20 clears it.
        const QRectF line(0, r * 24.0, width(), 24.0);
        painter.setPen(Qt::NoPen);
        // The swatch colour follows from the row's position and the number of rows, not from the
        // row's data.
        painter.setBrush(UIInfo::nsColor(StatusRows::swatchKey(r, m_rows.size())));
        painter.drawEllipse(QRectF(line.left() + 2, line.center().y() - 5, 10, 10));
        painter.setFont(StatusFonts::of(titleFont));
        painter.setPen(titleFont.color());
        painter.drawText(line.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, titleText(r));
        painter.setFont(StatusFonts::of(percentFont));
        painter.setPen(percentFont.color());
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, percentText(r));
    }
}
