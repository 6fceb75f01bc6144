#include "engines/hider/HideService.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "engines/hider/VaultFiles.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

// The bundle's empty index, with the containers every update needs.
std::optional<QVariantMap> emptyIndex(QByteArray *plain = nullptr)
{
    QFile file(Bundle::main().pathForResource(QStringLiteral("Hide"), QStringLiteral("plist")));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto parsed = PropertyList::fromData(bytes);
    const QVariantMap shape = parsed ? parsed->toMap() : QVariantMap();
    if (!parsed || !isDictionary(*parsed) || !isDictionary(shape.value(QStringLiteral("Hide")))
        || !isDictionary(shape.value(QStringLiteral("Encrypt"))) || !isArray(shape.value(QStringLiteral("HideLabel")))
        || !isArray(shape.value(QStringLiteral("EncryptLabel"))))
        return std::nullopt;
    if (plain)
        *plain = bytes;
    return shape;
}

// Whether a vault item opens with a passcode costs a key derivation: the
// answer is kept for the item as it is (by identity, size and times) and
// for that passcode only.
struct ItemCheck {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool opens = false;
};
struct ItemChecks {
    QString passcode;
    QHash<QString, ItemCheck> byName;
};
ItemChecks g_itemChecks;

bool sameItem(const ItemCheck &check, const struct stat &st)
{
    return check.dev == st.st_dev && check.ino == st.st_ino && check.size == st.st_size
        && check.mtime.tv_sec == st.st_mtim.tv_sec && check.mtime.tv_nsec == st.st_mtim.tv_nsec
        && check.ctime.tv_sec == st.st_ctim.tv_sec && check.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

bool itemOpens(const QString &path, const struct stat &st, const QString &passcode)
{
    if (g_itemChecks.passcode != passcode)
        g_itemChecks = {passcode, {}};
    const auto known = g_itemChecks.byName.constFind(path);
    if (known != g_itemChecks.byName.constEnd() && sameItem(*known, st))
        return known->opens;
    QFile file(path);
    const bool opens = file.open(QIODevice::ReadOnly) && PasswordContainer::opensWith(file, passcode);
    g_itemChecks.byName.insert(path, {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, opens});
    return opens;
}

// The sealed items in the vault (files named by a number) that the
// passcode opens and no entry names, filed as hidden items under free keys.
// They carry no name or place of their own: each is placed in the home
// under "Recovered <number>". Answers how many were added.
int addUnlisted(QVariantMap &dict, const QString &passcode)
{
    const QString vault = HideService::vaultFolder();
    if (vault.isEmpty() || passcode.isEmpty())
        return 0;
    // Named by identity, whatever spelling of the vault an entry uses.
    QSet<QPair<dev_t, ino_t>> named;
    QSet<QString> namedPlaces;
    for (const QString &kind : {QStringLiteral("Hide"), QStringLiteral("Encrypt")})
        for (const QVariant &entry : dict.value(kind).toMap()) {
            struct stat st;
            const QString place = entry.toMap().value(QStringLiteral("encryptPath")).toString();
            namedPlaces.insert(place);
            if (!place.isEmpty() && ::lstat(QFile::encodeName(place).constData(), &st) == 0)
                named.insert({st.st_dev, st.st_ino});
        }
    static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{0,7}$"));
    QStringList names = QDir(vault).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // An item listed so and shown since stays listed until an index names
    // it: the store that records it shown reads the index after the show.
    if (g_itemChecks.passcode == passcode)
        for (auto it = g_itemChecks.byName.cbegin(); it != g_itemChecks.byName.cend(); ++it)
            if (it->opens && !names.contains(QFileInfo(it.key()).fileName()))
                names.append(QFileInfo(it.key()).fileName());
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    QVariantMap entries = dict.value(QStringLiteral("Hide")).toMap();
    int added = 0;
    for (const QString &name : std::as_const(names)) {
        const QString path = vault + QLatin1Char('/') + name;
        struct stat st;
        if (!number.match(name).hasMatch())
            continue;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            const auto known = g_itemChecks.byName.constFind(path);
            if (errno != ENOENT || known == g_itemChecks.byName.constEnd() || !known->opens
                || namedPlaces.contains(path))
                continue;
        } else if (!S_ISREG(st.st_mode) || named.contains({st.st_dev, st.st_ino}) || !itemOpens(path, st, passcode)) {
            continue;
        }
        qint64 key = entries.size();
        while (entries.contains(QString::number(key)))
            ++key;
        const QString title = QStringLiteral("Recovered ") + name;
        entries.insert(QString::number(key),
                       QVariantMap{
                           {QStringLiteral("type"), HideService::rawValue(HideService::HideType::file)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("originalPath"), Paths::current().home() + QLatin1Char('/') + title},
                           {QStringLiteral("encryptPath"), path},
                           {QStringLiteral("label"), QString()},
                           {QStringLiteral("state"), 0},
                           {QStringLiteral("isShow"), true},
                           {QStringLiteral("finderInDB"), QString::number(key)},
                       });
        ++added;
    }
    if (added > 0)
        dict.insert(QStringLiteral("Hide"), entries);
    return added;
}

// The index as this passcode opens it: the index itself, or, when that is
// damaged, the version it replaced, or, with no version to fall back to,
// an empty index. Either way short of the index itself, the sealed items
// in the vault that it does not name are listed too.
IndexFile openStored(const QString &passcode)
{
    using State = HideService::IndexState;
    IndexFile current = readIndexFile(HideService::hidePath(), passcode);
    if (current.state != State::Damaged)
        return current;
    IndexFile previous = readIndexFile(HideService::hidePreviousPath(), passcode);
    if (previous.state == State::Opened) {
        addUnlisted(*previous.dict, passcode);
        return {State::OpenedPrevious, previous.dict};
    }
    // Only the right passcode opens an item: nothing opened, nothing is known.
    std::optional<QVariantMap> empty = emptyIndex();
    if (empty && addUnlisted(*empty, passcode) > 0)
        return {State::Recovered, empty};
    return current;
}

bool opened(HideService::IndexState state)
{
    return state == HideService::IndexState::Opened || state == HideService::IndexState::OpenedPrevious
        || state == HideService::IndexState::Recovered;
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

// A damaged index (or previous version) about to be replaced is kept aside
// under the first free "hide.damaged" name, never over another. Done once
// per file: a name of it kept before counts.
bool keepAside(const QString &path)
{
    const QByteArray source = QFile::encodeName(path);
    struct stat st;
    if (::lstat(source.constData(), &st) != 0)
        return errno == ENOENT;
    const QString base = HideService::vaultFolder() + QStringLiteral("/hide.damaged");
    for (int n = 0; n < 1000; ++n) {
        const QByteArray aside = QFile::encodeName(n == 0 ? base : base + QLatin1Char('.') + QString::number(n));
        struct stat kept;
        if (::lstat(aside.constData(), &kept) == 0) {
            if (kept.st_dev == st.st_dev && kept.st_ino == st.st_ino)
                return true;
            continue;
        }
        if (::link(source.constData(), aside.constData()) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

bool HideService::setHidePassword(const QString &passcode)
{
    // A passcode that does not open the index would seal the next store
    // under a key nobody knows.
    if (!passcode.isEmpty() && hadHidePlist() && !opensIndex(passcode))
        return false;
    g_passcode = passcode;
    if (passcode.isEmpty())
        g_itemChecks = {};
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
    // Adding an entry or a label needs its container to be there already.
    QByteArray plain;
    if (!emptyIndex(&plain))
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
        // A damaged index is kept aside first (and so is a damaged previous
        // version, which the next store would replace): none is lost.
        if (state != IndexState::Opened && !keepAside(hidePath()))
            return {false, QStringLiteral("replace encrypt file fail")};
        if (state == IndexState::Recovered && !keepAside(hidePreviousPath()))
            return {false, QStringLiteral("replace encrypt file fail")};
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
    case IndexState::OpenedPrevious:
    case IndexState::Recovered: return {true, stored.dict, QString()};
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
    case IndexState::OpenedPrevious:
    case IndexState::Recovered: return {true, QString()};
    case IndexState::Missing: return {false, QStringLiteral("file not exit")};
    case IndexState::WrongPasscode: return {false, QStringLiteral("decrypt file fail")};
    case IndexState::Damaged: break;
    }
    return {false, QStringLiteral("index file damaged")};
}
