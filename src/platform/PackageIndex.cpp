#include "platform/PackageIndex.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

namespace packages {

namespace {

// Each listed path of a list's text as its folder and its name; "/." stands
// for the root in every list, and trailing slashes are left out.
template <typename Visit>
void forEachPath(const QByteArray &text, Visit visit)
{
    const char *at = text.constData();
    const char *const end = at + text.size();
    while (at < end) {
        const char *newline = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        const char *lineEnd = newline ? newline : end;
        const char *next = newline ? newline + 1 : end;
        while (lineEnd - at > 1 && lineEnd[-1] == '/')
            --lineEnd;
        const QByteArrayView line(at, lineEnd - at);
        at = next;
        if (!line.startsWith('/') || line == "/." || line == "/")
            continue;
        const qsizetype slash = line.lastIndexOf('/');
        const QByteArrayView name = line.sliced(slash + 1);
        // No file system gives a longer name.
        if (name.isEmpty() || name.size() > NAME_MAX)
            continue;
        visit(line.first(slash <= 0 ? 1 : slash), name);
    }
}

} // namespace

// A new index, folder by folder, from views into the lists' texts and the
// previous index's block (both alive until it is made).
class PackageIndex::Builder
{
public:
    struct DraftItem {
        QByteArrayView name;
        quint32 package;
        Identity id;
        bool known;
    };
    struct Draft {
        std::vector<DraftItem> items;
        bool added = false;   // items from a list read now, in no order yet
        bool dropped = false; // neither listed nor on the way to a listed folder any more
        bool lookAgain = true;
        FolderLook::State state = FolderLook::State::Missing;
        bool plain = false;
        Identity id{};
        std::vector<Identity> above;
    };

    quint32 addPackage(const QString &name)
    {
        packages.push_back(name);
        return quint32(packages.size() - 1);
    }
    void addList(const QByteArray &text, quint32 package)
    {
        // Beyond what an item can tell apart: left out, the index not complete.
        if (package >= kMaxPackages) {
            complete = false;
            return;
        }
        forEachPath(text, [&](QByteArrayView folder, QByteArrayView name) {
            Draft &draft = drafts[folder];
            draft.items.push_back({name, package, {}, false});
            draft.added = true;
        });
    }
    std::shared_ptr<const PackageIndex> build(const Look &look);

    std::map<QByteArrayView, Draft> drafts;
    std::vector<QString> packages;
    // Where the folders no draft stands for are taken from as they are, and
    // what each of its packages is now.
    const PackageIndex *previous = nullptr;
    std::vector<qint64> kept;
    bool complete = true;
};

std::shared_ptr<const PackageIndex> PackageIndex::Builder::build(const Look &look)
{
    std::vector<FolderLook> looks;
    std::vector<Draft *> looked;
    for (auto &[path, draft] : drafts) {
        auto &items = draft.items;
        // Taken over whole from the previous index: in order, each known.
        if (!draft.added && !draft.lookAgain)
            continue;
        std::sort(items.begin(), items.end(), [](const DraftItem &a, const DraftItem &b) {
            return a.name != b.name ? a.name < b.name : a.package < b.package;
        });
        items.erase(std::unique(items.begin(), items.end(),
                                [](const DraftItem &a, const DraftItem &b) {
                                    return a.name == b.name && a.package == b.package;
                                }),
                    items.end());
        // A name known already, by another package's list or an earlier
        // reading, is the same item: only names never looked at are.
        for (size_t i = 0; i < items.size() && !draft.lookAgain; ++i) {
            if (items[i].known)
                continue;
            size_t same = i;
            while (same > 0 && items[same - 1].name == items[i].name)
                --same;
            for (; same < items.size() && items[same].name == items[i].name && !items[i].known; ++same) {
                if (items[same].known) {
                    items[i].id = items[same].id;
                    items[i].known = true;
                }
            }
            if (!items[i].known)
                draft.lookAgain = true;
        }
        if (!draft.lookAgain || items.empty())
            continue;
        FolderLook folder;
        folder.path = path;
        for (const DraftItem &item : items)
            if (folder.names.empty() || folder.names.back() != item.name)
                folder.names.push_back(item.name);
        looks.push_back(std::move(folder));
        looked.push_back(&draft);
    }
    if (!looks.empty())
        look(looks);
    for (size_t i = 0; i < looks.size(); ++i) {
        FolderLook &found = looks[i];
        Draft &draft = *looked[i];
        draft.state = found.state;
        draft.plain = found.plain;
        draft.id = found.id;
        draft.above = std::move(found.above);
        size_t name = 0;
        for (DraftItem &item : draft.items) {
            while (name < found.names.size() && found.names[name] < item.name)
                ++name;
            item.id = name < found.items.size() && found.names[name] == item.name ? found.items[name] : Identity{};
        }
    }
    looks.clear();

    // A folder none of whose items is listed any more stays while a listed
    // folder lies below it: it is on the way to that one.
    for (auto it = drafts.begin(); it != drafts.end(); ++it) {
        bool stays = !it->second.items.empty();
        const QByteArray below = it->first == "/" ? QByteArrayLiteral("/") : it->first.toByteArray() + '/';
        auto next = it->first == "/" ? std::next(it) : drafts.lower_bound(QByteArrayView(below));
        for (; !stays && next != drafts.end() && next->first.startsWith(below); ++next)
            stays = !next->second.items.empty();
        // A folder taken over as it is has items, or one below it.
        if (!stays && previous)
            for (const QByteArrayView under : previous->folders(it->first))
                stays = stays || (under != it->first && !drafts.count(under));
        it->second.dropped = !stays;
    }

    auto index = std::make_shared<PackageIndex>();
    index->m_complete = complete && (!previous || previous->m_complete);
    size_t bytes = 0;
    size_t items = 0;
    size_t above = 0;
    if (previous) {
        bytes += size_t(previous->m_bytes.size());
        items += previous->m_items.size();
        above += previous->m_above.size();
    }
    for (const auto &[path, draft] : drafts) {
        if (draft.dropped)
            continue;
        bytes += size_t(path.size());
        for (size_t i = 0; i < draft.items.size(); ++i)
            if (i == 0 || draft.items[i].name != draft.items[i - 1].name)
                bytes += size_t(draft.items[i].name.size());
        items += draft.items.size();
        above += draft.above.size();
    }
    index->m_bytes.reserve(qsizetype(bytes));
    index->m_items.reserve(items);
    index->m_above.reserve(above);
    // Items on a device beyond those an item can tell apart are not known by
    // identity, and the index says it is not complete.
    const auto deviceOf = [&](quint64 device, quint64 &inode) {
        const auto known = std::find(index->m_devices.begin(), index->m_devices.end(), device);
        if (known != index->m_devices.end())
            return quint8(known - index->m_devices.begin());
        if (index->m_devices.size() == kMaxDevices) {
            index->m_complete = false;
            inode = 0;
            return quint8(0);
        }
        index->m_devices.push_back(device);
        return quint8(index->m_devices.size() - 1);
    };
    // Where each item of the previous index went (kNowhere: drafted again or
    // gone), and the items drafted now, so that the identities' order is
    // merged rather than sorted again whole.
    constexpr quint32 kNowhere = ~quint32(0);
    std::vector<quint32> movedTo(previous ? previous->m_items.size() : 0, kNowhere);
    std::vector<quint32> drafted;
    // A folder of the previous index no draft stands for, as it was: its
    // path and names are one stretch of the block.
    const auto takeOver = [&](const Folder &from, size_t at) {
        const quint32 end =
            at + 1 < previous->m_folders.size() ? previous->m_folders[at + 1].path : quint32(previous->m_bytes.size());
        const qint64 shift = qint64(index->m_bytes.size()) - qint64(from.path);
        index->m_bytes.append(previous->m_bytes.constData() + from.path, qsizetype(end - from.path));
        Folder folder = from;
        folder.path = quint32(qint64(from.path) + shift);
        folder.firstItem = quint32(index->m_items.size());
        folder.firstAbove = quint32(index->m_above.size());
        index->m_above.insert(index->m_above.end(), previous->m_above.begin() + from.firstAbove,
                              previous->m_above.begin() + from.firstAbove + from.aboveCount);
        index->m_folders.push_back(folder);
        for (quint32 i = from.firstItem; i < from.firstItem + from.items; ++i) {
            movedTo[i] = quint32(index->m_items.size());
            Item item = previous->m_items[i];
            item.name = quint32(qint64(item.name) + shift);
            item.package = quint16(kept[item.package]);
            item.device = item.inode != 0 ? deviceOf(previous->m_devices[item.device], item.inode) : 0;
            index->m_items.push_back(item);
        }
    };
    size_t at = 0;
    const size_t before = previous ? previous->m_folders.size() : 0;
    for (const auto &[path, draft] : drafts) {
        for (; at < before && previous->pathOf(previous->m_folders[at]) < path; ++at)
            takeOver(previous->m_folders[at], at);
        if (at < before && previous->pathOf(previous->m_folders[at]) == path)
            ++at;
        if (draft.dropped)
            continue;
        Folder folder{};
        folder.path = quint32(index->m_bytes.size());
        folder.pathLength = quint32(path.size());
        index->m_bytes.append(path.data(), path.size());
        folder.firstItem = quint32(index->m_items.size());
        folder.items = quint32(draft.items.size());
        folder.firstAbove = quint32(index->m_above.size());
        folder.aboveCount = quint32(draft.above.size());
        index->m_above.insert(index->m_above.end(), draft.above.begin(), draft.above.end());
        folder.id = draft.id;
        folder.state = draft.state;
        folder.plain = draft.plain;
        index->m_folders.push_back(folder);
        for (size_t i = 0; i < draft.items.size(); ++i) {
            const DraftItem &from = draft.items[i];
            Item item{};
            if (i > 0 && from.name == draft.items[i - 1].name) {
                item.name = index->m_items.back().name;
            } else {
                item.name = quint32(index->m_bytes.size());
                index->m_bytes.append(from.name.data(), from.name.size());
            }
            item.nameLength = quint8(from.name.size());
            item.package = quint16(from.package);
            item.inode = from.id.second;
            item.device = item.inode != 0 ? deviceOf(from.id.first, item.inode) : 0;
            drafted.push_back(quint32(index->m_items.size()));
            index->m_items.push_back(item);
        }
    }
    for (; at < before; ++at)
        takeOver(previous->m_folders[at], at);
    drafts.clear();

    const PackageIndex &made = *index;
    // Sorted by inode alone (the device told apart at the question), on
    // plain keys. The items taken over keep their order among themselves,
    // so only those drafted now are sorted, and the two merged: a change
    // costs what it touches, not a sort of every listed path.
    std::vector<std::pair<quint64, quint32>> byInode;
    byInode.reserve(drafted.size());
    for (const quint32 i : drafted)
        if (index->m_items[i].inode != 0)
            byInode.emplace_back(index->m_items[i].inode, i);
    std::sort(byInode.begin(), byInode.end());
    std::vector<std::pair<quint64, quint32>> takenOver;
    if (previous) {
        takenOver.reserve(previous->m_itemsById.size());
        for (const quint32 was : previous->m_itemsById)
            if (const quint32 now = movedTo[was]; now != kNowhere && index->m_items[now].inode != 0)
                takenOver.emplace_back(index->m_items[now].inode, now);
    }
    index->m_itemsById.reserve(byInode.size() + takenOver.size());
    auto fresh = byInode.cbegin();
    for (const auto &kept : takenOver) {
        for (; fresh != byInode.cend() && *fresh < kept; ++fresh)
            index->m_itemsById.push_back(fresh->second);
        index->m_itemsById.push_back(kept.second);
    }
    for (; fresh != byInode.cend(); ++fresh)
        index->m_itemsById.push_back(fresh->second);
    for (quint32 i = 0; i < quint32(index->m_folders.size()); ++i) {
        const Folder &folder = index->m_folders[i];
        if (folder.state != FolderLook::State::Found)
            continue;
        index->m_foldersById.push_back(i);
        index->m_holders.push_back(folder.id);
    }
    std::sort(index->m_foldersById.begin(), index->m_foldersById.end(),
              [&](quint32 a, quint32 b) { return made.m_folders[a].id < made.m_folders[b].id; });
    index->m_holders.insert(index->m_holders.end(), index->m_above.begin(), index->m_above.end());
    std::sort(index->m_holders.begin(), index->m_holders.end());
    index->m_holders.erase(std::unique(index->m_holders.begin(), index->m_holders.end()), index->m_holders.end());
    index->m_holders.shrink_to_fit();
    index->m_packages = std::move(packages);
    for (const QString &package : index->m_packages) {
        index->m_names.insert(package);
        index->m_names.insert(package.section(QLatin1Char(':'), 0, 0));
    }
    return index;
}

std::shared_ptr<const PackageIndex> PackageIndex::make(const std::vector<List> &lists, const Look &look)
{
    Builder builder;
    for (const List &list : lists)
        builder.addList(list.text, builder.addPackage(list.package));
    return builder.build(look);
}

std::shared_ptr<const PackageIndex> PackageIndex::changed(const PackageIndex &previous, const QSet<QString> &gone,
                                                          const std::vector<List> &lists,
                                                          const std::vector<QByteArray> &again, const Look &look)
{
    Builder builder;
    builder.previous = &previous;
    QSet<QString> replaced = gone;
    for (const List &list : lists)
        replaced.insert(list.package);
    builder.kept.assign(previous.m_packages.size(), -1);
    for (size_t i = 0; i < previous.m_packages.size(); ++i)
        if (!replaced.contains(previous.m_packages[i]))
            builder.kept[i] = builder.addPackage(previous.m_packages[i]);
    for (const List &list : lists)
        builder.addList(list.text, builder.addPackage(list.package));
    // Only the folders a change touches are drafted again: those of the
    // lists read, those holding a replaced package's items, those looked
    // at again; the rest are taken over as they are.
    std::vector<bool> lookAgain(previous.m_folders.size(), false);
    for (const QByteArray &path : again) {
        const QByteArray below = path == "/" ? path : path + '/';
        for (size_t i = 0; i < previous.m_folders.size(); ++i) {
            const QByteArrayView at = previous.pathOf(previous.m_folders[i]);
            lookAgain[i] = lookAgain[i] || at == path || at.startsWith(below);
        }
        // A folder no list had there before is drafted with the lists'.
        for (auto it = builder.drafts.lower_bound(QByteArrayView(path));
             it != builder.drafts.end() && (it->first == path || it->first.startsWith(below)); ++it)
            it->second.lookAgain = true;
    }
    for (size_t f = 0; f < previous.m_folders.size(); ++f) {
        const Folder &folder = previous.m_folders[f];
        bool touched = lookAgain[f];
        for (quint32 i = folder.firstItem; i < folder.firstItem + folder.items && !touched; ++i)
            touched = builder.kept[previous.m_items[i].package] < 0;
        const auto drafted = builder.drafts.find(previous.pathOf(folder));
        if (!touched && drafted == builder.drafts.end())
            continue;
        Builder::Draft &draft =
            drafted != builder.drafts.end() ? drafted->second : builder.drafts[previous.pathOf(folder)];
        draft.lookAgain = lookAgain[f];
        draft.state = folder.state;
        draft.plain = folder.plain;
        draft.id = folder.id;
        draft.above.assign(previous.m_above.begin() + folder.firstAbove,
                           previous.m_above.begin() + folder.firstAbove + folder.aboveCount);
        for (quint32 i = folder.firstItem; i < folder.firstItem + folder.items; ++i) {
            const Item &item = previous.m_items[i];
            if (builder.kept[item.package] < 0)
                continue;
            const Identity id = item.inode != 0 ? Identity{previous.m_devices[item.device], item.inode} : Identity{};
            draft.items.push_back({previous.nameOf(item), quint32(builder.kept[item.package]), id, true});
        }
        draft.added = true; // its own and the lists' items, in no order
    }
    return builder.build(look);
}

std::vector<QByteArrayView> PackageIndex::folders(QByteArrayView path) const
{
    std::vector<QByteArrayView> paths;
    if (path.isEmpty() || path == "/") {
        paths.reserve(m_folders.size());
        for (const Folder &folder : m_folders)
            paths.push_back(pathOf(folder));
        return paths;
    }
    if (const Folder *self = folderByText(path))
        paths.push_back(pathOf(*self));
    const QByteArray below = path.toByteArray() + '/';
    for (auto it = std::lower_bound(m_folders.begin(), m_folders.end(), QByteArrayView(below),
                                    [this](const Folder &f, QByteArrayView p) { return pathOf(f) < p; });
         it != m_folders.end() && pathOf(*it).startsWith(below); ++it)
        paths.push_back(pathOf(*it));
    return paths;
}

std::vector<QByteArrayView> PackageIndex::foldersOf(const QByteArray &text)
{
    std::vector<QByteArrayView> paths;
    forEachPath(text, [&](QByteArrayView folder, QByteArrayView) { paths.push_back(folder); });
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

std::vector<QByteArrayView> PackageIndex::missingFolders() const
{
    std::vector<QByteArrayView> paths;
    for (const Folder &folder : m_folders)
        if (folder.state == FolderLook::State::Missing)
            paths.push_back(pathOf(folder));
    return paths;
}

bool PackageIndex::isPlain(QByteArrayView path) const
{
    const Folder *folder = folderByText(path);
    return folder && folder->plain;
}

std::vector<std::pair<QByteArrayView, quint32>> PackageIndex::itemsIn(QByteArrayView path) const
{
    std::vector<std::pair<QByteArrayView, quint32>> items;
    if (const Folder *folder = folderByText(path)) {
        items.reserve(folder->items);
        for (quint32 i = folder->firstItem; i < folder->firstItem + folder->items; ++i)
            items.emplace_back(nameOf(m_items[i]), m_items[i].package);
    }
    return items;
}

const PackageIndex::Folder *PackageIndex::folderByText(QByteArrayView path) const
{
    const auto it = std::lower_bound(m_folders.begin(), m_folders.end(), path,
                                     [this](const Folder &f, QByteArrayView p) { return pathOf(f) < p; });
    return it != m_folders.end() && pathOf(*it) == path ? &*it : nullptr;
}

const PackageIndex::Item *PackageIndex::itemIn(const Folder &folder, QByteArrayView name) const
{
    const auto from = m_items.begin() + folder.firstItem;
    const auto to = from + folder.items;
    const auto it =
        std::lower_bound(from, to, name, [this](const Item &item, QByteArrayView n) { return nameOf(item) < n; });
    return it != to && nameOf(*it) == name ? &*it : nullptr;
}

std::optional<quint32> PackageIndex::packageByText(QByteArrayView key) const
{
    const qsizetype slash = key.lastIndexOf('/');
    if (slash < 0 || slash == key.size() - 1)
        return std::nullopt;
    const Folder *folder = folderByText(key.first(slash == 0 ? 1 : slash));
    const Item *item = folder ? itemIn(*folder, key.sliced(slash + 1)) : nullptr;
    return item ? std::optional<quint32>(item->package) : std::nullopt;
}

bool PackageIndex::holdsByText(QByteArrayView key) const
{
    if (key.isEmpty() || key == "/")
        return true;
    if (packageByText(key) || folderByText(key))
        return true;
    // The folders below it sort right behind "key/".
    const QByteArray below = key.toByteArray() + '/';
    const auto it = std::lower_bound(m_folders.begin(), m_folders.end(), QByteArrayView(below),
                                     [this](const Folder &f, QByteArrayView p) { return pathOf(f) < p; });
    return it != m_folders.end() && pathOf(*it).startsWith(below);
}

std::optional<quint32> PackageIndex::packageAt(const struct stat *folder, QByteArrayView name,
                                               const struct stat &item) const
{
    const auto device = std::find(m_devices.begin(), m_devices.end(), quint64(item.st_dev));
    if (device != m_devices.end()) {
        const auto deviceIndex = quint8(device - m_devices.begin());
        const auto inode = quint64(item.st_ino);
        for (auto it = std::lower_bound(m_itemsById.begin(), m_itemsById.end(), inode,
                                        [this](quint32 i, quint64 k) { return m_items[i].inode < k; });
             it != m_itemsById.end() && m_items[*it].inode == inode; ++it)
            if (m_items[*it].device == deviceIndex)
                return m_items[*it].package;
    }
    if (!folder)
        return std::nullopt;
    // Whatever stands under a listed name is the package's too.
    const Identity id = identityOf(*folder);
    auto it = std::lower_bound(m_foldersById.begin(), m_foldersById.end(), id,
                               [this](quint32 i, const Identity &k) { return m_folders[i].id < k; });
    for (; it != m_foldersById.end() && m_folders[*it].id == id; ++it)
        if (const Item *found = itemIn(m_folders[*it], name))
            return found->package;
    return std::nullopt;
}

bool PackageIndex::holds(const Identity &id) const
{
    return std::binary_search(m_holders.begin(), m_holders.end(), id);
}

} // namespace packages
