/*
 * Turns theme entries into looks for Qt widgets and puts up the application's alerts. Styling
 * takes a MyUI entry, makes text attributes of it and writes them to the widget through its font,
 * palette, layer or style sheet. Alerts travel as a plain Alert value to runModal, which hands
 * them to g_presenter when that is set and otherwise builds a frameless panel and blocks until it
 * closes. Colours are read at the time of the call, so a widget keeps those of the old mode until
 * it is styled again; the alert panel alone refreshes itself.
 */
#include "ui/kit/UIUtil.h"

#include "core/SettingInfo.h"
#include "core/SwitchLanguageService.h"
#include "platform/Appearance.h"
#include "platform/Workspace.h"
#include "ui/kit/Button.h"
#include "ui/kit/Images.h"
#include "ui/kit/ThemeFont.h"
#include "ui/kit/UIInfo.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QPushButton>

#include <limits>

namespace {

// Empty at start, which makes runModal show real boxes; once set, it answers each alert that
// passes through runModal.
UIUtil::DialogPresenter g_presenter;

// A button title: the edition's override of the key, then translated.
QString buttonTitle(const QString &key)
{
    return SwitchLanguageService::getLocalString(SettingInfo::valueOf(key));
}

// Style sheet form of a colour: channels from 0 to 255, alpha as a fraction, so opaque white gives
// "rgba(255,255,255,1)".
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

void applyColorAndFont(QWidget *widget, const QColor &color, const QFont &font)
{
    widget->setFont(font);
    QPalette palette = widget->palette();
    // A label draws its text with WindowText and a line edit with Text, so both roles are set to
    // serve either widget.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Without an alignment the field stays unset, and setAttributedValue then leaves the label's own
// alignment alone.
TextAttributes attributesOf(const MyUI &myui, std::optional<Qt::Alignment> alignment)
{
    TextAttributes a;
    a.foregroundColor = myui.color();
    a.font = UIUtil::fontOf(myui);
    a.alignment = alignment;
    return a;
}

} // namespace

bool UIUtil::hasFont(const MyUI &myui)
{
    return themefont::isInstalled(myui.name);
}

QFont UIUtil::fontOf(const MyUI &myui)
{
    return themefont::make(myui.name, myui.size);
}

void UIUtil::setBtnAttribute(QAbstractButton *btn, const QString &title, const MyUI &myui, bool addBgColor)
{
    AttributedString text = getStringAttribute(title, myui, Qt::AlignHCenter);
    if (addBgColor)
        text.attributes.backgroundColor = myui.buttonColor();
    // An entry whose button alpha is above 0 gets its background even without the flag. If neither
    // holds, a kit button keeps whatever layer background it had before.
    const bool paintBackground = addBgColor || myui.balpha > 0;
    if (auto *button = qobject_cast<Button *>(btn)) {
        button->setAttributedTitle(text);
        button->setBezelStyle(Button::BezelStyle::TexturedSquare);
        if (paintBackground) {
            button->setWantsLayer(true);
            button->layer()->backgroundColor = myui.buttonColor();
            // The colour is written straight into a field of the layer, so the repaint has to be
            // asked for here.
            button->update();
        }
        return;
    }
    // Buttons that are not the kit's take the same look through a style sheet.
    btn->setText(title);
    btn->setFont(text.attributes.font);
    // The sheet names no font, so the one set above holds. It replaces any earlier sheet of the
    // button, so a background from a previous call goes when this one paints none.
    QString style = QStringLiteral("color: %1; text-align: center; border: none;").arg(rgba(myui.color()));
    if (paintBackground)
        style += QStringLiteral(" background-color: %1;").arg(rgba(myui.buttonColor()));
    btn->setStyleSheet(style);
}

// The label forms that carry attributes end here. An alignment or background that is not set
// changes nothing, so a label styled twice keeps those of the first call.
void UIUtil::setAttributedValue(QLabel *txt, const AttributedString &value)
{
    txt->setText(value.string);
    applyColorAndFont(txt, value.attributes.foregroundColor, value.attributes.font);
    if (value.attributes.alignment)
        txt->setAlignment(*value.attributes.alignment | Qt::AlignVCenter);
    if (value.attributes.backgroundColor) {
        // Fetched again after applyColorAndFont, so the text colours set there survive. The Window
        // colour shows because the label is told to fill its background.
        QPalette palette = txt->palette();
        palette.setColor(QPalette::Window, *value.attributes.backgroundColor);
        txt->setPalette(palette);
        txt->setAutoFillBackground(true);
    }
    // A positive indent is the text's width from the left edge, a negative one the gap at the
    // right. In a label 200 wide, 150 gives a right margin of 50 and -10 a margin of 10; 250 is
    // held at 0. The positive case uses the width of this moment, so the label needs its final
    // size first; 0 leaves the margins as they are.
    const int indent = value.attributes.tailIndent;
    if (indent > 0)
        txt->setContentsMargins(0, 0, qMax(0, txt->width() - indent), 0);
    else if (indent < 0)
        txt->setContentsMargins(0, 0, -indent, 0);
}

void UIUtil::setTextAttribute(QLabel *txt, const MyUI &myui)
{
    setAttributedValue(txt, AttributedString{txt->text(), attributesOf(myui, std::nullopt)});
}

void UIUtil::setTextAttribute(QLabel *txt, const MyUI &myui, Qt::Alignment fontStyle)
{
    setAttributedValue(txt, getStringAttribute(txt->text(), myui, fontStyle));
}

void UIUtil::setTextAttribute(QLabel *txt, const MyUI &myui, Qt::Alignment fontStyle, int tailIndent)
{
    AttributedString value = getStringAttribute(txt->text(), myui, fontStyle);
    value.attributes.tailIndent = tailIndent;
    setAttributedValue(txt, value);
}

void UIUtil::setTextAttribute(QLineEdit *txt, const MyUI &myui, Qt::Alignment fontStyle)
{
    applyColorAndFont(txt, myui.color(), fontOf(myui));
    // setAlignment replaces both axes, so vertical centring is added to the caller's horizontal
    // flag.
    txt->setAlignment(fontStyle | Qt::AlignVCenter);
}

// Bypasses setAttributedValue, so alignment, background and margins of the label stay untouched.
void UIUtil::setTextAttribute(QLabel *txt, const QString &title, const MyUI &myui)
{
    txt->setText(title);
    applyColorAndFont(txt, myui.color(), fontOf(myui));
}

void UIUtil::setTextAttribute(QLabel *txt, const MyUI &myui, const QString &)
{
    setTextAttribute(txt, myui);
}

void UIUtil::setMenuAttribute(QAction *menu, const QString &title, const MyUI &myui)
{
    // Menus draw their own colours; the title and font carry over.
    menu->setText(title);
    menu->setFont(fontOf(myui));
}

AttributedString UIUtil::getStringAttribute(const QString &title, const MyUI &myui, Qt::Alignment fontStyle)
{
    return AttributedString{title, getAttribute(myui, fontStyle)};
}

TextAttributes UIUtil::getAttribute(const MyUI &myui, Qt::Alignment fontStyle)
{
    return attributesOf(myui, fontStyle);
}

// `style` is a font name, passed on just as fontOf passes the entry's name; it has nothing to do
// with paragraph style, and no alignment is set here.
AttributedString UIUtil::setAttributedString(const QString &string, const QString &style, double size,
                                             const QColor &stringColor)
{
    AttributedString value;
    value.string = string;
    value.attributes.foregroundColor = stringColor;
    value.attributes.font = themefont::make(style, size);
    return value;
}

GradientLayer UIUtil::getLayer(const QRectF &rect, const QList<QColor> &color)
{
    // The stops are for three colours: one at each end and one halfway.
    return getLayer(rect, color, {0.0, 0.5, 1.0});
}

GradientLayer UIUtil::getLayer(const QRectF &rect, const QList<QColor> &color, const QList<double> &localtions)
{
    // With y pointing up, this line runs from the bottom edge to the top, so the first colour lies
    // at the bottom.
    return getLayer(rect, color, localtions, QPointF(0, 0), QPointF(0, 1));
}

GradientLayer UIUtil::getLayer(const QRectF &rect, const QList<QColor> &color, const QList<double> &localtions,
                               const QPointF &startPoint, const QPointF &endPoint)
{
    GradientLayer layer;
    layer.frame = rect;
    layer.colors = color;
    layer.locations = localtions;
    layer.startPoint = startPoint;
    layer.endPoint = endPoint;
    return layer;
}

// The key must exist in the current mode's list, since a missing one stops the program.
double UIUtil::getTextWidth(const QString &uiname, const QString &title)
{
    const MyUI myui = UIInfo::nsMyUI(uiname);
    const QFontMetricsF metrics(fontOf(myui));
    // The box is as wide as a float allows and no wrap flag is passed, so a long title is measured
    // unbroken. Only the width is used, so where the centred text lands in the box does not
    // matter.
    const QRectF box(0, 0, double(std::numeric_limits<float>::max()), 42);
    return metrics.boundingRect(box, Qt::AlignHCenter | Qt::AlignTop, title).width();
}

namespace {

// The theme colours of the kit's panels in the current mode.
struct PanelColors {
    QColor background;
    QColor text;
    QColor border;
    QColor accent;
};

// A missing key stops the program inside UIInfo, so the fallbacks here serve keys that exist but
// give a colour that is invalid or, except for the text, fully transparent.
PanelColors panelColors()
{
    PanelColors c;
    c.background = UIInfo::nsColor(QStringLiteral("clean_main_bg_color"));
    c.text = UIInfo::nsMyUI(QStringLiteral("table_title_font")).color();
    c.border = UIInfo::nsColor(QStringLiteral("clean_junkfile_seachfield_color"));
    c.accent = UIInfo::nsColor(QStringLiteral("detail_category_select_leftselectview_color"));
    if (!c.background.isValid() || c.background.alpha() == 0)
        c.background = QColor(246, 247, 251);
    if (!c.text.isValid())
        c.text = QColor(31, 36, 48);
    if (!c.accent.isValid() || c.accent.alpha() == 0)
        c.accent = QColor(88, 101, 242);
    // Has to come last: it compares with the final background and borrows the final text colour. A
    // border equal to the background would vanish, so it becomes the text colour at 18 percent, an
    // alpha of about 46 out of 255, which shows on light and dark panels alike.
    if (!c.border.isValid() || c.border.alpha() == 0 || c.border == c.background) {
        c.border = c.text;
        c.border.setAlphaF(0.18f);
    }
    return c;
}

// An alert drawn as a rounded panel without the window system's frame. The
// corners are cut by a window mask rather than by a translucent window, which
// shows black wherever no compositor runs.
class KitAlert : public QMessageBox
{
public:
    // Shared by the painted panel and the window mask; with different radii the border would be
    // cut off or bare corners would show.
    static constexpr double kRadius = 12;
    static constexpr int kMinimumTextWidth = 320;

    KitAlert(Icon icon, const QString &title, const QString &text, QWidget *parent)
        : QMessageBox(icon, title, text, NoButton, parent, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setContentsMargins(6, 6, 6, 6);
        // The signal reports changes only, so the first colours are taken here.
        applyColors();
        // The windows switch the theme's mode on the same signal; queued, the
        // alert takes its colours once they have.
        connect(
            &Appearance::shared(), &Appearance::effectiveAppearanceChanged, this, [this] { applyColors(); },
            Qt::QueuedConnection);
    }

    // The panel in the theme's current mode.
    void applyColors()
    {
        const PanelColors c = panelColors();
        // The colours go two ways: kept for paintEvent, which draws the panel, and written into
        // the sheet, which styles the labels and buttons.
        m_colors = c;
        QColor pressed = c.accent.darker(115);
        // The call with five strings fills %1 to %5 in one pass and leaves %6 for the number that
        // follows.
        setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: transparent; }"
                           "QLabel#qt_msgbox_label, QLabel#qt_msgbox_informativelabel { min-width: %6px; }"
                           "QPushButton { color: %1; background: %2; border: 1px solid %3;"
                           " border-radius: 8px; padding: 5px 18px; min-width: 64px; }"
                           "QPushButton:default { color: white; background: %4; border-color: %4; }"
                           "QPushButton:pressed { background: %5; color: white; }")
                .arg(rgba(c.text), rgba(c.background.lighter(104)), rgba(c.border), rgba(c.accent), rgba(pressed))
                .arg(kMinimumTextWidth));
        update();
    }

protected:
    // The base class's painting is not called; labels and buttons are child widgets and paint
    // themselves.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Layer panel;
        panel.backgroundColor = m_colors.background;
        panel.cornerRadius = kRadius;
        panel.borderWidth = 1;
        panel.borderColor = m_colors.border;
        panel.paint(painter, QRectF(rect()));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QMessageBox::resizeEvent(event);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        // The mask depends on the size, so each resize rebuilds it. It is made of whole pixels, so
        // the corners are cut without smoothing.
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }

private:
    PanelColors m_colors;
};

} // namespace

// A null pop-up is ignored. The sheet holds fixed colours, so a change of mode needs another call.
// Call it while the list is closed, because changing window flags hides an open window.
void UIUtil::setPopUpStyle(QComboBox *popUp)
{
    if (!popUp)
        return;
    const PanelColors c = panelColors();
    const MyUI myui = UIInfo::nsMyUI(QStringLiteral("sortby_button_font"));
    // An entry colour that is invalid or fully transparent gives way to the panel's text colour.
    const QColor text = myui.color().isValid() && myui.color().alpha() > 0 ? myui.color() : c.text;
    popUp->setFrame(false);
    // The list opens in a window of its own, without the window system's
    // frame; its square corners stay (a translucent window would show black
    // corners wherever no compositor runs).
    if (QWidget *container = popUp->view() ? popUp->view()->window() : nullptr;
        container && container != popUp->window())
        container->setWindowFlags(container->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    QColor listBorder = c.text;
    listBorder.setAlphaF(0.18f);
    popUp->setStyleSheet(
        QStringLiteral("QComboBox { color: %1; background: transparent; border: 2px solid %2; border-radius: 11px;"
                       " padding: 1px 8px 1px 12px; }"
                       "QComboBox::drop-down { border: none; width: 20px; }"
                       "QComboBox QAbstractItemView { color: %1; background: %3; border: 1px solid %5;"
                       " border-radius: 8px; padding: 4px; outline: 0;"
                       " selection-background-color: %4; selection-color: white; }")
            .arg(rgba(text), rgba(c.border), rgba(c.background), rgba(c.accent), rgba(listBorder)));
}

// The caller owns the box even when it names a parent, so the box must be destroyed before that
// parent.
std::unique_ptr<QMessageBox> UIUtil::makeMessageBox(const Alert &alert, QWidget *parent)
{
    QMessageBox::Icon icon = QMessageBox::Warning;
    if (alert.style == Alert::Style::Informational)
        icon = QMessageBox::Information;
    else if (alert.style == Alert::Style::Critical)
        icon = QMessageBox::Critical;
    // The message doubles as the window title, which the frameless panel does not draw.
    std::unique_ptr<QMessageBox> box = std::make_unique<KitAlert>(icon, alert.messageText, alert.messageText, parent);
    box->setInformativeText(alert.informativeText);
    if (!alert.iconName.isEmpty()) {
        // A name that yields no image leaves the style's icon in place.
        const QIcon image = Images::named(alert.iconName);
        if (!image.isNull())
            box->setIconPixmap(image.pixmap(64, 64));
    }
    // The first button is the affirmative one, shown rightmost.
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        QPushButton *b = box->addButton(alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        // Qt arranges buttons by role and platform style, so position on screen does not tell the
        // index; the property carries it to runModal.
        b->setProperty("alertIndex", int(i));
        // Push buttons in a dialog are auto-default, and a focused one would take Return.
        // Switching that off leaves Return to the chosen button; with -1 no index matches and no
        // button gets it.
        b->setAutoDefault(false);
        if (i == alert.returnKeyButton) {
            b->setAutoDefault(true);
            box->setDefaultButton(b);
        }
    }
    return box;
}

// Blocks until the alert is answered. If no button was clicked the result is -1. With an empty
// button list Qt adds an OK of its own, which has no index property and so counts as 0.
int UIUtil::runModal(const Alert &alert)
{
    if (g_presenter)
        return g_presenter(alert);
    const auto box = makeMessageBox(alert);
    box->exec();
    const QAbstractButton *clicked = box->clickedButton();
    return clicked ? clicked->property("alertIndex").toInt() : -1;
}

bool UIUtil::dialogOKCancel(const QString &question, const QString &text)
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.messageText = question;
    alert.informativeText = text;
    alert.buttons = {buttonTitle(QStringLiteral("Confirm")), buttonTitle(QStringLiteral("Cancel"))};
    alert.returnKeyButton = 1;
    // Cancel gives 1 and an alert closed without a button -1, so both count as a refusal.
    return runModal(alert) == 0;
}

bool UIUtil::dialogAlert(const QString &title, const QString &text)
{
    Alert alert;
    alert.style = Alert::Style::Informational;
    alert.messageText = title;
    alert.informativeText = text;
    alert.buttons = {buttonTitle(QStringLiteral("Confirmation"))};
    alert.returnKeyButton = 0;
    return runModal(alert) == 0;
}

void UIUtil::showEmptyInfoModule()
{
    // Style and Return key stay at their defaults: a warning whose only button, index 0, answers
    // Return.
    Alert alert;
    alert.messageText = QStringLiteral("ERROR");
    alert.informativeText = QStringLiteral("This category is empty!");
    alert.buttons = {QStringLiteral("OK")};
    runModal(alert);
}

void UIUtil::showOpenFileFail()
{
    Alert alert;
    alert.messageText = QStringLiteral("Open File Fail");
    alert.buttons = {QStringLiteral("OK")};
    alert.iconName = QStringLiteral("AppIcon");
    runModal(alert);
}

void UIUtil::openLink(const QUrl &url)
{
    // The order matters: an address that is no link returns before anything is opened, and one
    // that was opened returns too, so just a refused link reaches the alerts.
    if (!Workspace::isWebLink(url) || Workspace::openURL(url))
        return;
    const auto L = [](const QString &text) { return SwitchLanguageService::getLocalString(text); };
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
        // For a mailto link path() is the bare mail address, without the scheme or a subject in
        // the query, ready to be copied.
        dialogAlert(L(QStringLiteral("No mail program")),
                    L(QStringLiteral("No mail program could open this address:")) + QLatin1Char('\n') + url.path());
        return;
    }
    dialogAlert(L(QStringLiteral("No web browser")),
                L(QStringLiteral("No web browser could open this page:")) + QLatin1Char('\n') + url.toString());
}

void UIUtil::showFile(const QString &path)
{
    // Holds its own copy of the path, so it stays valid even if it is called after showFile has
    // returned.
    const auto tell = [path](bool shown) {
        if (shown)
            return;
        const auto L = [](const QString &text) { return SwitchLanguageService::getLocalString(text); };
        dialogAlert(L(QStringLiteral("No file manager")),
                    L(QStringLiteral("No file manager could show this file:")) + QLatin1Char('\n') + path);
    };
    // A false return is reported at once, other failures through the callback. selectFile must not
    // do both for one file, or the user would see two alerts.
    if (!Workspace::selectFile(path, {}, tell))
        tell(false);
}

void UIUtil::showCannotOpenFile()
{
    Alert alert;
    alert.messageText = QStringLiteral("ERROR");
    alert.informativeText = QStringLiteral("This file can not be opened!");
    alert.buttons = {QStringLiteral("OK")};
    alert.iconName = QStringLiteral("AppIcon");
    runModal(alert);
}

void UIUtil::setDialogPresenterForTesting(DialogPresenter presenter)
{
    // The presenter is global and outlasts the test that set it; passing an empty one brings the
    // real boxes back.
    g_presenter = std::move(presenter);
}
