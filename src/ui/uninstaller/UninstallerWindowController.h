#pragma once

#include "core/FeatureInfo.h"
#include "ui/shell/WindowController.h"

#include <QList>
#include <QPointer>

#include <functional>

// The leftovers window that the Trash notification's "Clean" opens. Each
// window holds its own list (one category per application announced), so a
// newer window never changes what an older one shows or cleans. The
// controller lives until its window is closed; what a clean reports after
// that reaches nobody.
class UninstallerWindowController : public WindowController
{
    Q_OBJECT
public:
    explicit UninstallerWindowController(ContentMaker content = {}, QObject *parent = nullptr);
    ~UninstallerWindowController() override;

    const QList<CategoryInfo> &categories() const { return m_categories; }
    void setCategories(QList<CategoryInfo> categories) { m_categories = std::move(categories); }

    // The clean engine's finish for this window's clean: the categories that
    // still hold records replace the list. Safe to call after the window
    // has gone (then it does nothing).
    std::function<void(const QList<CategoryInfo> &finishCategory)> cleanFinishedHandler();

    // The most recently loaded leftovers window, while it lives.
    static UninstallerWindowController *windowController();

    static constexpr double kAlpha = 0.98;

protected:
    void windowDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void observeValue();

    QList<CategoryInfo> m_categories;
    static QPointer<UninstallerWindowController> s_windowController;
};
