#pragma once

#include "core/CleanWindowControllerProtocol.h"
#include "ui/shell/WindowController.h"

#include <QPointer>

#include <optional>

// The window of one toolkit feature: keeps the window's own copy of its
// feature record, its module and the main window's focus when it was
// opened, hands itself to the window's root screen, and follows the
// window's appearance.
class ToolKitMainWindowController : public WindowController, public ToolKitWindowProtocol
{
    Q_OBJECT
public:
    explicit ToolKitMainWindowController(ContentMaker content, QObject *parent = nullptr);

    QObject *windowController() const override { return m_windowController; }
    void setWindowController(QObject *controller) override { m_windowController = controller; }
    std::optional<FeatureInfo> featureInfo() const override { return m_featureInfo; }
    void setFeatureInfo(std::optional<FeatureInfo> feature) override { m_featureInfo = std::move(feature); }
    ModuleInfoRef modelInfo() const override { return m_modelInfo; }
    void setModelInfo(ModuleInfoRef module) override { m_modelInfo = std::move(module); }
    QObject *firstResponse() const override { return m_firstResponse; }
    void setFirstResponse(QObject *responder) override { m_firstResponse = responder; }

    // Reacts to a change of the window's appearance: colour model, the
    // window's top bar and the screen shown.
    void observeValue();

protected:
    void windowDidLoad() override;

private:
    QObject *m_windowController = nullptr;
    std::optional<FeatureInfo> m_featureInfo;
    ModuleInfoRef m_modelInfo;
    // Not owned: the focus widget may go away before the window does.
    QPointer<QObject> m_firstResponse;
};
