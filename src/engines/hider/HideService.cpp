#include "engines/hider/HideService.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "engines/hider/VaultFiles.h"
#include "platform/Paths.h"

#include <QFile>

#include <sys/stat.h>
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

QString HideService::hidePreviousPath()
{
    const QString vault = vaultFolder();
    return vault.isEmpty() ? QString() : vault + QStringLiteral("/hide.previous");
}

namespace {

// The index is sealed in the smallest chunks: an index cut short or changed
// still opens its first chunks with the right passcode, so its damage is
// told apart from a wrong passcode.
constexpr quint32 kIndexChunk = PasswordContainer::kMinChunkSize;

struct IndexFile {
    HideService::IndexState state = HideService::IndexState::Missing;
    std::optional<QVariantMap> dict;
};

IndexFile readIndexFile(const QString &path, const QString &passcode)
{
    using State = HideService::IndexState;
    QFile file(path);
    if (path.isEmpty() || !VaultFiles::isRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return {State::Missing, std::nullopt};
    const QByteArray sealed = file.readAll();
    // No chunk, or no header: cut or overwritten, whatever the passcode (a
    // header of another version is not damage).
    if (sealed.size() < PasswordContainer::kHeaderSize + PasswordContainer::kChunkOverhead
        || !PasswordContainer::carriesMagic(sealed))
        return {State::Damaged, std::nullopt};
    if (passcode.isEmpty())
        return {State::WrongPasscode, std::nullopt};
    PasswordContainer::Status status = PasswordContainer::Status::Ok;
    qint64 opened = 0;
    const auto plain = PasswordContainer::decrypt(sealed, passcode, &status, &opened);
    if (!plain) {
        const bool damaged = opened > 0 || status == PasswordContainer::Status::Truncated;
        return {damaged ? State::Damaged : State::WrongPasscode, std::nullopt};
    }
    const auto parsed = PropertyList::fromData(*plain);
    if (!parsed || !isDictionary(*parsed))
        return {State::Damaged, std::nullopt};
    return {State::Opened, parsed->toMap()};
}

// The index as this passcode opens it: the index itself, or, when that is
// damaged, the version it replaced.
IndexFile openStored(const QString &passcode)
{
    IndexFile current = readIndexFile(HideService::hidePath(), passcode);
    if (current.state != HideService::IndexState::Damaged)
        return current;
    IndexFile previous = readIndexFile(HideService::hidePreviousPath(), passcode);
    if (previous.state == HideService::IndexState::Opened)
        return {HideService::IndexState::OpenedPrevious, previous.dict};
    return current;
}

bool opened(HideService::IndexState state)
{
    return state == HideService::IndexState::Opened || state == HideService::IndexState::OpenedPrevious;
}

// Whether the stored index opens with this passcode.
bool opensIndex(const QString &passcode)
{
    return !passcode.isEmpty() && opened(openStored(passcode).state);
}

// The index about to be replaced becomes the previous version, in one
// rename: at every moment both names hold a whole index.
bool keepPrevious()
{
    const QByteArray index = QFile::encodeName(HideService::hidePath());
    const QByteArray previous = QFile::encodeName(HideService::hidePreviousPath());
    const QByteArray work = QFile::encodeName(HideService::vaultFolder() + QStringLiteral("/.zentidy-previous"));
    // Kept already (a store that failed after this step): a rename between
    // two names of one file would do nothing and leave the work name.
    struct stat now, kept;
    if (::lstat(index.constData(), &now) == 0 && ::lstat(previous.constData(), &kept) == 0 && now.st_dev == kept.st_dev
        && now.st_ino == kept.st_ino)
        return true;
    ::unlink(work.constData());
    if (::link(index.constData(), work.constData()) != 0)
        return false;
    if (::rename(work.constData(), previous.constData()) != 0) {
        ::unlink(work.constData());
        return false;
    }
    return true;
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

HideService::IndexState HideService::indexState(const QString &passcode)
{
    return openStored(passcode).state;
}

HideService::IndexState HideService::enterHidePassword(const QString &passcode)
{
    const IndexState state = passcode.isEmpty() ? IndexState::WrongPasscode : openStored(passcode).state;
    if (opened(state))
        g_passcode = passcode;
    return state;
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
    const auto sealed =
        g_passcode.isEmpty() ? std::nullopt : PasswordContainer::encrypt(plain, g_passcode, kIndexChunk);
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
        : PasswordContainer::encrypt(dataPlist, g_passcode, kIndexChunk);
    if (index.isEmpty() || !sealed)
        return {false, QStringLiteral("Create Encrypt File fail")};
    if (hadHidePlist()) {
        // Never replace an index the held passcode does not open.
        const IndexState state = openStored(g_passcode).state;
        if (!opened(state))
            return {false, QStringLiteral("decrypt file fail")};
        // The index replaced is kept beside as the previous version; a
        // damaged one is not, and the previous version stays as it is.
        // Without that copy the index is still replaced in one step.
        if (state == IndexState::Opened)
            keepPrevious();
    }
    switch (VaultFiles::writeNew(*sealed, index, true)) {
    case VaultFiles::Written::Ok: return {true, QString()};
    case VaultFiles::Written::NotWritten: return {false, QStringLiteral("Create Encrypt File fail")};
    case VaultFiles::Written::NotPublished: break;
    }
    return {false, QStringLiteral("replace encrypt file fail")};
}

std::tuple<bool, std::optional<QVariantMap>, QString> HideService::decryptPlist()
{
    const IndexFile stored = openStored(g_passcode);
    switch (stored.state) {
    case IndexState::Opened:
    case IndexState::OpenedPrevious: return {true, stored.dict, QString()};
    case IndexState::Missing: return {false, std::nullopt, QStringLiteral("get encrypt file fail")};
    case IndexState::WrongPasscode: return {false, std::nullopt, QStringLiteral("decrypt file fail")};
    case IndexState::Damaged: break;
    }
    return {false, std::nullopt, QStringLiteral("index file damaged")};
}

HideResult HideService::checkPassword()
{
    switch (openStored(g_passcode).state) {
    case IndexState::Opened:
    case IndexState::OpenedPrevious: return {true, QString()};
    case IndexState::Missing: return {false, QStringLiteral("file not exit")};
    case IndexState::WrongPasscode: return {false, QStringLiteral("decrypt file fail")};
    case IndexState::Damaged: break;
    }
    return {false, QStringLiteral("index file damaged")};
}
