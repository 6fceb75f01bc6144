/*
 * Finds bundled pictures by name and turns paths or theme names into icons, with a null icon
 * standing for no picture.
 */
#include "ui/kit/Images.h"

#include "core/Bundle.h"

// Returns an empty path both for a refused name and for one found in neither format. The name goes
// in without an extension, since the lookup supplies it.
QString Images::pathOf(const QString &name)
{
    // Names come from registries and records: never let one leave the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return {};
    const Bundle bundle = Bundle::main();
    QString path = bundle.pathForResource(name, QStringLiteral("svg"), QStringLiteral("images"));
    if (path.isEmpty())
        path = bundle.pathForResource(name, QStringLiteral("png"), QStringLiteral("images"));
    return path;
}

QIcon Images::named(const QString &name)
{
    const QString path = pathOf(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon Images::fromRef(const ImageRef &ref)
{
    if (ref.isEmpty())
        return {};
    if (ref.isFile())
        return QIcon(ref.source);
    return QIcon::fromTheme(ref.source);
}
