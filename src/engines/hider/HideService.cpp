/*
 * Translates types and kinds to their stored texts and back, and derives the vault's paths from
 * the bundle identifier. The index paths are built on vaultFolder(), which asks Paths afresh on
 * each call, so nothing is cached here and an empty folder yields an empty path.
 */
#include "engines/hider/HideService.h"

#include "core/Bundle.h"
#include "engines/hider/VaultFiles.h"
#include "platform/Paths.h"

namespace {

QString bundleIdentifier()
{
    const auto info = Bundle::main().infoDictionary();
    return info ? info->value(QStringLiteral("CFBundleIdentifier")).toString() : QString();
}

} // namespace

std::optional<HideService::HideType> HideService::hideType(const QString &rawValue)
{
    // Matching goes through rawValue(), so a new type needs both its case there and its place in
    // getAllValue(); "Music" matches nothing.
    for (HideType type : getAllValue())
        if (HideService::rawValue(type) == rawValue)
            return type;
    return std::nullopt;
}

QString HideService::rawValue(HideType type)
{
    switch (type) {
    case HideType::file: return QStringLiteral("file");
    case HideType::music: return QStringLiteral("music");
    case HideType::video: return QStringLiteral("video");
    }
    return {};
}

QList<HideService::HideType> HideService::getAllValue()
{
    return {HideType::file, HideType::music, HideType::video};
}

std::optional<HideService::HideKind> HideService::hideKind(const QString &rawValue)
{
    // These texts are also the index's top-level keys, which newVaultPlace() reads, so changing
    // one would orphan stored entries.
    if (rawValue == QLatin1String("Hide"))
        return HideKind::hide;
    if (rawValue == QLatin1String("Encrypt"))
        return HideKind::encrypt;
    return std::nullopt;
}

QString HideService::rawValue(HideKind kind)
{
    return kind == HideKind::hide ? QStringLiteral("Hide") : QStringLiteral("Encrypt");
}

QString HideService::documentPaht()
{
    return Paths::current().path(Paths::Location::ApplicationSupport);
}

QString HideService::vaultFolder()
{
    return Paths::current().applicationData(bundleIdentifier());
}

QString HideService::hidePath()
{
    const QString vault = vaultFolder();
    // Without the check an empty folder would give "/hide", a path at the file system's root.
    return vault.isEmpty() ? QString() : vault + QStringLiteral("/hide");
}

QString HideService::hideTempPath()
{
    const QString vault = vaultFolder();
    return vault.isEmpty() ? QString() : vault + QStringLiteral("/tempHide.plist");
}

QString HideService::hidePreviousPath()
{
    const QString vault = vaultFolder();
    return vault.isEmpty() ? QString() : vault + QStringLiteral("/hide.previous");
}

void HideService::setStepHookForTesting(std::function<bool(Step, const QString &)> hook)
{
    VaultFiles::setHook(std::move(hook));
}
