#pragma once

#include "ui/shell/WindowController.h"

#include <QPointer>

#include <functional>

namespace toolwindow {

// A little see-through, as the tools' own windows are.
void prepare(WindowController *controller);
// On each change of the system's appearance that the window takes its
// colours from: `restyle`, by default the content's dark shadow and theme
// (DarkBottomProtocol).
void followAppearance(WindowController *controller, std::function<void()> restyle = {});

} // namespace toolwindow

// A tool's own small window of width x height, named after its class. The
// latest window of each kind is kept in `windowController`, for the pages
// that bring it forward.
template <class Kind, int width, int height>
class ToolWindow : public WindowController
{
public:
    explicit ToolWindow(ContentMaker content = {}, QObject *parent = nullptr)
        : WindowController(QString::fromLatin1(Kind::staticMetaObject.className()), std::move(content),
                           QSize(width, height), parent)
    {}

    static inline QPointer<WindowController> windowController;

protected:
    void windowDidLoad() override
    {
        WindowController::windowDidLoad();
        toolwindow::prepare(this);
        windowController = this;
    }
};
