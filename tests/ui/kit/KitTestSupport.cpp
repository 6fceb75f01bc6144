/*
 * Puts process-wide state (defaults folder, language, theme, alert presenter) into a known
 * condition while an object lives, and puts it back in the destructor. Two such objects of one
 * kind should not overlap, because the first to go clears what the other set. The free functions
 * send enter and leave events straight to a widget and build colour entries for theme lists.
 */
#include "ui/kit/KitTestSupport.h"

#include "core/SwitchLanguageService.h"
#include "core/UserDefaults.h"
#include "ui/kit/UIInfo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QWidget>

namespace kittest {

KitBundle::KitBundle()
{
    // Comes before the language reset, because the language service keeps its choice in this
    // folder.
    UserDefaults::setDirectoryForTesting(m_defaults.path());
    SwitchLanguageService::resetForTesting();
    SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{QStringLiteral("en-US")});
    UIInfo::resetForTesting();
}

KitBundle::~KitBundle()
{
    UIInfo::resetForTesting();
    SwitchLanguageService::setPreferredLanguagesForTesting(std::nullopt);
    SwitchLanguageService::resetForTesting();
    // Runs while m_defaults still exists; the temporary folder is removed only after this body has
    // pointed the defaults elsewhere.
    UserDefaults::setDirectoryForTesting({});
}

BuiltBundle::BuiltBundle()
{
    UIInfo::setColorModel(QStringLiteral("Light"));
}

ThemeBundle::ThemeBundle()
{
    // The edition name is also the prefix of the theme files: mode "Dark" gives TestDarkUI.plist.
    m_bundle.setEdition(QStringLiteral("Test"), QStringLiteral("quorvex"));
}

void ThemeBundle::writeTheme(const QString &mode, const QVariantMap &entries)
{
    m_bundle.writePlist(QStringLiteral("Test%1UI.plist").arg(mode), entries);
}

void ThemeBundle::removeTheme(const QString &mode)
{
    m_bundle.remove(QStringLiteral("Test%1UI.plist").arg(mode));
}

AlertRecorder::AlertRecorder(int answer) : answer(answer)
{
    UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
        alerts.append(alert);
        // Reads the member at each alert, so a test may change `answer` between two alerts.
        return this->answer < 0 ? alert.returnKeyButton : this->answer;
    });
}

AlertRecorder::~AlertRecorder()
{
    UIUtil::setDialogPresenterForTesting({});
}

void enter(QWidget &widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&widget, &event);
}

void leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

QVariantMap rgb(int red, int green, int blue)
{
    return {{QStringLiteral("red"), qint64(red)},
            {QStringLiteral("green"), qint64(green)},
            {QStringLiteral("blue"), qint64(blue)}};
}

QVariantMap rgba(int red, int green, int blue, double alpha)
{
    QVariantMap map = rgb(red, green, blue);
    map.insert(QStringLiteral("alpha"), alpha);
    return map;
}

} // namespace kittest
