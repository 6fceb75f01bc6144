#include "ui/shell/WindowController.h"

WindowController::WindowController(QString identifier, ContentMaker content, QSize size, QObject *parent)
    : QObject(parent), m_identifier(std::move(identifier)), m_makeContent(std::move(content)), m_size(size)
{
}

WindowController::~WindowController() = default;

void WindowController::loadWindowIfNeeded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_window = std::make_unique<QMainWindow>();
    m_window->setObjectName(m_identifier);
    m_window->resize(m_size);
    if (m_makeContent) {
        if (ViewController *content = m_makeContent()) {
            content->loadViewIfNeeded();
            m_window->setCentralWidget(content);
            m_content = content;
        }
    }
    windowDidLoad();
}

void WindowController::showWindow()
{
    loadWindowIfNeeded();
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WindowController::close()
{
    if (m_window)
        m_window->close();
}
