/*
 * Binds the shared list screen to a toolkit window, whose feature record holds the applications,
 * the title and the module index. On appearing, the page loads its widgets, paints them and then
 * fills the lists; it hides the window's top bar while shown and restores it on leaving. The two
 * ways out are shut while a clean runs.
 */
#include "ui/uninstaller/UninstallerDetailViewController.h"

#include "core/DispatchQueue.h"
#include "ui/kit/BtnView.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitRootViewController.h"

#include <QLineEdit>
#include <QSplitter>

UninstallerDetailViewController::UninstallerDetailViewController(QWidget *parent)
    : UninstallerListViewController(parent)
{
    setObjectName(QStringLiteral("UninstallerDetailViewController"));
}

QList<CategoryInfo> UninstallerDetailViewController::listCategories() const
{
    return windowCategories();
}

// The record is read as a copy, changed and handed back; changing the copy alone would leave the
// window with the old marks. Without a window or a record the new list is dropped.
void UninstallerDetailViewController::setListCategories(const QList<CategoryInfo> &categories)
{
    ToolKitWindowProtocol *window = toolkitWindow();
    std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (!feature)
        return;
    feature->categoryInfo = categories;
    window->setFeatureInfo(std::move(feature));
}

qint64 UninstallerDetailViewController::cleanFeatureIndex() const
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    return feature ? feature->finder : 0;
}

void UninstallerDetailViewController::buildViews()
{
    UninstallerListViewController::buildViews();
    connect(backBtn, &QAbstractButton::clicked, this, &UninstallerDetailViewController::backAction);
    connect(homeBtn, &QAbstractButton::clicked, this, &UninstallerDetailViewController::backHomeAction);
}

void UninstallerDetailViewController::initData()
{
    windowDelegate = toolkitWindow();
    UninstallerListViewController::initData();
}

void UninstallerDetailViewController::backAction()
{
    if (isCleaning())
        return;
    showScreen(statusEnum::overview, TabViewController::Transition::SlideRight);
}

void UninstallerDetailViewController::backHomeAction()
{
    if (isCleaning())
        return;
    // window() returns this page itself when it has no parent window, and null is passed then.
    backToMainWindow(window() != this ? window() : nullptr);
}

// The top bar is the first pane of the root screen's splitter. A page without a root screen or an
// empty splitter changes nothing.
void UninstallerDetailViewController::showTopBar(bool shown)
{
    ToolKitRootViewController *root = rootScreen();
    QSplitter *split = root ? root->splitView.data() : nullptr;
    if (split && split->count() > 0 && split->widget(0))
        split->widget(0)->setVisible(shown);
}

void UninstallerDetailViewController::viewWillAppear()
{
    // Calls the toolkit base directly and then sets its own order: the widgets must be loaded
    // before searchField is touched, and setView comes before initData.
    ToolKitSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    searchField->hide();
    setView();
    initData();
}

void UninstallerDetailViewController::viewDidAppear()
{
    UninstallerListViewController::viewDidAppear();
    showTopBar(false);
    // The field reappears on a later turn of the main queue. The page may be destroyed by then, so
    // the block holds a weak pointer and checks it.
    QPointer<UninstallerDetailViewController> self(this);
    DispatchQueue::main()->async([self] {
        if (self)
            self->searchField->show();
    });
}

void UninstallerDetailViewController::viewDidDisappear()
{
    showTopBar(true);
    UninstallerListViewController::viewDidDisappear();
}

void UninstallerDetailViewController::setDrakTopShadowView()
{
    UninstallerListViewController::setDrakTopShadowView();
    QPointer<UninstallerDetailViewController> self(this);
    DispatchQueue::main()->async([self] {
        if (self)
            self->searchField->show();
    });
}

void UninstallerDetailViewController::updateView()
{
    ToolKitBottomViewTabViewController *tabs = tabController();
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (!tabs || !feature)
        return;
    const int index = tabFor(feature->title, statusEnum::overview);
    // The cast gives null for a missing child or one without the protocol, so only a scan page
    // that answers updateView is told.
    if (auto *dark = dynamic_cast<DarkBottomProtocol *>(tabs->childViewController(index));
        dark && dark->respondsToUpdateView())
        dark->updateView();
}
