#include "ui/kit/UIUtil.h"

#include "core/SettingInfo.h"
#include "core/SwitchLanguageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

UIUtil::DialogPresenter g_presenter;

QString buttonTitle(const QString &key)
{
    return SwitchLanguageService::getLocalString(SettingInfo::valueOf(key));
}

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace

bool UIUtil::hasFont(const MyUI &myui)
{
    return QFontDatabase::hasFamily(myui.name);
}

QFont UIUtil::fontOf(const MyUI &myui)
{
    QFont font = hasFont(myui) ? QFont(myui.name) : QApplication::font();
    font.setPixelSize(qMax(1, qRound(myui.size)));
    return font;
}

void UIUtil::setBtnAttribute(QAbstractButton *btn, const QString &title, const MyUI &myui, bool addBgColor)
{
    Q_UNUSED(addBgColor);
    btn->setText(title);
    btn->setFont(fontOf(myui));
    QString style = QStringLiteral("color: %1; text-align: center; border: none;").arg(rgba(myui.color()));
    if (myui.balpha > 0)
        style += QStringLiteral(" background-color: %1;").arg(rgba(myui.buttonColor()));
    else
        style += QStringLiteral(" background: transparent;");
    btn->setStyleSheet(style);
}

void UIUtil::setTextAttribute(QLabel *txt, const MyUI &myui, Qt::Alignment fontStyle)
{
    txt->setFont(fontOf(myui));
    QPalette palette = txt->palette();
    palette.setColor(QPalette::WindowText, myui.color());
    palette.setColor(QPalette::Text, myui.color());
    txt->setPalette(palette);
    txt->setAlignment(fontStyle | Qt::AlignVCenter);
}

QLinearGradient UIUtil::getLayer(const QRectF &rect, const QList<QColor> &color, const QList<double> &localtions,
                                 const QPointF &startPoint, const QPointF &endPoint)
{
    auto toView = [&rect](const QPointF &unit) {
        return QPointF(rect.left() + unit.x() * rect.width(), rect.bottom() - unit.y() * rect.height());
    };
    QLinearGradient gradient(toView(startPoint), toView(endPoint));
    for (qsizetype i = 0; i < color.size(); ++i) {
        const double at = i < localtions.size() ? localtions[i]
                                                : (color.size() > 1 ? double(i) / double(color.size() - 1) : 0.0);
        gradient.setColorAt(qBound(0.0, at, 1.0), color[i]);
    }
    return gradient;
}

bool UIUtil::dialogOKCancel(const QString &question, const QString &text)
{
    const QStringList buttons{buttonTitle(QStringLiteral("Confirm")), buttonTitle(QStringLiteral("Cancel"))};
    if (g_presenter)
        return g_presenter(QStringLiteral("OKCancel"), question, text, buttons) == 0;
    QMessageBox box(QMessageBox::Warning, question, question);
    box.setInformativeText(text);
    QPushButton *confirm = box.addButton(buttons[0], QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(buttons[1], QMessageBox::RejectRole);
    confirm->setAutoDefault(false);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == confirm;
}

bool UIUtil::dialogAlert(const QString &title, const QString &text)
{
    const QStringList buttons{buttonTitle(QStringLiteral("Confirmation"))};
    if (g_presenter)
        return g_presenter(QStringLiteral("Alert"), title, text, buttons) == 0;
    QMessageBox box(QMessageBox::Information, title, title);
    box.setInformativeText(text);
    QPushButton *ok = box.addButton(buttons[0], QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok;
}

void UIUtil::setDialogPresenterForTesting(DialogPresenter presenter)
{
    g_presenter = std::move(presenter);
}
