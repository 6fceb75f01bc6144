/*
 * Removes a screen's language-change registrations one by one and clears the tokens, so a repeat
 * finds none.
 */
#include "ui/shell/LanguageObserver.h"

#include "core/SwitchLanguageService.h"

void LanguageObserver::removeAll()
{
    for (auto token : m_tokens)
        NotificationCenter::defaultCenter().removeObserver(token);
    m_tokens.clear();
}

QString LanguageObserver::changeLanguageName()
{
    return SwitchLanguageService::changeLanguageNotificationName();
}
