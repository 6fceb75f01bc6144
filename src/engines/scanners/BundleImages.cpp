/*
 * Looks up a bundle picture by its plain name, preferring svg to png; an empty name or one
 * containing a slash gives no image.
 */
#include "engines/scanners/BundleImages.h"

#include "core/Bundle.h"

ImageRef bundleImage(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const Bundle bundle = Bundle::main();
    for (const char *type : {"svg", "png"}) {
        const QString path = bundle.pathForResource(name, QLatin1String(type), QStringLiteral("images"));
        if (!path.isEmpty())
            return ImageRef::file(path);
    }
    return {};
}
