#include "engines/uninstaller/AppBundle.h"

#include "core/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

namespace {

QString withoutTrailingSlash(QString path)
{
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
    QFile file(path);
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inEntry = false;
    QString name, type, icon;
    bool hidden = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Name"))
            name = value;
        else if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Icon"))
            icon = value;
        else if ((key == QLatin1String("Hidden") || key == QLatin1String("NoDisplay")) && value == QLatin1String("true"))
            hidden = true;
    }
    if (type != QLatin1String("Application") || hidden)
        return std::nullopt;
    QString id = lastComponent(path);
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
    AppBundle bundle{path, {}, QString(fileName).remove(QStringLiteral(".app"))};
    for (const char *plist : {"/Contents/Info.plist", "/Info.plist"}) {
        const QString plistPath = path + QLatin1String(plist);
        if (QFileInfo(plistPath).isSymLink())
            continue;
        if (const auto value = PropertyList::readFile(plistPath)) {
            bundle.identifier = value->toMap().value(QStringLiteral("CFBundleIdentifier")).toString();
            break;
        }
    }
    return bundle;
}
