// The index: the passcode that opens it, opening it (and falling back
// when it is damaged), storing it sealed, and its updates. Each update works
// on a copy of the opened index and hands the change back only once the
// sealed index is stored.
#include "engines/hider/HideInfo.h"
#include "engines/hider/HideService.h"
#include "engines/hider/VaultFiles.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

QString g_passcode;

const QString kCreateFolderFail = QStringLiteral("Create Application Support Dictonary Fail");

bool isArray(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

const QString kWriteFail = QStringLiteral("write to file fail");

QString kindKey(HideService::HideKind kind)
{
    return HideService::rawValue(kind);
}

bool isDictionary(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// Whether the entry under the record's number is the record's own: a record
// read before a renumbering may name another item's entry now.
bool isOwnEntry(const QVariantMap &entries, const HideInfo &info)
{
    const QVariant entry = entries.value(QString::number(info.finder()));
    return isDictionary(entry)
        && entry.toMap().value(QStringLiteral("encryptPath")).toString()
        == HideService::handleURLToString(info.encryptPath);
}

// Files the entries under "0", "1", ... in the numeric order of their keys,
// and writes each entry's new key into its "finderInDB", so that an update
// finds the entry that the record read from it names.
QVariantMap renumbered(const QVariantMap &entries)
{
    QStringList keys = entries.keys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        bool aNumber = false, bNumber = false;
        const qint64 x = a.toLongLong(&aNumber), y = b.toLongLong(&bNumber);
        if (aNumber != bNumber)
            return aNumber; // numbered entries first; the others keep their order after them
        return aNumber && x < y;
    });
    QVariantMap result;
    for (const QString &key : keys) {
        const QString newKey = QString::number(result.size());
        QVariant value = entries.value(key);
        if (isDictionary(value)) {
            QVariantMap entry = value.toMap();
            entry.insert(QStringLiteral("finderInDB"), newKey);
            value = entry;
        }
        result.insert(newKey, value);
    }
    return result;
}

// An exclusive lock on the vault folder for one store: another running
// hider reads, merges and writes the index either wholly before or wholly
// after this one.
class VaultLock
{
public:
    VaultLock()
    {
        const QString vault = HideService::vaultFolder();
        if (!vault.isEmpty())
            m_fd = ::open(QFile::encodeName(vault).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~VaultLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    VaultLock(const VaultLock &) = delete;
    VaultLock &operator=(const VaultLock &) = delete;

private:
    int m_fd = -1;
};

QString encryptPathOf(const QVariant &entry)
{
    return entry.toMap().value(QStringLiteral("encryptPath")).toString();
}

// The entries of one kind by their "encryptPath", which names one item for good.
QHash<QString, QVariant> byItem(const QVariantMap &entries)
{
    QHash<QString, QVariant> out;
    for (const QVariant &entry : entries)
        if (isDictionary(entry))
            out.insert(encryptPathOf(entry), entry);
    return out;
}

QString firstFreeKey(const QVariantMap &entries)
{
    qint64 number = entries.size();
    while (entries.contains(QString::number(number)))
        ++number;
    return QString::number(number);
}

// What this copy changed from `before` to `after`, applied to the index as
// it is on disk now (another copy may have stored since `before` was read).
QVariantMap merged(const QVariantMap &disk, const QVariantMap &before, const QVariantMap &after)
{
    QVariantMap out = disk;
    for (const QString &kindKey : {QStringLiteral("Hide"), QStringLiteral("Encrypt")}) {
        const QVariantMap beforeEntries = before.value(kindKey).toMap();
        const QVariantMap afterEntries = after.value(kindKey).toMap();
        if (beforeEntries == afterEntries)
            continue;
        const QHash<QString, QVariant> was = byItem(beforeEntries);
        const QHash<QString, QVariant> now = byItem(afterEntries);
        QVariantMap entries = disk.value(kindKey).toMap();
        bool removed = false;
        for (auto it = was.cbegin(); it != was.cend(); ++it) {
            if (now.contains(it.key()))
                continue;
            for (auto e = entries.begin(); e != entries.end();) {
                if (isDictionary(e.value()) && encryptPathOf(e.value()) == it.key())
                    e = entries.erase(e);
                else
                    ++e;
            }
            removed = true;
        }
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const bool known = was.contains(it.key());
            if (known && was.value(it.key()) == it.value())
                continue;
            QString key;
            for (auto e = entries.cbegin(); e != entries.cend(); ++e)
                if (isDictionary(e.value()) && encryptPathOf(e.value()) == it.key())
                    key = e.key();
            // An item another copy took out since stays out.
            if (key.isEmpty() && known)
                continue;
            if (key.isEmpty())
                key = firstFreeKey(entries);
            QVariantMap entry = it.value().toMap();
            entry.insert(QStringLiteral("finderInDB"), key);
            entries.insert(key, entry);
        }
        out.insert(kindKey, removed ? renumbered(entries) : entries);
    }
    for (const QString &listKey : {QStringLiteral("HideLabel"), QStringLiteral("EncryptLabel")}) {
        const QVariantList beforeList = before.value(listKey).toList();
        const QVariantList afterList = after.value(listKey).toList();
        if (beforeList == afterList)
            continue;
        QVariantList list = disk.value(listKey).toList();
        for (const QVariant &label : afterList)
            if (!beforeList.contains(label) && !list.contains(label))
                list.append(label);
        out.insert(listKey, list);
    }
    return out;
}

// Stores `after`, the change this copy made to `before`, merged under the
// vault's lock with the index on disk; `after` becomes what was stored.
HideResult storeIndex(const QVariantMap &before, QVariantMap &after, const QString &writeFailure = kWriteFail)
{
    VaultLock lock;
    QVariantMap toStore = after;
    if (HideService::hadHidePlist()) {
        auto [opened, disk, message] = HideService::decryptPlist();
        if (!opened || !disk)
            return {false, message.isEmpty() ? writeFailure : message};
        toStore = merged(*disk, before, after);
    }
    const QByteArray xml = PropertyList::toXml(toStore);
    if (xml.isEmpty())
        return {false, writeFailure};
    const HideResult stored = HideService::encryptPlist(xml);
    if (stored.first)
        after = toStore;
    return stored;
}

// The key under which the entry of `encryptPath` stands.
std::optional<qint64> keyOf(const QVariantMap &dict, const QString &kindKey, const QString &encryptPath)
{
    const QVariantMap entries = dict.value(kindKey).toMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (isDictionary(it.value()) && encryptPathOf(it.value()) == encryptPath)
            return it.key().toLongLong();
    return std::nullopt;
}

HideResult addLabel(QVariantMap &oldDictionary, const QString &label, const QString &listKey, const QString &arrayError,
                    const QString &duplicate)
{
    const QVariant list = oldDictionary.value(listKey);
    if (list.typeId() != QMetaType::QVariantList)
        return {false, arrayError};
    QVariantList labels = list.toList();
    for (const QVariant &existing : labels)
        if (existing.typeId() == QMetaType::QString && existing.toString() == label)
            return {false, duplicate};
    labels.append(label);
    QVariantMap updated = oldDictionary;
    updated.insert(listKey, labels);
    const HideResult stored = storeIndex(oldDictionary, updated, arrayError);
    if (stored.first)
        oldDictionary = updated;
    return stored;
}

} // namespace

QString HideService::hidePassword()
{
    return g_passcode;
}

namespace {

// The index is sealed in the smallest chunks: an index cut short or changed
// still opens its first chunks with the right passcode, so its damage is
// told apart from a wrong passcode.
constexpr quint32 kIndexChunk = PasswordContainer::kMinChunkSize;

struct IndexFile {
    HideService::IndexState state = HideService::IndexState::Missing;
    std::optional<QVariantMap> dict;
    // Damaged past what the passcode opened: the passcode is right.
    bool passcodeOpenedPart = false;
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
        return {damaged ? State::Damaged : State::WrongPasscode, std::nullopt, opened > 0};
    }
    const auto parsed = PropertyList::fromData(*plain);
    if (!parsed || !isDictionary(*parsed))
        return {State::Damaged, std::nullopt, true};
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

const QRegularExpression &itemName()
{
    static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{0,7}$"));
    return number;
}

// Whether a sealed item in the vault opens with the passcode. Every item is
// sealed under the vault's one passcode, so a few tell as well as all, and
// a mistyped passcode costs a few key derivations only.
bool anItemOpens(const QString &passcode)
{
    const QString vault = HideService::vaultFolder();
    if (vault.isEmpty() || passcode.isEmpty())
        return false;
    // One that opened before and has come back since counts too.
    if (g_itemChecks.passcode == passcode)
        for (const ItemCheck &check : std::as_const(g_itemChecks.byName))
            if (check.opens)
                return true;
    constexpr int kTried = 8;
    int tried = 0;
    for (const QString &name : QDir(vault).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString path = vault + QLatin1Char('/') + name;
        struct stat st;
        if (!itemName().match(name).hasMatch() || ::lstat(QFile::encodeName(path).constData(), &st) != 0
            || !S_ISREG(st.st_mode))
            continue;
        if (itemOpens(path, st, passcode))
            return true;
        if (++tried == kTried)
            break;
    }
    return false;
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
    const QRegularExpression &number = itemName();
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
        // Its permissions rode on the item.
        QVariantMap entry{
            {QStringLiteral("type"), HideService::rawValue(HideService::HideType::file)},
            {QStringLiteral("title"), title},
            {QStringLiteral("originalPath"), Paths::current().home() + QLatin1Char('/') + title},
            {QStringLiteral("encryptPath"), path},
            {QStringLiteral("label"), QString()},
            {QStringLiteral("state"), 0},
            {QStringLiteral("isShow"), true},
            {QStringLiteral("finderInDB"), QString::number(key)},
            {QStringLiteral("recovered"), true},
        };
        // Its permissions rode on the item.
        if (const qint64 mode = VaultFiles::keptMode(path); mode >= 0)
            entry.insert(QStringLiteral("mode"), mode);
        entries.insert(QString::number(key), entry);
        ++added;
    }
    if (added > 0)
        dict.insert(QStringLiteral("Hide"), entries);
    return added;
}

// Whether the vault holds a sealed item (a file named by a number).
bool holdsSealedItems()
{
    const QString vault = HideService::vaultFolder();
    if (vault.isEmpty())
        return false;
    for (const QString &name : QDir(vault).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (itemName().match(name).hasMatch() && VaultFiles::isSealed(vault + QLatin1Char('/') + name))
            return true;
    return false;
}

// The index as this passcode opens it: the index itself, or, when that is
// damaged or gone, the version it replaced, or, with no version to fall
// back to, an empty index. Either way short of the index itself, the
// sealed items in the vault that it does not name are listed too.
IndexFile openStored(const QString &passcode)
{
    using State = HideService::IndexState;
    IndexFile current = readIndexFile(HideService::hidePath(), passcode);
    if (current.state == State::Opened)
        return current;
    // Gone beside a previous version or sealed items, the index is damage,
    // not a first visit.
    if (current.state == State::Missing && !VaultFiles::exists(HideService::hidePreviousPath()) && !holdsSealedItems())
        return current;
    IndexFile previous = readIndexFile(HideService::hidePreviousPath(), passcode);
    if (previous.state == State::Opened) {
        addUnlisted(*previous.dict, passcode);
        return {State::OpenedPrevious, previous.dict};
    }
    // Short of a part the passcode opened, nothing of the index judges the
    // passcode (damage in its header or first chunk looks like a wrong
    // one): a sealed item that opens says it is right, and a previous
    // version that stands and does not open says it is wrong.
    if (!current.passcodeOpenedPart && !anItemOpens(passcode)) {
        if (current.state == State::WrongPasscode || previous.state == State::WrongPasscode)
            return {State::WrongPasscode, std::nullopt};
        return {State::Damaged, std::nullopt};
    }
    // Only the right passcode opens an item: nothing opened, nothing is known.
    std::optional<QVariantMap> empty = emptyIndex();
    if (empty && addUnlisted(*empty, passcode) > 0)
        return {State::Recovered, empty};
    return {State::Damaged, std::nullopt};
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

bool HideService::hadHidePlist()
{
    return VaultFiles::exists(hidePath()) || VaultFiles::exists(hidePreviousPath()) || holdsSealedItems();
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
    // An empty index beside a previous version would replace it at the next store.
    if (!VaultFiles::exists(index) && hadHidePlist())
        return {false, QStringLiteral("index file damaged")};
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

HideResult HideService::addFileToPlist(QVariantMap &oldDictionary, HideInfo &newFile, HideKind kind)
{
    const QString key = kindKey(kind);
    if (oldDictionary.contains(key) && !isDictionary(oldDictionary.value(key)))
        return {false, kWriteFail};
    QVariantMap entries = oldDictionary.value(key).toMap();
    // Keys are "0" to n-1 when this code wrote them; an index written
    // otherwise may already use n, and that entry must stay.
    qint64 number = entries.size();
    while (entries.contains(QString::number(number)))
        ++number;
    const QString entryKey = QString::number(number);
    entries.insert(entryKey,
                   QVariantMap{
                       {QStringLiteral("type"), rawValue(newFile.type)},
                       {QStringLiteral("title"), newFile.title},
                       {QStringLiteral("originalPath"), handleURLToString(newFile.originalPath)},
                       {QStringLiteral("encryptPath"), handleURLToString(newFile.encryptPath)},
                       {QStringLiteral("label"), newFile.label},
                       {QStringLiteral("state"), newFile.state},
                       {QStringLiteral("isShow"), newFile.showOrHide},
                       {QStringLiteral("finderInDB"), entryKey},
                   });
    if (newFile.mode >= 0) {
        QVariantMap entry = entries.value(entryKey).toMap();
        entry.insert(QStringLiteral("mode"), newFile.mode);
        entries.insert(entryKey, entry);
    }
    QVariantMap updated = oldDictionary;
    updated.insert(key, entries);
    const HideResult stored = storeIndex(oldDictionary, updated);
    if (stored.first) {
        oldDictionary = updated;
        // Merged with another copy's entries, it may stand under another number.
        number = keyOf(updated, key, handleURLToString(newFile.encryptPath)).value_or(number);
        newFile.setFinder(number);
        newFile.finderInDB = number;
    }
    return stored;
}

HideResult HideService::updateFileOnPlist(QVariantMap &oldDictionary, const HideInfo &newFile, HideKind kind)
{
    const QString key = kindKey(kind);
    const QString entryKey = QString::number(newFile.finder());
    QVariantMap entries = oldDictionary.value(key).toMap();
    if (!isOwnEntry(entries, newFile))
        return {false, kWriteFail};
    QVariantMap entry = entries.value(entryKey).toMap();
    entry.insert(QStringLiteral("isShow"), newFile.showOrHide);
    entry.insert(QStringLiteral("originalPath"), handleURLToString(newFile.originalPath));
    if (newFile.mode >= 0)
        entry.insert(QStringLiteral("mode"), newFile.mode);
    entries.insert(entryKey, entry);
    QVariantMap updated = oldDictionary;
    updated.insert(key, entries);
    const HideResult stored = storeIndex(oldDictionary, updated);
    if (stored.first)
        oldDictionary = updated;
    return stored;
}

HideResult HideService::deleteFilesOnPlist(QVariantMap &oldDictionary, const QList<HideInfoRef> &hideInfos,
                                           QStringList *toldPlaces)
{
    bool success = true;
    QString message;
    // Files brought back could not be recorded under an index the passcode
    // does not open: nothing is touched.
    if (hadHidePlist() && !checkPassword().first)
        return {false,
                kindKey(HideKind::hide) + QStringLiteral(" Fail!") + kindKey(HideKind::encrypt)
                    + QStringLiteral(" Fail!")};
    for (HideKind kind : {HideKind::hide, HideKind::encrypt}) {
        const QString key = kindKey(kind);
        QVariantMap entries = oldDictionary.value(key).toMap();
        bool passOk = true;
        for (const HideInfoRef &info : hideInfos) {
            if (!info || info->kind != kind)
                continue;
            if (!isOwnEntry(entries, *info)) {
                passOk = false;
                continue;
            }
            // The disk decides, not the index: with nothing sealed left and the
            // plain file in its place (a step cut short), the entry just goes.
            const VaultFiles::Disk disk = VaultFiles::diskOf(*info);
            bool recovered = false;
            QString placed;
            if (disk.sealed)
                recovered = kind == HideKind::hide
                    ? recoveryFile(info->originalPath, info->encryptPath, info->mode, &placed)
                    : decryptRecoveryFile(info->originalPath, info->encryptPath);
            else
                recovered = disk.plain;
            if (recovered && toldPlaces && !placed.isEmpty()
                && (info->recovered || placed != handleURLToString(info->originalPath)))
                toldPlaces->append(placed);
            if (recovered)
                entries.remove(QString::number(info->finder()));
            else
                passOk = false;
        }
        QVariantMap updated = oldDictionary;
        updated.insert(key, renumbered(entries));
        if (storeIndex(oldDictionary, updated).first)
            oldDictionary = updated;
        else
            passOk = false;
        if (!passOk) {
            success = false;
            message += key + QStringLiteral(" Fail!");
        }
    }
    return {success, message};
}

HideResult HideService::deleteFileOnPlist(QVariantMap &oldDictionary, const HideInfo &deleteFile, HideKind kind)
{
    const QString key = kindKey(kind);
    QVariantMap entries = oldDictionary.value(key).toMap();
    if (!isOwnEntry(entries, deleteFile))
        return {false, kWriteFail};
    entries.remove(QString::number(deleteFile.finder()));
    QVariantMap updated = oldDictionary;
    updated.insert(key, renumbered(entries));
    const HideResult stored = storeIndex(oldDictionary, updated);
    if (stored.first)
        oldDictionary = updated;
    return stored;
}

HideResult HideService::addLabelToHideLabel(QVariantMap &oldDictionary, const QString &label)
{
    return addLabel(oldDictionary, label, QStringLiteral("HideLabel"), QStringLiteral("get hide type array error"),
                    QStringLiteral("had same the hide label on plist"));
}

HideResult HideService::addEncryptToHideLabel(QVariantMap &oldDictionary, const QString &label)
{
    return addLabel(oldDictionary, label, QStringLiteral("EncryptLabel"),
                    QStringLiteral("get encrypt type array error"),
                    QStringLiteral("had same the encrypt label on plist"));
}

bool HideService::checkFile(const QUrl &url, const QVariantMap &dict)
{
    const QString path = handleURLToString(url);
    for (const QString &key : {QStringLiteral("Hide"), QStringLiteral("Encrypt")}) {
        const QVariantMap entries = dict.value(key).toMap();
        for (const QVariant &value : entries) {
            if (!isDictionary(value))
                continue;
            const QVariant original = value.toMap().value(QStringLiteral("originalPath"));
            if (original.typeId() == QMetaType::QString && original.toString() == path)
                return false;
        }
    }
    return true;
}
