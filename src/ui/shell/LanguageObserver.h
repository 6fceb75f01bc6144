#pragma once

#include "core/NotificationCenter.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <functional>

// The language-change registrations of one screen: each appearance adds
// one, the next disappearance (or the screen's end) removes them all.
class LanguageObserver
{
public:
    LanguageObserver() = default;
    ~LanguageObserver() { removeAll(); }
    LanguageObserver(const LanguageObserver &) = delete;
    LanguageObserver &operator=(const LanguageObserver &) = delete;

    // Calls `handler` on `screen` for every language change while it lives.
    template <class Screen>
    void add(Screen *screen, void (Screen::*handler)(const QVariantMap &))
    {
        QPointer<Screen> self(screen);
        m_tokens << NotificationCenter::defaultCenter().addObserver(changeLanguageName(),
                                                                    [self, handler](const QVariantMap &info) {
                                                                        if (self)
                                                                            (self.data()->*handler)(info);
                                                                    });
    }
    void removeAll();
    int count() const { return int(m_tokens.size()); }

private:
    static QString changeLanguageName();
    QList<NotificationCenter::Token> m_tokens;
};
