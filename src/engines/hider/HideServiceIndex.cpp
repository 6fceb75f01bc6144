// Index updates. Each works on a copy of the opened index and hands the
// change back only once the sealed index is stored.
#include "engines/hider/HideInfo.h"
#include "engines/hider/HideService.h"
#include "engines/hider/VaultFiles.h"

#include "core/PropertyList.h"

#include <QFile>
#include <QHash>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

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

HideResult HideService::deleteFilesOnPlist(QVariantMap &oldDictionary, const QList<HideInfoRef> &hideInfos)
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
            if (disk.sealed)
                recovered = kind == HideKind::hide ? recoveryFile(info->originalPath, info->encryptPath, info->mode)
                                                   : decryptRecoveryFile(info->originalPath, info->encryptPath);
            else
                recovered = disk.plain;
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
