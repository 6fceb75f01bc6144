/*
 * Reads the edition's two identity texts from the main bundle's information list and sorts company
 * texts into maker and partner. Each text sits in its own holder, which reads the list on the
 * first request and answers later ones from memory, so a bundle root changed after that goes
 * unnoticed until a reset.
 */
#include "core/AppModuleService.h"

#include "core/Bundle.h"
#include "core/OrderlyStop.h"

#include <atomic>
#include <mutex>

namespace {

// One value read once: double-checked so that later reads take no lock.
class OnceText
{
public:
    // Keeps the pointer, not a copy, so the key must outlive the holder; string literals do.
    explicit OnceText(const char *key) : m_key(key) {}

    QString get()
    {
        if (const QString *v = m_value.load(std::memory_order_acquire))
            return *v;
        std::lock_guard lock(m_mutex);
        // Another thread may have stored the value while this one waited for the lock.
        if (const QString *v = m_value.load(std::memory_order_relaxed))
            return *v;
        const auto info = Bundle::main().infoDictionary();
        if (!info)
            zentidy::orderlyStop(QStringLiteral("the application bundle has no information list; cannot read \"%1\"")
                                     .arg(QLatin1String(m_key)));
        const auto it = info->constFind(QLatin1String(m_key));
        if (it == info->constEnd() || it->typeId() != QMetaType::QString)
            zentidy::orderlyStop(
                QStringLiteral("the information list has no text value for the key \"%1\"").arg(QLatin1String(m_key)));
        auto *value = new QString(it->toString());
        // Release pairs with the acquire load above: whoever sees the pointer also sees the
        // finished string.
        m_value.store(value, std::memory_order_release);
        return *value;
    }

    // No other thread may be in get() now, since its first read takes no lock and could still be
    // copying the deleted string.
    void reset()
    {
        std::lock_guard lock(m_mutex);
        delete m_value.exchange(nullptr);
    }

private:
    const char *m_key;
    std::mutex m_mutex;
    std::atomic<const QString *> m_value{nullptr};
};

OnceText g_fileName("File Name");
OnceText g_companyName("Company");

} // namespace

QString AppModuleService::fileName()
{
    return g_fileName.get();
}
QString AppModuleService::companyName()
{
    return g_companyName.get();
}

bool AppModuleService::isMakerCompany(const QString &company)
{
    return company.contains(QLatin1String("quorvex")) || company.contains(QLatin1String("moraxi"));
}

bool AppModuleService::isPartnerCompany(const QString &company)
{
    return !isMakerCompany(company)
        && (company.contains(QLatin1String("kestrove")) || company.contains(QLatin1String("ombrith")));
}

void AppModuleService::resetForTesting()
{
    g_fileName.reset();
    g_companyName.reset();
}
