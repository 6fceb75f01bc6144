/*
 * Turns a path into an application record, or into nothing when no application can be opened
 * there. The path is first stripped of trailing slashes, then a plain file is read as a desktop
 * entry and a folder as a bundle whose identifier comes from its property list. Both ways fill the
 * same four fields, so callers need not know which kind they were given.
 */
#include "engines/uninstaller/AppBundle.h"

#include "core/PropertyList.h"
#include "engines/uninstaller/DesktopEntryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

namespace {

QString withoutTrailingSlash(QString path)
{
    // The size test keeps "/" itself whole. The slashes must go first: lastComponent() of "/a/b/"
    // would be empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The [Desktop Entry] group's untranslated keys. Localised keys ("Name[de]")
// are not the entry's own name.
std::optional<AppBundle> openDesktopEntry(const QString &path)
{
    const std::optional<QMap<QString, QString>> keys = desktopEntryKeys(path);
    if (!keys)
        return std::nullopt;
    const QString name = keys->value(QStringLiteral("Name"));
    const QString type = keys->value(QStringLiteral("Type"));
    const QString icon = keys->value(QStringLiteral("Icon"));
    const bool hidden = keys->value(QStringLiteral("Hidden")) == QLatin1String("true")
        || keys->value(QStringLiteral("NoDisplay")) == QLatin1String("true");
    if (type != QLatin1String("Application") || hidden)
        return std::nullopt;
    QString id = lastComponent(path);
    // Relies on open() having checked the ending: "org.example.App.desktop" becomes
    // "org.example.App".
    id.chop(int(qstrlen(".desktop")));
    return AppBundle{path, id, name, icon};
}

} // namespace

bool AppBundle::isDesktopEntryName(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".desktop")) && fileName.size() > int(qstrlen(".desktop"));
}

std::optional<AppBundle> AppBundle::open(const QString &givenPath)
{
    const QString path = withoutTrailingSlash(givenPath);
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists())
        return std::nullopt;
    const QString fileName = lastComponent(path);
    if (info.isFile())
        return isDesktopEntryName(fileName) ? openDesktopEntry(path) : std::nullopt;
    if (!info.isDir())
        return std::nullopt;

    // Any folder opens as a bundle; only one with an Info.plist has an identifier.
    AppBundle bundle{path, {}, QString(fileName).remove(QStringLiteral(".app")), {}};
    for (const char *plist : {"/Contents/Info.plist", "/Info.plist"}) {
        const QString plistPath = path + QLatin1String(plist);
        if (QFileInfo(plistPath).isSymLink())
            continue;
        // The first list that can be read ends the search, even when it has no CFBundleIdentifier;
        // the identifier then stays empty.
        if (const auto value = PropertyList::readFile(plistPath)) {
            bundle.identifier = value->toMap().value(QStringLiteral("CFBundleIdentifier")).toString();
            break;
        }
    }
    return bundle;
}
