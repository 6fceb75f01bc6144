/*
 * Finds the resource folder that belongs to the running executable and looks up files and
 * Info.plist values in it. The root is shared by the whole process under a mutex and worked out on
 * first use, while each Bundle carries its own copy, so changing the root later does not affect
 * bundles already handed out.
 */
#include "core/Bundle.h"

#include "core/PropertyList.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex g_rootMutex;
QString g_root; // empty until set or first found

QString executableDir()
{
    // /proc/self/exe works before (and without) a QCoreApplication.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // The link gives the real path of the binary, so starting it through a symbolic link elsewhere
    // still finds its resources.
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

} // namespace

Bundle::Bundle(QString root) : m_root(std::move(root)) {}

QString Bundle::defaultRoot()
{
    // For example, /usr/bin gives /usr/bin/../share/zentidy, cleaned to /usr/share/zentidy.
    return QDir::cleanPath(executableDir() + QStringLiteral("/../share/zentidy"));
}

Bundle Bundle::main()
{
    std::lock_guard lock(g_rootMutex);
    // Setting an empty root therefore brings back the default on the next call.
    if (g_root.isEmpty())
        g_root = defaultRoot();
    return Bundle(g_root);
}

void Bundle::setMainRoot(const QString &root)
{
    std::lock_guard lock(g_rootMutex);
    g_root = root;
}

std::optional<QVariantMap> Bundle::infoDictionary() const
{
    const auto value = PropertyList::readFile(m_root + QStringLiteral("/Info.plist"));
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

QString Bundle::bundleIdentifier(const QString &fallback) const
{
    if (const auto info = infoDictionary()) {
        const QVariant id = info->value(QStringLiteral("CFBundleIdentifier"));
        if (id.typeId() == QMetaType::QString && !id.toString().isEmpty())
            return id.toString();
    }
    return fallback;
}

QString Bundle::pathForResource(const QString &name, const QString &type, const QString &subdirectory) const
{
    return pathForResource(name, type, subdirectory, {});
}

QString Bundle::pathForResource(const QString &name, const QString &type, const QString &subdirectory,
                                const QString &localization) const
{
    // The parts join as root/en.lproj/subdirectory/name.type, and empty ones are left out with
    // their separator.
    QString path = m_root;
    if (!localization.isEmpty())
        path += QLatin1Char('/') + localization + QStringLiteral(".lproj");
    if (!subdirectory.isEmpty())
        path += QLatin1Char('/') + subdirectory;
    path += QLatin1Char('/') + name;
    if (!type.isEmpty())
        path += QLatin1Char('.') + type;
    return QFileInfo(path).isFile() ? path : QString();
}
