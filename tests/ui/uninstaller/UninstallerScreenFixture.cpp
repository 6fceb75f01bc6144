/*
 * Drives the uninstaller's screens through their own buttons and list views, over a temporary
 * environment built for each test. A test writes desktop entries and leftover folders first, then
 * calls openUninstaller, which sets the `window` that the page accessors read. From there
 * scanToCompletion and then view lead to the result page, whose lists the click helpers operate.
 * Helpers find rows by title in the data sources' filtered lists and settle the event loop after
 * acting. Dialogs raised on the way record their texts in `dialogTexts` and take replies from
 * `answers`.
 */
#include "UninstallerScreenFixture.h"

#include "core/Service.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIUtil.h"
#include "ui/uninstaller/NotificationService.h"
#include "ui/uninstaller/UninstallerDetailDD.h"
#include "ui/uninstaller/UninstallerDetailViewController.h"
#include "ui/uninstaller/UninstallerScanOverViewController.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace uninstallertest {

void UninstallerScreenTest::SetUp()
{
    env = std::make_unique<toolkittest::ToolKitEnvironment>();
    testsupport::makeDir(home());
    Service::ScanStatus::resetForTesting();
    registerUninstallerScenes();
    // Replies are taken from the front, one per alert, so a test lists them in the order the
    // dialogs appear; an empty list replies 0. The callback captures this fixture, so TearDown has
    // to unset it before the fixture goes away.
    UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
        dialogTexts << alert.messageText << alert.informativeText;
        return answers.isEmpty() ? 0 : answers.takeFirst();
    });
}

void UninstallerScreenTest::TearDown()
{
    if (window)
        window->close();
    // Lets the events that closing has queued run while the environment still exists.
    settle();
    env.reset();
    Service::ScanStatus::resetForTesting();
    UIUtil::setDialogPresenterForTesting({});
}

QString UninstallerScreenTest::home(const QString &relative) const
{
    const QString h = Paths::current().home();
    return relative.isEmpty() ? h : h + QLatin1Char('/') + relative;
}

QString UninstallerScreenTest::root(const QString &relative) const
{
    // Unlike home(), this adds the slash even when `relative` is empty.
    return Paths::current().root() + QLatin1Char('/') + relative;
}

void UninstallerScreenTest::makeEntry(const QString &path, const QString &name)
{
    // The single arg() call fills all three %1 places: the name "Foo" gives Name=Foo, Exec=Foo and
    // StartupWMClass=Foo.
    testsupport::writeFile(
        path,
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%1\nStartupWMClass=%1\n").arg(name).toUtf8());
}

void UninstallerScreenTest::makeLeftover(const QString &folder, qint64 bytes)
{
    // Written out: a leftover takes blocks on the disk, as a real one does.
    testsupport::writeFile(folder + QStringLiteral("/data"), QByteArray(bytes, 'd'));
}

ToolKitMainWindowController *UninstallerScreenTest::openUninstaller(std::optional<FeatureInfo> feature)
{
    window = env->openWindow(
        feature ? feature : std::optional(toolkittest::ToolKitEnvironment::tool(QStringLiteral("Uninstaller"))));
    settle();
    return window;
}

std::optional<FeatureInfo> UninstallerScreenTest::feature() const
{
    return window ? window->featureInfo() : std::nullopt;
}

// The page is looked up by its fixed tab index, so openUninstaller must have run. The cast gives
// null if tab 9 holds another class.
UninstallerScanOverViewController *UninstallerScreenTest::scanPage() const
{
    return qobject_cast<UninstallerScanOverViewController *>(
        toolkittest::ToolKitEnvironment::tabsOf(window)->childViewController(9));
}

UninstallerDetailViewController *UninstallerScreenTest::resultPage() const
{
    return qobject_cast<UninstallerDetailViewController *>(
        toolkittest::ToolKitEnvironment::tabsOf(window)->childViewController(10));
}

int UninstallerScreenTest::selectedTab() const
{
    return toolkittest::ToolKitEnvironment::tabsOf(window)->selectedTabViewItemIndex();
}

bool UninstallerScreenTest::scanToCompletion()
{
    UninstallerScanOverViewController *page = scanPage();
    page->scanBtn->click();
    const bool done = testsupport::spinUntil([page] { return page->scanDoneStatus == 1; });
    settle();
    return done;
}

// Clicks the same button that starts a scan, so it is meant to follow a finished scanToCompletion.
// Null means the click did not lead to tab 10.
UninstallerDetailViewController *UninstallerScreenTest::view()
{
    scanPage()->scanBtn->click();
    settle();
    return selectedTab() == 10 ? resultPage() : nullptr;
}

void UninstallerScreenTest::settle()
{
    // Handling one event may post more, hence several passes. The fixed count keeps a repeating
    // timer or animation from holding the test here forever.
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

QStringList UninstallerScreenTest::shownApplications(UninstallerListViewController *screen)
{
    QStringList titles;
    if (screen->categoryTableDD)
        for (const CategoryInfo &c : std::as_const(screen->categoryTableDD->filterCategories))
            titles << c.title;
    return titles;
}

QStringList UninstallerScreenTest::shownItems(UninstallerListViewController *screen)
{
    QStringList titles;
    if (screen->detailOutlineDD)
        for (const DetailInfoRef &d : std::as_const(screen->detailOutlineDD->filterDetailsList))
            titles << d->title;
    return titles;
}

namespace {

QModelIndex applicationRow(UninstallerListViewController *screen, const QString &title)
{
    // Relies on table rows following the order of filterCategories. An unknown title gives -1 and
    // so an invalid index; of equal titles, the first is used.
    const int row = int(UninstallerScreenTest::shownApplications(screen).indexOf(title));
    return row < 0 ? QModelIndex() : screen->categoryTableView->model()->index(row, 0);
}

} // namespace

void UninstallerScreenTest::clickApplication(UninstallerListViewController *screen, const QString &title)
{
    const QModelIndex index = applicationRow(screen, title);
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_TRUE(index.isValid()) << title.toStdString();
    screen->categoryTableView->scrollTo(index);
    settle();
    // visualRect is in viewport coordinates, so it is read only after scrolling has settled. The
    // click lands 27 pixels from the row's left edge, while chooseApplication clicks the middle of
    // the row.
    const QRect row = screen->categoryTableView->visualRect(index);
    QTest::mouseClick(screen->categoryTableView->viewport(), Qt::LeftButton, {},
                      row.topLeft() + QPoint(27, row.height() / 2));
    settle();
}

void UninstallerScreenTest::chooseApplication(UninstallerListViewController *screen, const QString &title)
{
    const QModelIndex index = applicationRow(screen, title);
    ASSERT_TRUE(index.isValid()) << title.toStdString();
    // Nothing scrolls here, so the row must already be in view for the click to hit it.
    const QRect row = screen->categoryTableView->visualRect(index);
    QTest::mouseClick(screen->categoryTableView->viewport(), Qt::LeftButton, {},
                      row.topLeft() + QPoint(row.width() / 2, row.height() / 2));
    settle();
}

void UninstallerScreenTest::clickItem(UninstallerListViewController *screen, const QString &title)
{
    OutlineView *outline = screen->detailOutlineView;
    const int row = int(shownItems(screen).indexOf(title));
    ASSERT_GE(row, 0) << title.toStdString();
    // No parent index is given, so only top-level rows can be reached.
    const QModelIndex index = outline->model()->index(row, 0);
    outline->scrollTo(index);
    settle();
    const QRect rect = outline->visualRect(index);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(23, rect.height() / 2));
    settle();
}

void UninstallerScreenTest::pickSort(UninstallerListViewController *screen, const QString &title)
{
    QComboBox *sort = screen->sortBtn;
    sort->setCurrentIndex(sort->findText(title));
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand.
    emit sort->activated(sort->currentIndex());
    settle();
}

bool UninstallerScreenTest::cleanAndWait(UninstallerListViewController *screen)
{
    screen->cleanBtn->click();
    // True says only that no clean is running, which also holds if the click never started one.
    // Replies for any dialogs must be in `answers` beforehand.
    const bool done = testsupport::spinUntil([screen] { return !screen->isCleaning(); });
    settle();
    return done;
}

} // namespace uninstallertest
