#pragma once

#include "core/ImageRef.h"
#include "core/URLResourceKey.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace fsinternal {
struct Entry;
}

// The resource values of one item, read once per item. A value whose key was
// not asked for reads as absent, as does a value the item has not got (a
// folder has no file size). Values are worked out on first read, the name
// and path kept from then on: one thread reads a set of values at a time.
class URLResourceValues
{
public:
    // An entry inside the folder `directory` (a path without a final "/").
    URLResourceValues(const fsinternal::Entry &entry, QString directory, URLResourceKeys keys);
    // A root, by its own path.
    URLResourceValues(std::shared_ptr<const fsinternal::Entry> entry, QString path, URLResourceKeys keys);

    std::optional<QString> localizedName() const;
    std::optional<QString> path() const;
    std::optional<qint64> fileSize() const;
    std::optional<ImageRef> customIcon() const;
    std::optional<ImageRef> effectiveIcon() const;
    std::optional<bool> isRegularFile() const;
    std::optional<QString> typeIdentifier() const;
    std::optional<QDateTime> contentModificationDate() const;
    std::optional<QDateTime> creationDate() const;
    std::optional<bool> isDirectory() const;
    std::optional<bool> isPackage() const;
    std::optional<bool> isHidden() const;
    std::optional<QString> localizedTypeDescription() const;

    const URLResourceKeys &keys() const { return m_keys; }
    // The item's path and URL whatever the keys (a folder's URL ends in "/").
    QString itemPath() const;
    QUrl url() const;
    bool isDirectoryEntry() const;

    // Keeps a copy of the entry, so the values outlive the listing they came from.
    void detach();
    const fsinternal::Entry &entry() const { return *m_entry; }

    // The icon and kind text an item shows, from its file-type bits (those of
    // st_mode) and its name alone: what effectiveIcon and
    // localizedTypeDescription give. For a scan that types only the items it
    // ends up listing.
    static ImageRef iconOf(quint32 type, const QString &name);
    static QString typeDescriptionOf(quint32 type, const QString &name);

private:
    QString name() const;

    const fsinternal::Entry *m_entry;
    std::shared_ptr<const fsinternal::Entry> m_owned;
    QString m_directory; // empty for a root, whose path is m_path
    QString m_path;
    URLResourceKeys m_keys;
    mutable QString m_name;     // an entry's, once decoded
    mutable QString m_itemPath; // an entry's, once joined
};
