/*
 * Answers what is known of one item from its stat entry and its name, without opening the item.
 * The value getters first look for their key in the set given at construction and give nothing
 * when it is missing; itemPath(), url() and isDirectoryEntry() skip that test. A non-empty m_path
 * marks a root that shares ownership of its entry; otherwise the entry is borrowed and the path is
 * joined from m_directory and the decoded name. name() and itemPath() fill mutable caches without
 * a lock, so even const reads write to the object.
 */
#include "fs/URLResourceValues.h"

#include "core/Service.h"
#include "fs/DirectoryReader.h"
#include "fs/FileManager.h"
#include "fs/NameTypes.h"

#include <QFile>
#include <QMimeDatabase>

#include <sys/stat.h>

namespace {

// By the name alone: the content is never read.
QString mimeNameOf(quint32 type, const QString &name)
{
    // The file type goes before the name: a folder called "notes.txt" is still a folder, not a
    // text file.
    if (S_ISDIR(type))
        return QStringLiteral("inode/directory");
    if (S_ISLNK(type))
        return QStringLiteral("inode/symlink");
    return NameTypes::mimeNameOf(name);
}

// Nanoseconds are cut to whole milliseconds: 5 s and 123456789 ns give 5123 ms. Times before 1970
// work too, as -1 s and 500000000 ns give -500 ms.
QDateTime fromStat(int64_t sec, uint32_t nsec)
{
    // Qt::UTC rather than a QTimeZone: building a time zone per item is slow.
    return QDateTime::fromMSecsSinceEpoch(sec * 1000 + nsec / 1000000, Qt::UTC);
}

} // namespace

// Only the address of the entry is kept, so the entry must stay alive and in place until detach()
// is called.
URLResourceValues::URLResourceValues(const fsinternal::Entry &entry, QString directory, URLResourceKeys keys)
    : m_entry(&entry), m_directory(std::move(directory)), m_keys(keys)
{}

// m_entry is declared before m_owned and so is set first, while `entry` still holds its pointer.
// With the members declared the other way round, get() would run after the move and give null.
URLResourceValues::URLResourceValues(std::shared_ptr<const fsinternal::Entry> entry, QString path, URLResourceKeys keys)
    : m_entry(entry.get()), m_owned(std::move(entry)), m_path(std::move(path)), m_keys(keys)
{}

// Copies the borrowed entry and points m_entry at the copy. A root, or a set of values already
// detached, owns its entry and is left alone, so a second call costs nothing.
void URLResourceValues::detach()
{
    if (m_owned)
        return;
    m_owned = std::make_shared<fsinternal::Entry>(*m_entry);
    m_entry = m_owned.get();
}

QString URLResourceValues::name() const
{
    if (!m_path.isEmpty()) {
        QString p = m_path;
        // "/mnt/disk/" gives "disk". The size test keeps the last "/" of the root folder, whose
        // name then comes out empty.
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
        return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    }
    if (m_name.isEmpty())
        m_name = Service::decodeFileName(QByteArray::fromStdString(m_entry->name));
    return m_name;
}

QString URLResourceValues::itemPath() const
{
    if (!m_path.isEmpty())
        return m_path;
    // "/" counts as an empty folder path here, so "etc" in it becomes "/etc" and not "//etc".
    if (m_itemPath.isEmpty())
        m_itemPath = (m_directory == QLatin1String("/") ? QString() : m_directory) + QLatin1Char('/') + name();
    return m_itemPath;
}

bool URLResourceValues::isDirectoryEntry() const
{
    return S_ISDIR(m_entry->st.mode);
}

QUrl URLResourceValues::url() const
{
    QString p = itemPath();
    // The path of a root may already end in "/", which must not be doubled.
    if (isDirectoryEntry() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return QUrl::fromLocalFile(p);
}

std::optional<QString> URLResourceValues::localizedName() const
{
    if (!m_keys.contains(URLResourceKey::LocalizedName))
        return std::nullopt;
    return name();
}

std::optional<QString> URLResourceValues::path() const
{
    if (!m_keys.contains(URLResourceKey::Path))
        return std::nullopt;
    return itemPath();
}

std::optional<qint64> URLResourceValues::fileSize() const
{
    if (!m_keys.contains(URLResourceKey::FileSize) || isDirectoryEntry())
        return std::nullopt;
    return m_entry->st.size;
}

std::optional<ImageRef> URLResourceValues::customIcon() const
{
    return std::nullopt; // Linux folders carry no icon of their own
}

std::optional<ImageRef> URLResourceValues::effectiveIcon() const
{
    if (!m_keys.contains(URLResourceKey::EffectiveIcon))
        return std::nullopt;
    // The mask leaves the file-type bits and drops the permissions, as iconOf expects.
    return iconOf(m_entry->st.mode & S_IFMT, name());
}

ImageRef URLResourceValues::iconOf(quint32 type, const QString &name)
{
    if (S_ISDIR(type))
        return ImageRef::themeIcon(FileManager::isPackageName(name) ? QStringLiteral("package-x-generic")
                                                                    : QStringLiteral("folder"));
    static const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(mimeNameOf(type, name));
    const QString icon = mime.iconName();
    return ImageRef::themeIcon(icon.isEmpty() ? mime.genericIconName() : icon);
}

QString URLResourceValues::typeDescriptionOf(quint32 type, const QString &name)
{
    static const QMimeDatabase db;
    // The MIME database's own description of the type, in the user's language.
    return db.mimeTypeForName(mimeNameOf(type, name)).comment();
}

std::optional<bool> URLResourceValues::isRegularFile() const
{
    if (!m_keys.contains(URLResourceKey::IsRegularFile))
        return std::nullopt;
    return S_ISREG(m_entry->st.mode);
}

std::optional<QString> URLResourceValues::typeIdentifier() const
{
    if (!m_keys.contains(URLResourceKey::TypeIdentifier))
        return std::nullopt;
    return mimeNameOf(m_entry->st.mode & S_IFMT, name());
}

std::optional<QDateTime> URLResourceValues::contentModificationDate() const
{
    if (!m_keys.contains(URLResourceKey::ContentModificationDate))
        return std::nullopt;
    return fromStat(m_entry->st.mtimeSec, m_entry->st.mtimeNsec);
}

std::optional<QDateTime> URLResourceValues::creationDate() const
{
    if (!m_keys.contains(URLResourceKey::CreationDate))
        return std::nullopt;
    // File systems without a birth time give the modification date instead.
    if (m_entry->st.hasBirthTime)
        return fromStat(m_entry->st.btimeSec, m_entry->st.btimeNsec);
    return fromStat(m_entry->st.mtimeSec, m_entry->st.mtimeNsec);
}

std::optional<bool> URLResourceValues::isDirectory() const
{
    if (!m_keys.contains(URLResourceKey::IsDirectory))
        return std::nullopt;
    return isDirectoryEntry();
}

std::optional<bool> URLResourceValues::isPackage() const
{
    if (!m_keys.contains(URLResourceKey::IsPackage))
        return std::nullopt;
    // The key was asked for, so a non-folder answers false rather than absent, even when its name
    // looks like a package's.
    if (!isDirectoryEntry())
        return false;
    // An entry's stored name is passed as it is, without the decoding and caching of name(); a
    // root takes its name from its path.
    return m_path.isEmpty() ? FileManager::isPackageName(m_entry->name.c_str()) : FileManager::isPackageName(name());
}

std::optional<bool> URLResourceValues::isHidden() const
{
    if (!m_keys.contains(URLResourceKey::IsHidden))
        return std::nullopt;
    return FileManager::isHiddenName(name());
}

std::optional<QString> URLResourceValues::localizedTypeDescription() const
{
    if (!m_keys.contains(URLResourceKey::LocalizedTypeDescription))
        return std::nullopt;
    return typeDescriptionOf(m_entry->st.mode & S_IFMT, name());
}
