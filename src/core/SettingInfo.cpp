/*
 * Loads the edition's texts from a property list in the application bundle and looks single keys
 * up in them. valueOf goes through AllSettings, so one look-up costs a whole file read.
 */
#include "core/SettingInfo.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/OrderlyStop.h"
#include "core/PropertyList.h"

QMap<QString, QString> SettingInfo::AllSettings()
{
    const QString name = AppModuleService::fileName() + QStringLiteral("Setting");
    const QString path = Bundle::main().pathForResource(name, QStringLiteral("plist"));
    if (path.isEmpty())
        zentidy::orderlyStop(QStringLiteral("the application bundle has no edition settings \"%1.plist\"").arg(name));
    // root is dereferenced below, so this code relies on orderlyStop not returning.
    const auto root = PropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        zentidy::orderlyStop(
            QStringLiteral("the edition settings \"%1\" are not a property-list dictionary").arg(path));

    QMap<QString, QString> settings;
    const QVariantMap map = root->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            settings.insert(it.key(), it.value().toString());
    }
    return settings;
}

QString SettingInfo::valueOf(const QString &key)
{
    const auto settings = AllSettings();
    const auto it = settings.constFind(key);
    // An entry holding an empty text comes back empty; only an absent key falls back to itself.
    return it == settings.constEnd() ? key : it.value();
}
