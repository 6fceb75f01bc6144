#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// One cookie as the platform's cookie store gives it. A cookie is the
// same cookie as another when name, domain and path agree.
struct HTTPCookie {
    QString name;
    QString value;
    QString domain;
    QString path;
    std::optional<QDateTime> expiresDate;

    bool sameIdentity(const HTTPCookie &other) const
    {
        return name == other.name && domain == other.domain && path == other.path;
    }
};

// The platform's shared cookie store of an application group container
// (Safari keeps its cookies in the one named "Cookies").
class CookieStore
{
public:
    virtual ~CookieStore() = default;

    virtual QList<HTTPCookie> cookies() const = 0;
    // True when a cookie of that identity was in the store and is gone.
    virtual bool deleteCookie(const HTTPCookie &cookie) = 0;

    // The store of a group container; on Linux there is none, and the store is empty.
    static std::shared_ptr<CookieStore> sharedCookieStorageForGroupContainerIdentifier(const QString &identifier);
    // Tests (and the screenshot tour) put a store of their own in place; null restores the platform's.
    static void setSharedForTesting(std::shared_ptr<CookieStore> store);
};

// The Linux backend: no browser of this machine shares its cookies here.
class EmptyCookieStore final : public CookieStore
{
public:
    QList<HTTPCookie> cookies() const override { return {}; }
    bool deleteCookie(const HTTPCookie &) override { return false; }
};

// A store held in memory, for tests and demonstrations.
class MemoryCookieStore final : public CookieStore
{
public:
    explicit MemoryCookieStore(QList<HTTPCookie> cookies = {}) : m_cookies(std::move(cookies)) {}

    QList<HTTPCookie> cookies() const override;
    bool deleteCookie(const HTTPCookie &cookie) override;
    void setCookie(const HTTPCookie &cookie);
    // Later deletions fail, as in a store that refuses changes.
    void setReadOnly(bool readOnly);

private:
    mutable std::mutex m_mutex;
    QList<HTTPCookie> m_cookies;
    bool m_readOnly = false;
};
