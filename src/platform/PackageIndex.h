#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

// The package database's side of what dpkg's lists name, kept for the
// questions (PackageDatabase): every listed path once per package that
// lists it, grouped by its folder, with what each folder and item was found
// to be. One block holds every folder's path and every item's name; the
// folders are sorted by path, each one's items by name, and the identities
// have sorted keys of their own.
namespace packages {

// A device and an inode.
using Identity = std::pair<quint64, quint64>;

inline Identity identityOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// One package's list, as read.
struct List {
    QString package;
    QByteArray text;
};

// What a listed folder was found to be, and its items (by name).
struct FolderLook {
    QByteArrayView path;
    std::vector<QByteArrayView> names; // sorted, each once
    // Filled in by whoever looks.
    enum class State : quint8 { Missing, Closed, Found };
    State state = State::Missing;
    bool plain = false; // found from its parent: no link in its place
    Identity id{};
    std::vector<Identity> above; // folders above it up to the tree's root, where not found with its parent
    std::vector<Identity> items; // parallel to names; {0, 0}: not there
};
// Looks at the folders, each with its items.
using Look = std::function<void(std::vector<FolderLook> &folders)>;

class PackageIndex
{
public:
    // Every list read afresh.
    static std::shared_ptr<const PackageIndex> make(const std::vector<List> &lists, const Look &look);
    // `previous` with the lists of `gone` left out, those of `lists` taken
    // in (in place of the same package's), and the listed folders `again`
    // (machine paths, each with what lies below it) looked at anew.
    static std::shared_ptr<const PackageIndex> changed(const PackageIndex &previous, const QSet<QString> &gone,
                                                       const std::vector<List> &lists,
                                                       const std::vector<QByteArray> &again, const Look &look);

    bool empty() const { return m_items.empty(); }
    // Whether every list read is in: false when there were more packages,
    // or items on more devices, than an item can tell apart.
    bool complete() const { return m_complete; }
    size_t paths() const { return m_items.size(); }
    // Every listed folder's machine path (below `path` and itself, when
    // given), and those not there.
    std::vector<QByteArrayView> folders(QByteArrayView path = {}) const;
    std::vector<QByteArrayView> missingFolders() const;
    // The names listed directly in the listed folder `path`, each with the
    // package listing it (once per package).
    std::vector<std::pair<QByteArrayView, quint32>> itemsIn(QByteArrayView path) const;
    // Whether the listed folder `path` was found from its parent, no link in its place.
    bool isPlain(QByteArrayView path) const;
    // The folders a list's text names items in, each once.
    static std::vector<QByteArrayView> foldersOf(const QByteArray &text);
    // Whether a package of that name (with or without its architecture) lists anything.
    bool isInstalled(const QString &package) const { return m_names.contains(package); }
    const QString &package(quint32 index) const { return m_packages.at(index); }

    // The package listing the machine path `key` itself, by its spelling.
    std::optional<quint32> packageByText(QByteArrayView key) const;
    // Whether `key` is a listed path or a folder on the way to one, by spelling.
    bool holdsByText(QByteArrayView key) const;
    // The package listing the item of status `item`, named `name` in the
    // folder of status `folder` (null: not known): by identity, or by its
    // folder's and its name.
    std::optional<quint32> packageAt(const struct stat *folder, QByteArrayView name, const struct stat &item) const;
    // Whether the folder `id` lies on the way to a listed item.
    bool holds(const Identity &id) const;

private:
    struct Folder {
        quint32 path;
        quint32 pathLength;
        quint32 firstItem;
        quint32 items;
        quint32 firstAbove;
        quint32 aboveCount;
        Identity id;
        FolderLook::State state;
        bool plain;
    };
    struct Item {
        quint64 inode; // 0: not there
        quint32 name;
        quint16 package;
        quint8 device; // into m_devices
        quint8 nameLength;
    };
    static_assert(sizeof(Item) == 16);
    // What an item can tell apart.
    static constexpr size_t kMaxPackages = 0xffff;
    static constexpr size_t kMaxDevices = 0xff;
    class Builder;
    QByteArrayView text(quint32 at, quint32 length) const { return QByteArrayView(m_bytes.constData() + at, length); }
    QByteArrayView pathOf(const Folder &folder) const { return text(folder.path, folder.pathLength); }
    QByteArrayView nameOf(const Item &item) const { return text(item.name, item.nameLength); }
    const Folder *folderByText(QByteArrayView path) const;
    const Item *itemIn(const Folder &folder, QByteArrayView name) const;

    QByteArray m_bytes;
    std::vector<Folder> m_folders; // sorted by path
    std::vector<Item> m_items;     // by folder, then name, then package
    std::vector<quint64> m_devices;
    std::vector<Identity> m_above;
    std::vector<quint32> m_itemsById;   // into m_items, sorted by identity; only items there
    std::vector<quint32> m_foldersById; // into m_folders, sorted by identity; only folders found
    std::vector<Identity> m_holders;    // sorted
    std::vector<QString> m_packages;
    QSet<QString> m_names;
    bool m_complete = true;
};

} // namespace packages
