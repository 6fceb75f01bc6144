/*
 * Teaches QSettings to keep its data as a property list and opens the user's settings in that
 * format. QSettings calls readPlist and writePlist itself when it loads and syncs.
 */
#include "core/UserDefaults.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"

#include <QIODevice>

namespace {

bool readPlist(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.readAll();
    // An empty or blank file counts as having no settings; returning false would report a format
    // error.
    if (data.trimmed().isEmpty())
        return true;
    const auto value = PropertyList::fromData(data);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap root = value->toMap();
    for (auto it = root.cbegin(); it != root.cend(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

bool writePlist(QIODevice &device, const QSettings::SettingsMap &map)
{
    QVariantMap root;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        root.insert(it.key(), it.value());
    const QByteArray xml = PropertyList::toXml(root);
    // A short write returns false, so QSettings learns that saving failed.
    return device.write(xml) == xml.size();
}

} // namespace

QSettings::Format UserDefaults::format()
{
    // Registered once, on first use, because each registerFormat call takes up another of
    // QSettings' few custom formats.
    static const QSettings::Format f = QSettings::registerFormat(QStringLiteral("plist"), readPlist, writePlist);
    return f;
}

std::unique_ptr<QSettings> UserDefaults::standard()
{
    return std::make_unique<QSettings>(format(), QSettings::UserScope, QStringLiteral("zentidy"),
                                       Bundle::main().bundleIdentifier());
}

void UserDefaults::setDirectoryForTesting(const QString &dir)
{
    // Affects QSettings objects made afterwards, so call it before standard().
    QSettings::setPath(format(), QSettings::UserScope, dir);
}
