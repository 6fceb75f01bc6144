#pragma once

#include "ui/clean/FeatureWindowScreens.h"
#include "ui/shell/WindowController.h"

#include <QPointer>

// The window of one toolkit feature: keeps the window's own copy of its
// feature record, its module and the main window's focus when it was
// opened, hands itself to the window's root screen, and follows the
// window's appearance.
class ToolKitMainWindowController : public WindowController, public FeatureWindowRecord<ToolKitWindowProtocol>
{
    Q_OBJECT
public:
    explicit ToolKitMainWindowController(ContentMaker content, QObject *parent = nullptr);

    QObject *firstResponse() const override { return m_firstResponse; }
    void setFirstResponse(QObject *responder) override { m_firstResponse = responder; }

    // Reacts to a change of the window's appearance: colour model, the
    // window's top bar and the screen shown.
    void observeValue();

protected:
    void windowDidLoad() override;

private:
    // Not owned: the focus widget may go away before the window does.
    QPointer<QObject> m_firstResponse;
};
