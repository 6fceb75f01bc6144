/*
 * Draws the main window's top bar and turns clicks and swipes on it into page changes. Clicks and
 * swipes both go through updateBtn, which moves the highlight and then has convertToNewView slide
 * the pages of the shared tab view. A module's finder serves as button key, index into the module
 * list and index of the page, so it has to match the module's position in all of them. Buttons are
 * built on the first appearance and rebuilt on a language change, with the current finder carrying
 * the selection across.
 */
#include "ui/shell/TopMainViewController.h"

#include "core/OrderlyStop.h"
#include "core/SettingInfo.h"
#include "platform/Appearance.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/BottomCommontTabViewController.h"
#include "ui/shell/RootMainViewController.h"
#include "ui/shell/RootMainWindowController.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QWheelEvent>

namespace {

// The button keeps the name of the image it shows.
void setImage(QAbstractButton *button, const QString &name)
{
    button->setIcon(Images::named(name));
    button->setProperty("imageName", name);
}

} // namespace

TopMainViewController::TopMainViewController(QWidget *parent) : SuperViewController(parent)
{
    setObjectName(QStringLiteral("TopMainViewController"));
}

int TopMainViewController::featureCustomWidth(int moduleCount)
{
    // Three modules or fewer get the minimum of 600; five get 1000.
    return qMax(600, 200 * moduleCount);
}

void TopMainViewController::loadView()
{
    setFixedHeight(kBarHeight);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole bar
    // in both of its branches.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_logoBtn = namedviews::make<BtnView>(this, "logoBtn");
    m_logoBtn->setIcon(Images::named(QStringLiteral("AppIcon")));
    m_logoBtn->setIconSize(QSize(40, 40));
    m_logoBtn->setAutoRaise(true);
    m_logoBtn->setGeometry(24, (kBarHeight - 48) / 2, 48, 48);

    m_productName = namedviews::make<QLabel>(this, "productName");
    m_productName->setGeometry(76, (kBarHeight - 30) / 2, 150, 30);

    m_featureCustomView = namedviews::make<QWidget>(this, "featureCustomView");
    // The width is taken from the module list once, at load, so a list set later does not widen
    // the container.
    m_featureCustomView->resize(featureCustomWidth(int(modelInfo().size())), kContainerHeight);

    m_transitView = namedviews::make<QWidget>(this, "transitView");
    m_transitView->setAutoFillBackground(true);
    relayoutOnResize(this, [this] { placeContainer(); });
}

void TopMainViewController::placeContainer()
{
    // Centres the container and rests it on the bar's bottom edge: a 600 wide container in a 1000
    // wide bar starts at x 200.
    m_featureCustomView->move((width() - m_featureCustomView->width()) / 2, kBarHeight - kContainerHeight);
    m_transitView->setGeometry(0, height() - 1, width(), 1);
}

void TopMainViewController::viewWillAppear()
{
    SuperViewController::viewWillAppear();
    // The bar can appear many times; the check keeps a second set of buttons from being stacked on
    // the first.
    if (m_btnArray.isEmpty())
        setTopBtn();
    setView();
    // Comes after the buttons are made, because it also restyles their titles.
    updateWindowStyleView();
}

void TopMainViewController::setView()
{
    m_productName->setText(SettingInfo::valueOf(QStringLiteral("product_name")));
    UIUtil::setTextAttribute(m_productName, UIInfo::nsMyUI(QStringLiteral("top_productname_font")), Qt::AlignHCenter);
    m_logoBtn->setFocusPolicy(Qt::NoFocus);
}

QPointF TopMainViewController::calculateFrame(int bi, int bcount, double halfWidth)
{
    const double y = 6;
    if (bcount <= 1)
        return {halfWidth - 30, y};
    const int d = bcount / 2;
    // An odd count puts the middle button at the centre and the others 150 apart. Three modules in
    // a 600 wide container (half 300) get x 120, 270 and 420.
    if (bcount % 2 == 1)
        return {halfWidth - 30 + 150.0 * (bi - d), y};
    if (bi < d)
        return {halfWidth + 60 - 150.0 * (d - bi), y};
    return {halfWidth + 90 + 150.0 * (bi - d), y};
}

double TopMainViewController::getLabelWidth(const QString &title, const QString &uiname)
{
    const MyUI myui = UIInfo::nsMyUI(uiname);
    // Without a usable font there is nothing to measure, so a fixed width stands in.
    if (!UIUtil::hasFont(myui))
        return 45;
    return QFontMetricsF(UIUtil::fontOf(myui)).horizontalAdvance(title);
}

void TopMainViewController::styleTitle(const ModuleButton &entry, bool selected)
{
    if (!entry.button || !entry.module)
        return;
    // Looks the title up again in the current language but leaves picture and bar alone;
    // showChosen does the reverse, keeping the text and changing the other two.
    const QString key = selected ? QStringLiteral("top_select_btn_font") : QStringLiteral("top_unselect_btn_font");
    UIUtil::setBtnAttribute(entry.button, SwitchLanguageService::getLocalString(entry.module->title),
                            UIInfo::nsMyUI(key));
}

void TopMainViewController::showChosen(const ModuleButton &entry, bool chosen)
{
    if (entry.bar)
        entry.bar->setVisible(chosen);
    if (!entry.button)
        return;
    const QString key = chosen ? QStringLiteral("top_select_btn_font") : QStringLiteral("top_unselect_btn_font");
    UIUtil::setBtnAttribute(entry.button, entry.button->text(), UIInfo::nsMyUI(key));
    // The chosen module's picture is its "c" twin.
    setImage(entry.button, (chosen ? QStringLiteral("c") : QString()) + entry.module->image);
}

void TopMainViewController::setTopBtn()
{
    const auto modules = modelInfo();
    const int n = int(modules.size());
    const double half = m_featureCustomView->width() / 2.0;
    const int containerHeight = m_featureCustomView->height();
    const QColor barColor = UIInfo::nsColor(QStringLiteral("top_select_btn_font"));
    const MyUI selectedFont = UIInfo::nsMyUI(QStringLiteral("top_select_btn_font"));
    const MyUI unselectedFont = UIInfo::nsMyUI(QStringLiteral("top_unselect_btn_font"));

    for (int i = 0; i < n; ++i) {
        const ModuleInfoRef &m = modules[i];
        const QPointF origin = calculateFrame(i, n, half);
        // Frames are given from the container's bottom; widgets count from its top.
        auto *button = new BtnView(m_featureCustomView);
        button->setGeometry(int(origin.x()), containerHeight - int(origin.y()) - kButtonHeight, kButtonWidth,
                            kButtonHeight);
        const QString title = SwitchLanguageService::getLocalString(m->title);
        // Measured in the selected font even for unselected modules, since the bar is visible only
        // under the chosen one.
        const double w = getLabelWidth(title, QStringLiteral("top_select_btn_font"));

        auto *bar = new QWidget(m_featureCustomView);
        const double midX = origin.x() + kButtonWidth / 2.0;
        // An empty title measures 0, so the width is held at 1 or more.
        bar->setGeometry(qRound(midX - w / 2), containerHeight - 3, qMax(1, qRound(w)), 3);
        bar->setStyleSheet(QStringLiteral("background-color: rgba(%1,%2,%3,%4); border-radius: 1px;")
                               .arg(barColor.red())
                               .arg(barColor.green())
                               .arg(barColor.blue())
                               .arg(barColor.alphaF()));
        bar->setAttribute(Qt::WA_StyledBackground);

        // The current finder outlives a rebuild, so after a language change the same module is
        // highlighted again.
        const bool selected = m->finder == m_currentBtnFinder;
        if (selected) {
            setImage(button, QStringLiteral("c") + m->image);
            UIUtil::setBtnAttribute(button, title, selectedFont);
            m_currentBtnFinder = m->finder;
            bar->show();
        } else {
            setImage(button, m->image);
            UIUtil::setBtnAttribute(button, title, unselectedFont);
            bar->hide();
        }
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(36, 36));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // btnEvent reads this tag back to learn which module was clicked.
        button->setProperty("tag", qint64(m->finder));
        button->setObjectName(QStringLiteral("moduleButton%1").arg(m->finder));
        connect(button, &QAbstractButton::clicked, this, [this, button] { btnEvent(button); });
        // A child added to a parent that is already visible stays hidden until shown, as happens
        // when a language change rebuilds the bar.
        button->show();

        m_btnArray.insert(m->finder, {button, bar, m});
    }
}

void TopMainViewController::updateWindowStyleView()
{
    const QString name = RootMainWindowController::mainAppearanceName();
    // Whole-name equality, unlike the colour model's substring test.
    if (name == Appearance::darkAqua) {
        m_darkBackground = true;
        // Kept for paintEvent, which uses the gradient only while the dark flag is set.
        m_gradient = UIInfo::nsGradualColor(QStringLiteral("top_bg_gradual"));
        m_transitView->hide();
    } else {
        m_darkBackground = false;
        m_transitView->show();
        setWindowColor(m_transitView, UIInfo::nsColor(QStringLiteral("top_transit_view_color")));
    }
    // An appearance change can alter the title fonts' colours, so each title is styled again; its
    // key tells whether it is the selected one.
    for (auto it = m_btnArray.cbegin(); it != m_btnArray.cend(); ++it)
        styleTitle(it.value(), it.key() == m_currentBtnFinder);
    update();
}

void TopMainViewController::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    if (m_darkBackground)
        painter.fillRect(rect(), UIUtil::getLayer(QRectF(rect()), m_gradient, {0.0, 1.0}, {0, 0}, {1, 1}));
    else
        painter.fillRect(rect(), Qt::white);
}

void TopMainViewController::btnEvent(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    if (!button)
        return;
    const qint64 tag = button->property("tag").toLongLong();
    // A click on the current module stops here, without queuing a change.
    if (tag == m_currentBtnFinder)
        return;
    updateBtn(m_currentBtnFinder, tag);
}

void TopMainViewController::updateBtn(qint64 oldFinder, qint64 newFinder)
{
    // Queued, so the change runs from the event loop after the click or wheel handler has
    // returned. Until then m_currentBtnFinder keeps its old value, and the checks inside see the
    // buttons as they are at that later time.
    QMetaObject::invokeMethod(
        this,
        [this, oldFinder, newFinder] {
            // A move between equal positions, or to a position without a
            // button, has no page to go to.
            if (oldFinder == newFinder || !m_btnArray.contains(newFinder))
                return;
            // The old position may have no button, in which case there is no highlight to take
            // away.
            if (m_btnArray.contains(oldFinder))
                showChosen(m_btnArray[oldFinder], false);
            showChosen(m_btnArray[newFinder], true);
            m_currentBtnFinder = newFinder;
            convertToNewView(oldFinder, newFinder);
        },
        Qt::QueuedConnection);
}

void TopMainViewController::convertToNewView(qint64 oldFinder, qint64 newFinder)
{
    TabViewController *tabs = RootMainViewController::bottomTabViewController;
    if (!tabs)
        return;
    const auto modules = modelInfo();
    if (newFinder < 0 || newFinder >= modules.size())
        return;

    // Without a Status module, index 0 is treated as the status page.
    qint64 statusIndex = 0;
    for (const ModuleInfoRef &m : modules)
        if (m->kind == ModuleKind::Status)
            statusIndex = m->finder;
    const QString version = modules[newFinder]->version;
    // Only the numbers are compared: 0 to 2 slides left, while a wrap from 2 to 0 slides right.
    const auto options =
        oldFinder < newFinder ? TabViewController::Transition::SlideLeft : TabViewController::Transition::SlideRight;

    ViewController *oldPage = tabs->childViewController(int(oldFinder));
    ViewController *newPage = tabs->childViewController(int(newFinder));
    if (!newPage)
        return;
    // Null passes through as null; a page that exists but is of another type leads to the orderly
    // stop.
    auto asPage = [](ViewController *page) {
        auto *variants = qobject_cast<BottomCommontTabViewController *>(page);
        if (page && !variants)
            zentidy::orderlyStop(
                QStringLiteral("the main window's page %1 is not a cleaning or toolkit page").arg(page->objectName()));
        return variants;
    };
    // The old page is cast only for its type check; the result is not used. The status page is
    // exempt because it has no edition variants.
    if (oldFinder != statusIndex)
        asPage(oldPage);
    // Set before the transition starts, so the page has its edition by the time it is shown.
    if (newFinder != statusIndex)
        asPage(newPage)->version = version;

    // The completion may run after the slide, when the tab view could be gone, hence the guarded
    // pointer. It selects the page because the transition itself does not change the index.
    QPointer<TabViewController> target(tabs);
    tabs->transition(oldPage, newPage, options, [target, newFinder] {
        if (target)
            target->setSelectedTabViewItemIndex(int(newFinder));
    });
}

void TopMainViewController::swipe(double horizontalDelta)
{
    const qint64 n = modelInfo().size();
    if (n == 0)
        return;
    const qint64 c = m_currentBtnFinder;
    qint64 next;
    // Negative movement goes forward, anything else goes back, and both wrap. With three modules,
    // forward from 2 gives 0 and back from 0 gives 2; with one module the result equals the
    // current position and updateBtn drops it.
    if (horizontalDelta < 0)
        next = c + 1 >= n ? 0 : c + 1;
    else
        next = c - 1 < 0 ? n - 1 : c - 1;
    updateBtn(c, next);
}

void TopMainViewController::wheelEvent(QWheelEvent *event)
{
    SuperViewController::wheelEvent(event);
    // Only the first momentum event counts, so one flick moves one page however many events
    // follow.
    if (m_swipe.momentumPhase(event) == SwipeTracker::Began)
        swipe(SwipeTracker::horizontalDelta(event));
}

void TopMainViewController::SwitchLanguage()
{
    for (const ModuleButton &entry : std::as_const(m_btnArray)) {
        if (entry.button) {
            entry.button->hide();
            entry.button->deleteLater();
            // deleteLater leaves the old widgets alive until the event loop runs, so they are
            // detached at once; the new buttons reuse their object names under the same container.
            entry.button->setParent(nullptr);
        }
        if (entry.bar) {
            entry.bar->hide();
            entry.bar->deleteLater();
            entry.bar->setParent(nullptr);
        }
    }
    // Emptied before the rebuild, so no entry of a module that has left the list remains.
    m_btnArray.clear();
    setTopBtn();
}
