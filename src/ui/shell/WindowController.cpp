/*
 * Builds a main window on first need, fills it with the screen its maker returns and shows it.
 * Every show goes through loadWindowIfNeeded, so window and content exist before they are placed
 * or raised. Two flags keep the building and the placing to one run each.
 */
#include "ui/shell/WindowController.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/SettingInfo.h"
#include "ui/shell/MainMenu.h"

#include <QApplication>
#include <QScreen>

namespace {

// Fits the window into the available area of the screen the user works on
// (the active window's, else the primary one) and centres it there, so a
// window never opens partly off-screen.
void placeOnScreen(QWidget *window)
{
    QScreen *screen = nullptr;
    if (QWidget *active = QApplication::activeWindow(); active && active != window)
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize minimum = window->minimumSize();
    // The upper bound is raised to the minimum so that qBound gets a valid range. With a minimum
    // of 800 and a width of 960, an area 900 wide gives 900, and one 700 wide gives 800.
    const QSize fitted(qBound(minimum.width(), window->width(), qMax(minimum.width(), area.width())),
                       qBound(minimum.height(), window->height(), qMax(minimum.height(), area.height())));
    if (fitted != window->size())
        window->resize(fitted);
    QRect frame(QPoint(0, 0), fitted);
    frame.moveCenter(area.center());
    // A window whose minimum exceeds the area would be centred past its left or top edge; these
    // two lines keep the top left corner in view.
    frame.moveLeft(qMax(area.left(), frame.left()));
    frame.moveTop(qMax(area.top(), frame.top()));
    window->move(frame.topLeft());
}

} // namespace

WindowController::WindowController(QString identifier, ContentMaker content, QSize size, QObject *parent)
    : QObject(parent), m_identifier(std::move(identifier)), m_makeContent(std::move(content)), m_size(size)
{}

WindowController::~WindowController() = default;

void WindowController::loadWindowIfNeeded()
{
    if (m_loaded)
        return;
    // Set first, so a content maker that asks for the window again does not start a second build.
    m_loaded = true;
    m_window = std::make_unique<QMainWindow>();
    m_window->setObjectName(m_identifier);
    m_window->resize(m_size);
    m_window->setWindowTitle(productName());
    MainMenu::offer(m_window.get());
    if (m_makeContent) {
        if (ViewController *content = m_makeContent()) {
            // The content's widgets exist before the window takes ownership of it, and before
            // windowDidLoad runs.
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
    // Placed on the first show alone, so a window the user has moved keeps its position when shown
    // again.
    if (!m_placed) {
        m_placed = true;
        placeOnScreen(m_window.get());
    }
    // A plain show() would leave a minimised window minimised.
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

QString WindowController::productName()
{
    // A bundle without an edition (a bare test bundle) names no product;
    // reading its settings would stop the program.
    const auto info = Bundle::main().infoDictionary();
    if (!info || info->value(QStringLiteral("File Name")).toString().isEmpty()
        || Bundle::main()
               .pathForResource(AppModuleService::fileName() + QStringLiteral("Setting"), QStringLiteral("plist"))
               .isEmpty())
        return QCoreApplication::applicationName();
    // An answer equal to the key counts as no name, just like an empty one.
    const QString key = QStringLiteral("product_name");
    const QString name = SettingInfo::valueOf(key);
    return name.isEmpty() || name == key ? QCoreApplication::applicationName() : name;
}
