#include "ui/status/StatusRingView.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <tuple>

namespace {

// Qt counts degrees counter-clockwise from 3 o'clock in sixteenths.
int qtAngle(double clockwiseFromTop)
{
    return int(std::lround((90.0 - clockwiseFromTop) * 16.0));
}

} // namespace

StatusRingView::StatusRingView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void StatusRingView::setRows(const QList<StatusRow> &rows, const QString &title)
{
    QList<StatusRows::Arc> arcs = StatusRows::arcs(rows);
    // A sample that moves no arc by a drawable step leaves the picture as it is:
    // the refresh timers fire every few seconds whether anything changed or not.
    const auto drawn = [](const QList<StatusRows::Arc> &list) {
        QList<std::tuple<QString, int, int>> steps;
        for (const StatusRows::Arc &arc : list)
            steps.append({arc.colorKey, qtAngle(arc.start), int(std::lround(arc.sweep * 16.0))});
        return steps;
    };
    const bool same = title == m_title && drawn(arcs) == drawn(m_arcs);
    m_arcs = std::move(arcs);
    m_title = title;
    if (!same)
        update();
}

void StatusRingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double radius = side / 3.0;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);

    painter.setPen(QPen(UIInfo::nsColor(QStringLiteral("status_circle_color")), 14, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(circle);
    for (const StatusRows::Arc &arc : std::as_const(m_arcs)) {
        painter.setPen(QPen(UIInfo::nsColor(arc.colorKey), 15, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, qtAngle(arc.start), -int(std::lround(arc.sweep * 16.0)));
    }

    // The centre disc: the title on a soft gradient with a shadow below.
    const double disc = (side - 35.7) / 3.0 + 5.0;
    const QRectF discRect(centre.x() - disc, centre.y() - disc, 2 * disc, 2 * disc);
    painter.setPen(Qt::NoPen);
    QColor shadow = UIInfo::nsColor(QStringLiteral("status_shadow_color-1"));
    shadow.setAlphaF(shadow.alphaF() * 0.7f);
    painter.setBrush(shadow);
    painter.drawEllipse(discRect.translated(0, 3));
    const QList<QColor> colors = UIInfo::nsGradualColor(QStringLiteral("status_circle_label_gradual"));
    QLinearGradient gradient(discRect.bottomLeft(), discRect.topLeft());
    const double stops[] = {0.0, 0.12, 1.0};
    for (qsizetype i = 0; i < colors.size() && i < 3; ++i)
        gradient.setColorAt(stops[i], colors.at(i));
    if (colors.isEmpty())
        gradient.setColorAt(0, Qt::white);
    painter.setBrush(gradient);
    painter.drawEllipse(discRect);

    const MyUI font = UIInfo::nsMyUI(QStringLiteral("status_charts_title_font"));
    painter.setFont(UIUtil::fontOf(font));
    painter.setPen(font.color());
    painter.drawText(discRect, Qt::AlignCenter, m_title);
}

StatusTableView::StatusTableView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void StatusTableView::reload(const QList<StatusRow> &rows)
{
    QStringList before;
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        before << titleText(r) << percentText(r);
    m_rows = rows;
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
    painter.setRenderHint(QPainter::Antialiasing);
    const MyUI titleFont = UIInfo::nsMyUI(QStringLiteral("status_tableview_title_font"));
    const MyUI percentFont = UIInfo::nsMyUI(QStringLiteral("status_tableview_percent_font"));
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        const QRectF line(0, r * 24.0, width(), 24.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(UIInfo::nsColor(StatusRows::swatchKey(r, m_rows.size())));
        painter.drawEllipse(QRectF(line.left() + 2, line.center().y() - 5, 10, 10));
        painter.setFont(UIUtil::fontOf(titleFont));
        painter.setPen(titleFont.color());
        painter.drawText(line.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, titleText(r));
        painter.setFont(UIUtil::fontOf(percentFont));
        painter.setPen(percentFont.color());
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, percentText(r));
    }
}
