/*
 * Reads a property list and returns it only when its top level is a map; other outcomes give
 * std::nullopt.
 */
#include "engines/scanners/PlistFile.h"

#include "core/PropertyList.h"

#include <QFileInfo>

std::optional<QVariantMap> PlistFile::readDictionary(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    const std::optional<QVariant> plist = PropertyList::readFile(path);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return plist->toMap();
}
