// Index updates. Each works on a copy of the opened index and hands the
// change back only once the sealed index is stored.
#include "engines/hider/HideInfo.h"
#include "engines/hider/HideService.h"
#include "engines/hider/VaultFiles.h"

#include "core/PropertyList.h"

#include <algorithm>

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

HideResult storeIndex(const QVariantMap &dict, const QString &writeFailure = kWriteFail)
{
    const QByteArray xml = PropertyList::toXml(dict);
    if (xml.isEmpty())
        return {false, writeFailure};
    return HideService::encryptPlist(xml);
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
    const HideResult stored = storeIndex(updated, arrayError);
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
    entries.insert(entryKey, QVariantMap{
                                 {QStringLiteral("type"), rawValue(newFile.type)},
                                 {QStringLiteral("title"), newFile.title},
                                 {QStringLiteral("originalPath"), handleURLToString(newFile.originalPath)},
                                 {QStringLiteral("encryptPath"), handleURLToString(newFile.encryptPath)},
                                 {QStringLiteral("label"), newFile.label},
                                 {QStringLiteral("state"), newFile.state},
                                 {QStringLiteral("isShow"), newFile.showOrHide},
                                 {QStringLiteral("finderInDB"), entryKey},
                             });
    QVariantMap updated = oldDictionary;
    updated.insert(key, entries);
    const HideResult stored = storeIndex(updated);
    if (stored.first) {
        oldDictionary = updated;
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
    entries.insert(entryKey, entry);
    QVariantMap updated = oldDictionary;
    updated.insert(key, entries);
    const HideResult stored = storeIndex(updated);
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
        return {false, kindKey(HideKind::hide) + QStringLiteral(" Fail!") + kindKey(HideKind::encrypt)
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
                recovered = kind == HideKind::hide ? recoveryFile(info->originalPath, info->encryptPath)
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
        if (storeIndex(updated).first)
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
    const HideResult stored = storeIndex(updated);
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
    return addLabel(oldDictionary, label, QStringLiteral("EncryptLabel"), QStringLiteral("get encrypt type array error"),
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
