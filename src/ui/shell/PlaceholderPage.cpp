/*
 * Paints an empty page's background and shows or hides the strip along its top edge. loadView()
 * builds the strip hidden; each viewWillAppear() sets the background colour and the strip again,
 * so calling it once more is enough to follow a changed appearance.
 */
#include "ui/shell/PlaceholderPage.h"

#include "platform/Appearance.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/kit/UIInfo.h"
#include "ui/shell/RootMainWindowController.h"

PlaceholderPage::PlaceholderPage(const QString &sceneName, QWidget *parent) : SuperViewController(parent)
{
    setObjectName(sceneName);
}

void PlaceholderPage::loadView()
{
    setAutoFillBackground(true);
    m_shadow = namedviews::make<QWidget>(this, "topShadowView");
    m_shadow->setAutoFillBackground(true);
    m_shadow->hide();
    // The strip is in no layout, so its width has to follow the page here.
    relayoutOnResize(this, [this] { m_shadow->setGeometry(0, 0, width(), 2); });
}

void PlaceholderPage::viewWillAppear()
{
    SuperViewController::viewWillAppear();
    setWindowColor(this, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    setDrakTopShadowView();
}

void PlaceholderPage::setDrakTopShadowView()
{
    const QString name = RootMainWindowController::mainAppearanceName();
    showTopShadow(m_shadow, name.contains(QLatin1String("NSAppearanceNameDarkAqua")));
}

PlaceholderScreen::PlaceholderScreen(const QString &sceneName, QWidget *parent) : ViewController(parent)
{
    setObjectName(sceneName);
}
