#include "engines/hider/HideService.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "engines/hider/VaultFiles.h"
#include "platform/Paths.h"

#include <QFile>

#include <unistd.h>

namespace {

QString g_passcode;

const QString kCreateFolderFail = QStringLiteral("Create Application Support Dictonary Fail");

QString bundleIdentifier()
{
    const auto info = Bundle::main().infoDictionary();
    return info ? info->value(QStringLiteral("CFBundleIdentifier")).toString() : QString();
}

bool isDictionary(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool isArray(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

} // namespace

std::optional<HideService::HideType> HideService::hideType(const QString &rawValue)
{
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
    return vault.isEmpty() ? QString() : vault + QStringLiteral("/hide");
}

QString HideService::hideTempPath()
{
    const QString vault = vaultFolder();
    return vault.isEmpty() ? QString() : vault + QStringLiteral("/tempHide.plist");
}

QString HideService::hidePassword()
{
    return g_passcode;
}

namespace {

// Whether the stored index opens with this passcode.
bool opensIndex(const QString &passcode)
{
    QFile file(HideService::hidePath());
    if (passcode.isEmpty() || !VaultFiles::isRegularFile(file.fileName()) || !file.open(QIODevice::ReadOnly))
        return false;
    return PasswordContainer::decrypt(file.readAll(), passcode).has_value();
}

} // namespace

bool HideService::setHidePassword(const QString &passcode)
{
    // A passcode that does not open the index would seal the next store
    // under a key nobody knows.
    if (!passcode.isEmpty() && hadHidePlist() && !opensIndex(passcode))
        return false;
    g_passcode = passcode;
    return true;
}

void HideService::setStepHookForTesting(std::function<bool(Step, const QString &)> hook)
{
    VaultFiles::setHook(std::move(hook));
}

bool HideService::hadHidePlist()
{
    return VaultFiles::exists(hidePath());
}

HideResult HideService::createHidePlist()
{
    const QString templatePath = Bundle::main().pathForResource(QStringLiteral("Hide"), QStringLiteral("plist"));
    QFile templateFile(templatePath);
    if (templatePath.isEmpty() || !templateFile.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("App no hide plist file")};
    const QByteArray plain = templateFile.readAll();
    const auto parsed = PropertyList::fromData(plain);
    // Adding an entry or a label needs its container to be there already.
    const QVariantMap shape = parsed ? parsed->toMap() : QVariantMap();
    if (!parsed || !isDictionary(*parsed) || !isDictionary(shape.value(QStringLiteral("Hide")))
        || !isDictionary(shape.value(QStringLiteral("Encrypt"))) || !isArray(shape.value(QStringLiteral("HideLabel")))
        || !isArray(shape.value(QStringLiteral("EncryptLabel"))))
        return {false, QStringLiteral("App no hide plist file")};

    const QString index = hidePath();
    if (index.isEmpty() || !VaultFiles::ensurePrivateFolder(vaultFolder()))
        return {false, kCreateFolderFail};
    // Sealed before it is placed: a plain index would open with no passcode
    // and lock the hider for good.
    const auto sealed = g_passcode.isEmpty() ? std::nullopt : PasswordContainer::encrypt(plain, g_passcode);
    if (!sealed)
        return {false, QStringLiteral("Create Encrypt File fail")};
    if (VaultFiles::writeNew(*sealed, index, false) != VaultFiles::Written::Ok)
        return {false, kCreateFolderFail};
    return {true, QString()};
}

HideResult HideService::encryptPlist(const QByteArray &dataPlist)
{
    const QString index = hidePath();
    // Earlier working copies were plain; none may outlive an update.
    const QString stale = hideTempPath();
    if (VaultFiles::exists(stale) && ::unlink(QFile::encodeName(stale).constData()) != 0)
        return {false, kCreateFolderFail};
    // Only an index can become the index: sealed or damaged bytes would
    // leave a file that opens with the passcode but lists nothing.
    const auto parsed = PropertyList::fromData(dataPlist);
    const auto sealed = g_passcode.isEmpty() || !parsed || !isDictionary(*parsed)
        ? std::nullopt
        : PasswordContainer::encrypt(dataPlist, g_passcode);
    if (index.isEmpty() || !sealed)
        return {false, QStringLiteral("Create Encrypt File fail")};
    // Never replace an index the held passcode does not open.
    if (hadHidePlist() && !opensIndex(g_passcode))
        return {false, QStringLiteral("decrypt file fail")};
    switch (VaultFiles::writeNew(*sealed, index, true)) {
    case VaultFiles::Written::Ok: return {true, QString()};
    case VaultFiles::Written::NotWritten: return {false, QStringLiteral("Create Encrypt File fail")};
    case VaultFiles::Written::NotPublished: break;
    }
    return {false, QStringLiteral("replace encrypt file fail")};
}

std::tuple<bool, std::optional<QVariantMap>, QString> HideService::decryptPlist()
{
    QFile file(hidePath());
    if (!VaultFiles::isRegularFile(file.fileName()) || !file.open(QIODevice::ReadOnly))
        return {false, std::nullopt, QStringLiteral("get encrypt file fail")};
    const auto plain = g_passcode.isEmpty() ? std::nullopt : PasswordContainer::decrypt(file.readAll(), g_passcode);
    if (!plain)
        return {false, std::nullopt, QStringLiteral("decrypt file fail")};
    const auto parsed = PropertyList::fromData(*plain);
    if (!parsed || !isDictionary(*parsed))
        return {false, std::nullopt, QStringLiteral("index file damaged")};
    return {true, parsed->toMap(), QString()};
}

HideResult HideService::checkPassword()
{
    QFile file(hidePath());
    if (!VaultFiles::isRegularFile(file.fileName()) || !file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("file not exit")};
    if (g_passcode.isEmpty() || !PasswordContainer::decrypt(file.readAll(), g_passcode))
        return {false, QStringLiteral("decrypt file fail")};
    return {true, QString()};
}
