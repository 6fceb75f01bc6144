// Reading the opened index into records. Missing or mistyped fields take
// their defaults; an entry that is not a dictionary is skipped.
#include "engines/hider/HideInfo.h"
#include "engines/hider/HideService.h"

#include "core/PlistInteger.h"

#include <QMap>

namespace {

// Turns the index, already parsed into nested maps, into shared records and then into the groups
// built from them. The hide and encrypt kinds go through the same two readers and differ only in
// the keys they look up. Each value's type is checked before it is converted, so a number stored
// where text belongs reads as empty text, not as its digits. filter() takes records read earlier
// together with the index, which it needs again for the label list.
QString text(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// An optional sign and decimal digits; anything else is 0.
qint64 decimal(const QString &digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    // toLongLong() skips surrounding white space, so the comparison with the trimmed text is what
    // turns " 12" into 0 while "12" gives 12. A number too large for 64 bits clears ok and gives 0
    // as well.
    return ok && !digits.trimmed().isEmpty() && digits.trimmed() == digits ? value : 0;
}

QList<HideInfoRef> readKind(const QVariantMap &dict, const QString &key, HideService::HideKind kind)
{
    QList<HideInfoRef> infos;
    const QVariant entries = dict.value(key);
    if (entries.typeId() != QMetaType::QVariantMap)
        return infos;
    const QVariantMap map = entries.toMap();
    // The map is sorted by key as text, so entry "10" is read before entry "2".
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = it.value().toMap();
        const QVariant state = entry.value(QStringLiteral("state"));
        const QVariant isShow = entry.value(QStringLiteral("isShow"));
        const QVariant inDB = entry.value(QStringLiteral("finderInDB"));
        qint64 finderInDB = 0;
        if (isPlistInteger(inDB))
            finderInDB = inDB.toLongLong();
        else if (inDB.typeId() == QMetaType::QString)
            finderInDB = decimal(inDB.toString());
        // A key that is not a number keeps its entry under 0, so several records can carry that
        // same number.
        infos.append(std::make_shared<HideInfo>(
            decimal(it.key()),
            HideService::hideType(text(entry, QStringLiteral("type"))).value_or(HideService::HideType::file),
            text(entry, QStringLiteral("title")), QUrl::fromLocalFile(text(entry, QStringLiteral("originalPath"))),
            QUrl::fromLocalFile(text(entry, QStringLiteral("encryptPath"))), kind, text(entry, QStringLiteral("label")),
            isPlistInteger(state) ? state.toLongLong() : 0, isShow.typeId() == QMetaType::Bool ? isShow.toBool() : true,
            finderInDB));
        infos.last()->recovered = entry.value(QStringLiteral("recovered")).typeId() == QMetaType::Bool
            && entry.value(QStringLiteral("recovered")).toBool();
        const QVariant mode = entry.value(QStringLiteral("mode"));
        // Only permission bits fit: 420 (octal 0644) is taken, while 4096 or -1 leaves the
        // record's initial mode.
        if (isPlistInteger(mode) && mode.toLongLong() >= 0 && mode.toLongLong() <= 07777)
            infos.last()->mode = mode.toLongLong();
    }
    return infos;
}

QStringList readLabels(const QVariantMap &dict, const QString &key)
{
    QStringList labels;
    const QVariant list = dict.value(key);
    if (list.typeId() != QMetaType::QVariantList)
        return labels;
    for (const QVariant &label : list.toList())
        labels.append(label.typeId() == QMetaType::QString ? label.toString() : QString());
    return labels;
}

} // namespace

QList<HideInfoRef> HideService::getHideInfo(const QVariantMap &dict)
{
    return readKind(dict, QStringLiteral("Hide"), HideKind::hide);
}

QList<HideInfoRef> HideService::getEncryptInfo(const QVariantMap &dict)
{
    return readKind(dict, QStringLiteral("Encrypt"), HideKind::encrypt);
}

QStringList HideService::getHideLabelInfo(const QVariantMap &dict)
{
    return readLabels(dict, QStringLiteral("HideLabel"));
}

QStringList HideService::getEncrpytLabelInfo(const QVariantMap &dict)
{
    return readLabels(dict, QStringLiteral("EncryptLabel"));
}

// Groups the records by label and by type in one pass; both groupings share the same record
// objects.
std::pair<QList<HideLabelInfoRef>, QList<HideTypeInfoRef>>
HideService::filter(const QVariantMap &dict, const QList<HideInfoRef> &infos, HideKind kind)
{
    QMap<HideType, QList<HideInfoRef>> byType;
    QMap<QString, QList<HideInfoRef>> byLabel;
    for (const HideInfoRef &info : infos) {
        byType[info->type].append(info);
        byLabel[info->label].append(info);
    }
    QList<HideLabelInfoRef> labelInfos;
    const QStringList labels = kind == HideKind::hide ? getHideLabelInfo(dict) : getEncrpytLabelInfo(dict);
    // The index's list decides the label groups: a label without records gets an empty group, and
    // a record whose label is not listed appears only under its type.
    for (const QString &label : labels)
        labelInfos.append(std::make_shared<HideLabelInfo>(labelInfos.size(), label, byLabel.value(label), kind));
    QList<HideTypeInfoRef> typeInfos;
    for (HideType type : getAllValue())
        typeInfos.append(std::make_shared<HideTypeInfo>(typeInfos.size(), type, byType.value(type), kind));
    return {labelInfos, typeInfos};
}
