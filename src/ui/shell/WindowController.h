#pragma once

#include "ui/shell/ViewController.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

// The controller of one window: makes the window with its content screen on
// first need (windowDidLoad runs once, then), shows it and closes it. The
// window lives as long as its controller; closing only hides it. The window
// manager draws the title, so every window is titled with the edition's
// product name until its controller names it otherwise, and every window
// but the main one gets the menus the main menu offers to the others.
class WindowController : public QObject
{
    Q_OBJECT
public:
    using ContentMaker = std::function<ViewController *()>;

    // `identifier` becomes the window's object name; `content` makes the
    // window's content screen (none for an empty window).
    explicit WindowController(QString identifier, ContentMaker content = {}, QSize size = QSize(960, 640),
                              QObject *parent = nullptr);
    ~WindowController() override;

    void loadWindowIfNeeded();
    bool isWindowLoaded() const { return m_loaded; }

    QMainWindow *window() const { return m_window.get(); }
    ViewController *contentViewController() const { return m_content; }
    const QString &identifier() const { return m_identifier; }

    // Loads the window when needed, then shows it, brings it to the front
    // and makes it the active window.
    virtual void showWindow();
    void close();

    // The edition's "product_name", else the application's name.
    static QString productName();

protected:
    virtual void windowDidLoad() {}

private:
    QString m_identifier;
    ContentMaker m_makeContent;
    QSize m_size;
    std::unique_ptr<QMainWindow> m_window;
    QPointer<ViewController> m_content;
    bool m_loaded = false;
    bool m_placed = false;
};
