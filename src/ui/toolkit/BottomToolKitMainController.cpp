/*
 * Fits the cleaning page's button grid to the toolkit module. A button's tag is turned into a
 * feature position by getFeatureTag, and featureWindow makes that tool's window on the first press
 * and returns the same one afterwards. The two layouts differ only in their outlets, scene table
 * and object name.
 */
#include "ui/toolkit/BottomToolKitMainController.h"

#include "core/OrderlyStop.h"
#include "ui/shell/SceneFactory.h"

#include <QApplication>

BottomToolKitMainController::BottomToolKitMainController(QList<Outlets> outlets, const QMap<int, QString> *windowNames,
                                                         QWidget *parent)
    : BottomCleanMainViewController(std::move(outlets), 4, parent, kToolKitIndex), m_windowNames(windowNames)
{}

int BottomToolKitMainController::getFeatureTag(int tag) const
{
    const int clean = classification.value(QStringLiteral("Clean"));
    // Counts as 0 when the registry has no module at that place, leaving the tag unchanged. With
    // four cleaning features, tag 4 is toolkit feature 0 and tag 6 is feature 2.
    const qsizetype cleaning = modelInfo().size() > clean ? modelInfo().at(clean)->featureInfo.size() : 0;
    return tag - int(cleaning);
}

QObject *BottomToolKitMainController::featureWindow(int tag, const ModuleInfoRef &module, const FeatureInfo &feature)
{
    if (!toolKitInitWindow().contains(tag)) {
        const QString storyboard = storyBoardToolKitDict.value(module->version);
        const QString scene = (m_windowNames ? *m_windowNames : toolKitProWindowNameDict).value(tag);
        QObject *made = SceneFactory::instantiate(storyboard, scene);
        // The cast gives null both for an object of another type and for no object at all, so one
        // test covers both.
        auto *window = dynamic_cast<ToolKitWindowProtocol *>(made);
        if (!window)
            zentidy::orderlyStop(QStringLiteral("the scene %1 of %2 is no toolkit window").arg(scene, storyboard));
        // Makes the page the owner: the windows go when it does.
        made->setParent(this);
        window->setFeatureInfo(feature);
        window->setModelInfo(module);
        QWidget *focus = QApplication::focusWidget();
        // Focus is passed on only when it lies in this page's own window; otherwise the tool gets
        // null.
        window->setFirstResponse(focus && focus->window() == this->window() ? focus : nullptr);
        toolKitInitWindow().insert(tag, window);
    }
    return toolKitInitWindow().value(tag)->windowController();
}

const QMap<int, QString> &BottomRegularToolKitMainController::toolKitRegularWindowNameDict()
{
    static const QMap<int, QString> names = [] {
        QMap<int, QString> map;
        // All seven tags share one scene, yet each gets its own window, because windows are kept
        // by tag.
        for (int tag = 4; tag <= 10; ++tag)
            map.insert(tag, QStringLiteral("ToolKitMainWindowController"));
        return map;
    }();
    // The page stores a pointer to this map, so it has to be static and outlive every page.
    return names;
}

QList<BottomCleanMainViewController::Outlets> BottomToolKitMainController::toolOutlets(bool ntfs)
{
    QList<Outlets> outlets{{"UninstallerBtn", "UninstallerBgView", "UninstallerBtnBgView"},
                           {"MaintenanceBtn", "MaintenanceBgView", "MaintenanceBtnBgView"},
                           {"PrivacyBtn", "PrivacyBgView", "PrivacyBtnBgView"},
                           {"FileManagerBtn", "FileManagerBgView", "FileManagerBtnBgView"},
                           {"HideBtn", "HideBgView", "HideBtnBgView"},
                           {"UnarchiverBtn", "UnarchiverBgView", "UnarchiverBtnBgView"},
                           {"WifiBtn", "WifiBgView", "WifiBtnBgView"}};
    // Index 3 puts the drive tool between Privacy and FileManager and moves the later buttons one
    // place on.
    if (ntfs)
        outlets.insert(3, {"USBBtn", "USBBgView", "USBBtnBgView"});
    return outlets;
}

BottomRegularToolKitMainController::BottomRegularToolKitMainController(QWidget *parent)
    : BottomToolKitMainController(toolOutlets(false), &toolKitRegularWindowNameDict(), parent)
{
    setObjectName(QStringLiteral("BottomRegularToolKitMainController"));
}

BottomProToolKitMainController::BottomProToolKitMainController(QWidget *parent)
    : BottomToolKitMainController(toolOutlets(true), nullptr, parent)
{
    setObjectName(QStringLiteral("BottomProToolKitMainController"));
}
