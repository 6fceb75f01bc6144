/*
 * Keeps name and handler pairs in one mutex-guarded list and runs the matching handlers on a post.
 * Each registration gets the next number as its token, which is the only key for removal.
 */
#include "core/NotificationCenter.h"

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, Handler handler)
{
    std::lock_guard lock(m_mutex);
    const Token token = m_next++;
    m_observers.push_back({token, name, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [token](const Observer &o) { return o.token == token; });
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    // Call outside the lock so a handler may add or remove observers.
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard lock(m_mutex);
        for (const Observer &o : m_observers)
            if (o.name == name)
                handlers.push_back(o.handler);
    }
    // The shared pointers keep a handler alive if it is removed during this loop, so it still runs
    // this round.
    for (const auto &h : handlers)
        (*h)(userInfo);
}
