#include "platform/PackageDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

PackageDatabase::PackageDatabase(QString root) : m_root(QDir::cleanPath(root))
{
    if (root.isEmpty() || m_root == QLatin1String("/"))
        m_root.clear();
}

PackageDatabase::~PackageDatabase() = default;

PackageDatabase &PackageDatabase::system()
{
    static PackageDatabase database;
    return database;
}

void PackageDatabase::load() const
{
    std::call_once(m_once, [this] {
        const QString info = m_root + QStringLiteral("/var/lib/dpkg/info");
        const QFileInfo folder(info);
        m_available = folder.isDir() && !folder.isSymLink();
        if (!m_available)
            return;
        const QStringList lists = QDir(info).entryList({QStringLiteral("*.list")}, QDir::Files, QDir::Name);
        for (const QString &name : lists) {
            QFile file(info + QLatin1Char('/') + name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const quint32 package = quint32(m_packages.size());
            m_packages.push_back(name.chopped(int(qstrlen(".list"))));
            const QByteArray all = file.readAll();
            for (const QByteArray &line : all.split('\n')) {
                // "/." stands for the root in every list.
                if (line.startsWith('/') && line != "/." && line != "/")
                    m_entries.push_back({withoutTrailingSlashes(line), package});
            }
        }
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.path < b.path; });
    });
}

bool PackageDatabase::available() const
{
    load();
    return m_available;
}

QByteArray PackageDatabase::machinePath(const QString &path) const
{
    QString clean = QDir::cleanPath(path);
    if (!m_root.isEmpty() && clean.startsWith(m_root + QLatin1Char('/')))
        clean = clean.mid(m_root.size());
    return QFile::encodeName(clean);
}

QString PackageDatabase::owner(const QString &path) const
{
    load();
    const QByteArray key = machinePath(path);
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry &e, const QByteArray &k) { return e.path < k; });
    return it != m_entries.end() && it->path == key ? m_packages.at(it->package) : QString();
}

bool PackageDatabase::holdsPackagedFiles(const QString &path) const
{
    load();
    const QByteArray key = machinePath(path);
    if (key.isEmpty() || key == "/")
        return !m_entries.empty();
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry &e, const QByteArray &k) { return e.path < k; });
    if (it == m_entries.end())
        return false;
    if (it->path == key)
        return true;
    // Entries below the path sort right behind it, after any sibling whose
    // name only starts like it ("vim-addons" before "vim/"): look for the
    // first entry not before "path/".
    const QByteArray below = key + '/';
    const auto child =
        std::lower_bound(it, m_entries.end(), below, [](const Entry &e, const QByteArray &k) { return e.path < k; });
    return child != m_entries.end() && child->path.startsWith(below);
}
