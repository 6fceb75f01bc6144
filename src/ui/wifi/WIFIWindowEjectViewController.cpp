/*
 * Asks for a network's password and joins that network off the main thread. okAction, reached by
 * the button or the Return key, runs WIFIService::joinWIFI on the global queue and then goes back
 * to the main queue to store the network, update the list in reloadController and close the
 * prompt. m_joining is touched only on the main thread and admits one join at a time. The prompt
 * may be gone before a join ends, so the work carries its own copies and a QPointer to the page.
 */
#include "ui/wifi/WIFIWindowEjectViewController.h"

#include "core/DispatchQueue.h"
#include "engines/wifi/WIFIService.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/wifi/WIFIInfoViewController.h"
#include "ui/wifi/WifiScreens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

WIFIWindowController::WIFIWindowController(QObject *parent)
    : ToolWindow([] { return new WIFIWindowEjectViewController; }, parent)
{}

WIFIWindowEjectViewController::WIFIWindowEjectViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("WIFIWindowEjectViewController"));
    m_ssid = ssid;
}

WIFIWindowEjectViewController::~WIFIWindowEjectViewController()
{
    // The typed password does not outlive the prompt.
    if (enterPasswordTextField)
        enterPasswordTextField->clear();
}

// Usable before and after loadView. Before it the label is null and only the name is kept;
// loadView then ends by calling this again to fill in the title.
void WIFIWindowEjectViewController::setSsid(const QString &network)
{
    m_ssid = network;
    if (titleTextField)
        titleTextField->setText(QStringLiteral("Enter the password of \"%1\"").arg(m_ssid));
}

void WIFIWindowEjectViewController::loadView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    titleTextField = namedviews::makeLabel(this, "titleTextField");
    titleTextField->setWordWrap(true);
    enterPasswordTextField = namedviews::make<QLineEdit>(this, "enterPasswordTextField");
    enterPasswordTextField->setEchoMode(QLineEdit::Password);
    okBtn = new QPushButton(QStringLiteral("OK"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    okBtn->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okBtn);
    layout->addWidget(titleTextField);
    layout->addWidget(enterPasswordTextField);
    layout->addLayout(buttons);
    connect(okBtn, &QPushButton::clicked, this, [this] { okAction(); });
    connect(enterPasswordTextField, &QLineEdit::returnPressed, this, [this] { okAction(); });
    setSsid(m_ssid);
}

void WIFIWindowEjectViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    setWindowWithoutTitle();
    wifiscreens::setBackground(this, UIInfo::nsColor(QStringLiteral("wifi_sweepview_subwindow_top_bg_color")));
    UIUtil::setTextAttribute(titleTextField, UIInfo::nsMyUI(QStringLiteral("wifi_sweepview_name_textfield_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
}

void WIFIWindowEjectViewController::setWindowWithoutTitle()
{
    // window() returns the widget itself when it sits in no other window, and then there is no
    // title to set.
    QWidget *w = window();
    if (!w || w == this)
        return;
    w->setWindowTitle(m_ssid);
}

void WIFIWindowEjectViewController::okAction()
{
    if (m_joining)
        return;
    m_joining = true;
    okBtn->setEnabled(false);
    enterPasswordTextField->setEnabled(false);
    // Name and password are copied here because widgets may only be read on the main thread. The
    // worker passes the QPointer along without looking at it.
    const QString network = m_ssid;
    const QString password = enterPasswordTextField->text();
    QPointer<WIFIWindowEjectViewController> self(this);
    // A join scans and waits for the association: never on this thread.
    DispatchQueue::global()->async([self, network, password] {
        QString address, failure;
        const bool joined = WIFIService::joinWIFI(network, password, &address, &failure);
        DispatchQueue::main()->async([self, network, password, address, joined, failure] {
            // This comes before the check of self, so a joined network is stored even if the
            // prompt was closed meanwhile. The stored list is read afresh and the network added to
            // it.
            if (joined) {
                auto [dict, ok, message] = WIFIService::decrytWifiPlistInfo();
                Q_UNUSED(ok);
                Q_UNUSED(message);
                WIFIService::addJoinedNetwork(dict, network, address, password);
            }
            // With the prompt gone, the list is not updated, joinEnded is not emitted and a
            // failure is not reported.
            if (!self)
                return;
            self->m_joining = false;
            if (joined && self->reloadController) {
                // The joined network's row now carries the typed password.
                for (const WIFIInfos::Row &row : self->reloadController->shownRows())
                    if (row->ssid == network)
                        row->password = password;
                self->reloadController->reloadTableView();
            }
            // Listeners are told while the page is still open, with m_joining already reset and
            // the list already reloaded.
            emit self->joinEnded(joined);
            self->enterPasswordTextField->clear();
            // The prompt closes after a failed join too. The alert follows and uses the block's
            // own copy of the message, so it needs nothing from the page.
            if (QWidget *w = self->window(); w && w != self.data())
                w->close();
            if (!failure.isEmpty())
                UIUtil::dialogAlert(wifiscreens::L(QStringLiteral("Error")), failure);
        });
    });
}
