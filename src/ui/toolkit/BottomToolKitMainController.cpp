#include "ui/toolkit/BottomToolKitMainController.h"

#include "core/DispatchQueue.h"
#include "core/OrderlyStop.h"
#include "engines/usage/TelvaneController.h"
#include "engines/usage/TelvaneEvent.h"
#include "ui/kit/MainBtnView.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/WindowController.h"

#include <QApplication>

BottomToolKitMainController::BottomToolKitMainController(QList<Outlets> outlets, const QMap<int, QString> *windowNames,
                                                         QWidget *parent)
    : BottomCleanMainViewController(std::move(outlets), 4, parent, kToolKitIndex), m_windowNames(windowNames)
{
}

int BottomToolKitMainController::getFeatureTag(int tag) const
{
    const int clean = classification.value(QStringLiteral("Clean"));
    const qsizetype cleaning = modelInfo().size() > clean ? modelInfo().at(clean)->featureInfo.size() : 0;
    return tag - int(cleaning);
}

void BottomToolKitMainController::handleEvent(QObject *sender)
{
    auto *button = qobject_cast<MainBtnView *>(sender);
    if (!button || modelInfo().size() <= featureIndex)
        return;
    const int tag = tagOf(button);
    const ModuleInfoRef module = modelInfo().at(featureIndex);
    const int index = getFeatureTag(tag);
    if (index < 0 || index >= module->featureInfo.size())
        return;
    if (!toolKitInitWindow().contains(tag)) {
        const QString storyboard = storyBoardToolKitDict.value(module->version);
        const QString scene = (m_windowNames ? *m_windowNames : toolKitProWindowNameDict).value(tag);
        QObject *made = SceneFactory::instantiate(storyboard, scene);
        auto *window = dynamic_cast<ToolKitWindowProtocol *>(made);
        if (!window)
            zentidy::orderlyStop(QStringLiteral("the scene %1 of %2 is no toolkit window").arg(scene, storyboard));
        made->setParent(this);
        window->setFeatureInfo(module->featureInfo.at(index));
        window->setModelInfo(module);
        QWidget *focus = QApplication::focusWidget();
        window->setFirstResponse(focus && focus->window() == this->window() ? focus : nullptr);
        toolKitInitWindow().insert(tag, window);
    }
    if (auto *controller = qobject_cast<WindowController *>(toolKitInitWindow().value(tag)->windowController()))
        controller->showWindow();
    const QString title = module->featureInfo.at(index).title;
    DispatchQueue::global()->async([title] { TelvaneController::telvane(TelvaneEvent::menuButton, title); });
}

const QMap<int, QString> &BottomRegularToolKitMainController::toolKitRegularWindowNameDict()
{
    static const QMap<int, QString> names = [] {
        QMap<int, QString> map;
        for (int tag = 4; tag <= 10; ++tag)
            map.insert(tag, QStringLiteral("ToolKitMainWindowController"));
        return map;
    }();
    return names;
}

BottomRegularToolKitMainController::BottomRegularToolKitMainController(QWidget *parent)
    : BottomToolKitMainController({{"UninstallerBtn", "UninstallerBgView", "UninstallerBtnBgView"},
                                   {"MaintenanceBtn", "MaintenanceBgView", "MaintenanceBtnBgView"},
                                   {"PrivacyBtn", "PrivacyBgView", "PrivacyBtnBgView"},
                                   {"FileManagerBtn", "FileManagerBgView", "FileManagerBtnBgView"},
                                   {"HideBtn", "HideBgView", "HideBtnBgView"},
                                   {"UnarchiverBtn", "UnarchiverBgView", "UnarchiverBtnBgView"},
                                   {"WifiBtn", "WifiBgView", "WifiBtnBgView"}},
                                  &toolKitRegularWindowNameDict(), parent)
{
    setObjectName(QStringLiteral("BottomRegularToolKitMainController"));
}

BottomProToolKitMainController::BottomProToolKitMainController(QWidget *parent)
    : BottomToolKitMainController({{"UninstallerBtn", "UninstallerBgView", "UninstallerBtnBgView"},
                                   {"MaintenanceBtn", "MaintenanceBgView", "MaintenanceBtnBgView"},
                                   {"PrivacyBtn", "PrivacyBgView", "PrivacyBtnBgView"},
                                   {"USBBtn", "USBBgView", "USBBtnBgView"},
                                   {"FileManagerBtn", "FileManagerBgView", "FileManagerBtnBgView"},
                                   {"HideBtn", "HideBgView", "HideBtnBgView"},
                                   {"UnarchiverBtn", "UnarchiverBgView", "UnarchiverBtnBgView"},
                                   {"WifiBtn", "WifiBgView", "WifiBtnBgView"}},
                                  nullptr, parent)
{
    setObjectName(QStringLiteral("BottomProToolKitMainController"));
}
