/*
 * Hands out the shared cookie store and implements the one held in memory. A store set for tests
 * is returned until null replaces it; otherwise callers get one empty platform store.
 */
#include "engines/privacy/CookieStore.h"

namespace {

std::mutex g_sharedMutex;
std::shared_ptr<CookieStore> g_shared;

} // namespace

std::shared_ptr<CookieStore> CookieStore::sharedCookieStorageForGroupContainerIdentifier(const QString &identifier)
{
    Q_UNUSED(identifier);
    std::lock_guard lock(g_sharedMutex);
    if (g_shared)
        return g_shared;
    static const std::shared_ptr<CookieStore> platformStore = std::make_shared<EmptyCookieStore>();
    return platformStore;
}

void CookieStore::setSharedForTesting(std::shared_ptr<CookieStore> store)
{
    std::lock_guard lock(g_sharedMutex);
    g_shared = std::move(store);
}

QList<HTTPCookie> MemoryCookieStore::cookies() const
{
    // The list is copied under the lock, so later changes to the store don't reach the caller's
    // copy.
    std::lock_guard lock(m_mutex);
    return m_cookies;
}

bool MemoryCookieStore::deleteCookie(const HTTPCookie &cookie)
{
    std::lock_guard lock(m_mutex);
    if (m_readOnly)
        return false;
    for (qsizetype i = 0; i < m_cookies.size(); ++i) {
        if (m_cookies.at(i).sameIdentity(cookie)) {
            m_cookies.removeAt(i);
            return true;
        }
    }
    return false;
}

void MemoryCookieStore::setCookie(const HTTPCookie &cookie)
{
    std::lock_guard lock(m_mutex);
    // A cookie of the same identity is overwritten where it stands, so setting it twice adds one
    // entry, not two.
    for (HTTPCookie &existing : m_cookies) {
        if (existing.sameIdentity(cookie)) {
            existing = cookie;
            return;
        }
    }
    m_cookies.append(cookie);
}

void MemoryCookieStore::setReadOnly(bool readOnly)
{
    std::lock_guard lock(m_mutex);
    m_readOnly = readOnly;
}
