/*
 * Supplies the texts for button usage events: fixed event names, and titles made by adding a
 * suffix to a caller's text or to a module's title. Module titles are looked up by index in
 * AppModuleService's list on each call, so an index has meaning only against that list's order.
 */
#include "engines/usage/TelvaneEvent.h"

#include "core/AppModuleService.h"

const QString TelvaneEvent::menuButton = QStringLiteral("MenuButtonEvent");
const QString TelvaneEvent::scanButton = QStringLiteral("ScanButtonEvent");
const QString TelvaneEvent::reviewButton = QStringLiteral("RE-ViewButtonEvent");
const QString TelvaneEvent::rescanButton = QStringLiteral("RE-ScanButtonEvent");
const QString TelvaneEvent::backButton = QStringLiteral("BackButtonEvent");
const QString TelvaneEvent::cleanButton = QStringLiteral("CleanButtonEvent");
const QString TelvaneEvent::categoryButton = QStringLiteral("CategoryButtonEvent");
const QString TelvaneEvent::changePathButton = QStringLiteral("ChangePathEvent");
const QString TelvaneEvent::languageButton = QStringLiteral("LanguageEvent");
const QString TelvaneEvent::searchButton = QStringLiteral("SearchEvent");

namespace {

// The index is zero-based: with three modules, 0 to 2 are valid. Q_ASSERT is compiled out under
// QT_NO_DEBUG, so callers must keep to the range themselves.
QString moduleTitle(qint64 module)
{
    const QList<Module> &modules = AppModuleService::appModules();
    Q_ASSERT(module >= 0 && module < modules.size());
    return modules.at(module).title;
}

} // namespace

// The suffix carries its own leading space: "Disk" gives "Disk Menu Button".
QString TelvaneEvent::getMenuButtonName(const QString &title)
{
    return title + QStringLiteral(" Menu Button");
}
QString TelvaneEvent::getCleanButtonName(const QString &title)
{
    return title + QStringLiteral(" Clean Button");
}
QString TelvaneEvent::getBackButtonName(const QString &title)
{
    return title + QStringLiteral(" Back Button");
}
QString TelvaneEvent::getScanButtonName(const QString &title)
{
    return title + QStringLiteral(" Scan Button");
}
QString TelvaneEvent::getReScanButtonName(const QString &title)
{
    return title + QStringLiteral(" Rescan Button");
}

QString TelvaneEvent::getReviewButtonName(qint64 module)
{
    return moduleTitle(module) + QStringLiteral(" Review Button");
}

QString TelvaneEvent::getCategoryScanButtonName(qint64 module, qint64 cateIndex)
{
    const QList<Module> &modules = AppModuleService::appModules();
    Q_ASSERT(module >= 0 && module < modules.size());
    const auto &categories = modules.at(module).categories;
    // Without a category list the fixed name is returned before cateIndex is checked, so its value
    // doesn't matter then. A list that is present but empty passes this test and has no valid
    // index.
    if (!categories)
        return QStringLiteral("None Category Button");
    Q_ASSERT(cateIndex >= 0 && cateIndex < categories->size());
    return categories->at(cateIndex).title + QStringLiteral(" Category Button");
}

QString TelvaneEvent::getChangePathButtonName(qint64 module)
{
    return moduleTitle(module) + QStringLiteral(" ChangePath Button");
}

QString TelvaneEvent::getLanguageButtonName(const QString &language)
{
    return language + QStringLiteral(" ChangePath Button");
}

QString TelvaneEvent::getSearchButtonName(qint64 module)
{
    return moduleTitle(module) + QStringLiteral(" search Button");
}
