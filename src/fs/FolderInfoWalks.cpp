// The first-generation walks and file services of FolderInfo: built plainly,
// on the walker's reading layer; only getFolderSize and asyncGetFolderSize
// are used by the running application.
#include "core/DebugLog.h"
#include "core/DispatchQueue.h"
#include "core/FolderInfo.h"
#include "core/Service.h"
#include "fs/CheckedRemoval.h"
#include "fs/DirectoryEnumerator.h"
#include "fs/DirectoryReader.h"
#include "fs/FileManager.h"
#include "fs/FolderServices.h"
#include "fs/URLResourceValues.h"

#include <QDir>
#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fsinternal;

namespace {

constexpr quint32 kBlack = 0xFF000000u;

void printLine(const QString &line)
{
    DebugLog::line(line);
}

// Every file call below goes through Service::encodeFileName.
QString pathOf(const QUrl &url)
{
    return Service::localFilePath(url);
}

// Queues the callback on the main queue without waiting for it. Callback, path and size are
// captured by copy, because the caller's values may be gone when it runs. An empty callback queues
// nothing.
void postProgress(const FolderInfo::Progress &progress, const QString &path, qint64 size)
{
    if (progress)
        DispatchQueue::main()->async([progress, path, size] { progress(path, size); });
}

// step is a share to add, not the progress reached: callers post the same value once per unit of
// work.
void postPercent(const FolderInfo::ShowPercent &showPercent, float step)
{
    if (showPercent)
        DispatchQueue::main()->async([showPercent, step] { showPercent(step); });
}

// Builds the entry of a walk's root, which no listing supplies. The name is the last part of the
// path: "/a/b/" gives "b", and "/" gives an empty name. An entry comes back even for a refused
// root, so the caller must test ok before using its status.
std::shared_ptr<const Entry> rootEntry(const QString &path, bool *ok)
{
    auto entry = std::make_shared<Entry>();
    QByteArray encoded = Service::encodeFileName(path);
    while (encoded.size() > 1 && encoded.endsWith('/'))
        encoded.chop(1);
    entry->name = encoded.mid(encoded.lastIndexOf('/') + 1).toStdString();
    // A root that is a link, or lies below one, is not taken.
    const std::optional<RootItem> item = lookAtRoot(path, false);
    if (item)
        entry->st = item->st;
    *ok = entry->statOk = item.has_value();
    return entry;
}

// Pre-order walk below a root with the platform enumerator's options.
// `visit` gets the item's values (none when its status cannot be read).
void enumerateTree(const QString &rootPath, unsigned options,
                   const std::function<void(const URLResourceValues *, DirectoryEnumerator &)> &visit)
{
    // One open directory on the way down. Its handle stays open because subfolders are opened
    // relative to it, and index lets the walk resume here once a subfolder is finished.
    struct Level {
        DirHandleRef handle;
        Listing listing;
        QString path;
        int level;
        size_t index = 0;
    };
    // One Level per depth, so open descriptors grow with the depth and not with the number of
    // folders. Levels are held by pointer so that a reference to one survives the vector growing.
    std::vector<std::unique_ptr<Level>> stack;
    auto open = [&](DirHandleRef handle, QString path, int level) {
        auto l = std::make_unique<Level>();
        l->handle = std::move(handle);
        // A directory that cannot be read in full adds no level, and the walk goes on with its
        // siblings. For the root this leaves the stack empty, so nothing is visited.
        if (!readListing(l->handle, l->listing, false))
            return;
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        l->path = path;
        l->level = level;
        stack.push_back(std::move(l));
    };
    open(openRootDir(rootPath), rootPath, 1);
    const URLResourceKeys keys(FolderInfo::keysToRead());
    while (!stack.empty()) {
        Level &l = *stack.back();
        if (l.index >= l.listing.entries.size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the skips below; otherwise a continue would meet the same
        // entry again forever.
        const Entry &e = l.listing.entries[l.index++];
        // A hidden folder is dropped here together with everything below it.
        if ((options & FolderServices::SkipsHiddenFiles) && e.name[0] == '.')
            continue;
        // What is mounted below the root is neither listed nor entered.
        if (e.statOk && beginsMount(e.st, l.listing.self))
            continue;
        // A new enumerator for each entry tells visit the level, 1 for items directly in the root,
        // and carries back a request to skip descendants. It is read after visit returns and
        // counts for this entry alone.
        DirectoryEnumerator enumerator;
        enumerator.begin(l.level);
        if (e.statOk) {
            // values lives only until visit returns, so visit must copy whatever it wants to keep.
            const URLResourceValues values(e, l.path, keys);
            visit(&values, enumerator);
        } else {
            visit(nullptr, enumerator);
        }
        // Without a status the kind is unknown, so the entry is not entered. A package has already
        // been visited as an item by now; the option only keeps the walk out of its contents.
        const bool dir = e.statOk && e.st.isDirectory();
        if (!dir || enumerator.skipped() || (options & FolderServices::SkipsSubdirectoryDescendants)
            || ((options & FolderServices::SkipsPackageDescendants) && FileManager::isPackageName(e.name.c_str())))
            continue;
        // The root "/" already ends in the separator, so it is replaced by an empty string: "/"
        // and "etc" give "/etc", not "//etc".
        const QString childPath = (l.path == QLatin1String("/") ? QString() : l.path) + QLatin1Char('/')
            + Service::decodeFileName(QByteArray::fromStdString(e.name));
        const int level = l.level + 1;
        // The subfolder goes on top of the stack, so its subtree comes before the next sibling: a,
        // a/x, b.
        open(openDirAt(l.handle, e.name), childPath, level);
    }
}

// A root falls back from its custom icon to the effective one and then to the theme's folder icon;
// other items have only the effective icon or an empty reference. value_or evaluates its argument
// regardless, so a root asks for both icons even when the first exists.
ImageRef folderIcon(const URLResourceValues &v, bool root)
{
    if (root)
        return v.customIcon().value_or(v.effectiveIcon().value_or(ImageRef::themeIcon(QStringLiteral("folder"))));
    return v.effectiveIcon().value_or(ImageRef());
}

// Turns one item's values into a node, with a neutral fallback for each absent value, such as an
// empty name or a date in the distant past. The size is passed in because callers measure
// differently: some take a folder as a whole, others only the item's own file size.
FolderInfoRef nodeFor(const URLResourceValues &v, qint64 findex, qint64 size, qint64 checked, const QUrl &url,
                      bool root)
{
    FolderInfo::Init init;
    init.findex = findex;
    init.name = v.localizedName().value_or(QString());
    init.icon = folderIcon(v, root);
    init.size = size;
    init.color = kBlack;
    init.isFolder = v.isDirectory().value_or(false);
    init.date = v.contentModificationDate().value_or(scanrecords::distantPast());
    init.url = url;
    init.isPackage = v.isPackage().value_or(false);
    init.hidden = v.isHidden().value_or(false);
    init.checked = checked;
    FolderInfoRef node = FolderInfo::make(std::move(init));
    node->seen = FolderServices::seenOf(v);
    return node;
}

// An item without a file size is measured by reading its whole subtree, which can take long. What
// is not a directory then gives 0.
qint64 itemSize(const URLResourceValues &v)
{
    if (const auto size = v.fileSize())
        return *size;
    return FolderInfo::getFolderSize(v.url());
}

// A folder that accept refuses is still entered, so accept is asked about its contents too, unless
// it calls skipDescendants() itself.
template <typename Predicate>
ChildrenInfo filteredChildren(const QUrl &url, Predicate accept, const FolderInfo::Progress &progress)
{
    ChildrenInfo result;
    enumerateTree(pathOf(url), FolderServices::SkipsPackageDescendants,
                  [&](const URLResourceValues *v, DirectoryEnumerator &en) {
                      if (!v) {
                          printLine(QStringLiteral("Error reading file attributes"));
                          return;
                      }
                      if (!accept(*v, en))
                          return;
                      const qint64 size = itemSize(*v);
                      result.totalSize += size;
                      postProgress(progress, v->itemPath(), size);
                      result.children.append(nodeFor(*v, result.children.size(), size, 0, v->url(), false));
                      // The size just added stands for the whole folder, so entering it could
                      // count bytes twice: a folder of 100 bytes holding a file of 60 must add
                      // 100, not 160. An item of unknown kind is treated as a folder.
                      if (v->isDirectory().value_or(true))
                          en.skipDescendants();
                  });
    return result;
}

// Builds the root's node and lets walk supply the children. walk runs only for a directory with
// includeChildren set, and its total then replaces the root's own size. The result is null when
// the root does not exist or is refused.
template <typename Walk>
FolderInfoRef rootNode(const FolderUrl &root, bool includeChildren, const FolderInfo::Progress &progress, Walk walk)
{
    const QUrl url(root.url);
    const QString path = pathOf(url);
    if (!FileManager::fileExistsAtPath(path))
        return {};
    bool ok = false;
    const auto entry = rootEntry(path, &ok);
    // The existence test follows links but rootEntry does not take them, so a root that is a link
    // to an existing folder ends here.
    if (!ok) {
        printLine(QStringLiteral("Error in get attribute of file ") + root.url);
        return {};
    }
    const URLResourceValues values(entry, path, URLResourceKeys(FolderInfo::keysToRead()));
    qint64 size = values.fileSize().value_or(0);
    ChildrenInfo children;
    if (entry->st.isDirectory() && includeChildren) {
        children = walk(url);
        size = children.totalSize;
    }
    postProgress(progress, path, size);
    FolderInfoRef node = nodeFor(values, 0, size, root.checked, url, true);
    node->children = children.children;
    // The walks passed in create children with checked 0; they take over the root's state here.
    for (const FolderInfoRef &child : node->children)
        child->checked = root.checked;
    return node;
}

} // namespace

// A plain file gives 0 here, not its size, and so does a missing path.
qint64 FolderInfo::getFolderSize(const QUrl &url)
{
    bool isDirectory = false;
    if (!FileManager::fileExistsAtPath(pathOf(url), &isDirectory) || !isDirectory)
        return 0;
    return FolderServices::calculateSize(url, DetailKind::Folder);
}

// Measures on the global queue and delivers on the main queue. doneCalculating is called without a
// test for empty, unlike the progress callbacks, so it must hold a function.
void FolderInfo::asyncGetFolderSize(const QUrl &url, std::function<void(qint64)> doneCalculating)
{
    DispatchQueue::global()->async([url, doneCalculating = std::move(doneCalculating)] {
        const qint64 size = getFolderSize(url);
        DispatchQueue::main()->async([doneCalculating, size] { doneCalculating(size); });
    });
}

ChildrenInfo FolderInfo::childrenOfDirectory(const QUrl &url, Progress progress)
{
    ChildrenInfo result;
    enumerateTree(pathOf(url), FolderServices::SkipsSubdirectoryDescendants | FolderServices::SkipsPackageDescendants,
                  [&](const URLResourceValues *v, DirectoryEnumerator &) {
                      if (!v) {
                          printLine(QStringLiteral("Error reading file attributes"));
                          return;
                      }
                      const qint64 size = itemSize(*v);
                      result.totalSize += size;
                      postProgress(progress, v->itemPath(), size);
                      // The list's size before the append is the new node's position, so the first
                      // child gets findex 0.
                      result.children.append(nodeFor(*v, result.children.size(), size, 0, v->url(), false));
                  });
    return result;
}

ChildrenInfo FolderInfo::filterChildrenOfDirectory(const QUrl &url, const std::function<bool(const QUrl &)> &filter,
                                                   Progress progress)
{
    return filteredChildren(
        url,
        [&](const URLResourceValues &v, DirectoryEnumerator &en) {
            const QUrl item = v.url();
            // Refusing an item does not stop the descent, so items from level 4 on are still
            // reached through the refused folders above them.
            if (!filter(item))
                return false;
            // Items one to three levels below the root in the per-user temporary area are never taken.
            return !(QString::fromLatin1(item.toEncoded()).contains(QLatin1String("/var/folders")) && en.level() < 4);
        },
        progress);
}

// This form hands the enumerator to the filter, which can then look at the level or stop the
// descent below an item it refuses.
ChildrenInfo FolderInfo::filterChildrenOfDirectory(
    const QUrl &url, const std::function<bool(const QUrl &, DirectoryEnumerator &)> &filter, Progress progress)
{
    return filteredChildren(
        url, [&](const URLResourceValues &v, DirectoryEnumerator &en) { return filter(v.url(), en); }, progress);
}

FolderInfoRef FolderInfo::folderInfo(const FolderUrl &root, bool includeChildren, Progress progress)
{
    // The walk is called without progress, so the caller gets one report from rootNode carrying
    // the root's total.
    return rootNode(root, includeChildren, progress, [](const QUrl &url) { return childrenOfDirectory(url); });
}

FolderInfoRef FolderInfo::filterFolderInfo(const FolderUrl &root, const std::function<bool(const QUrl &)> &filter,
                                           Progress progress)
{
    return rootNode(root, true, progress, [&](const QUrl &url) { return filterChildrenOfDirectory(url, filter); });
}

FolderInfoRef FolderInfo::filterFolderInfo(const FolderUrl &root,
                                           const std::function<bool(const QUrl &, DirectoryEnumerator &)> &filter,
                                           Progress progress)
{
    return rootNode(root, true, progress, [&](const QUrl &url) { return filterChildrenOfDirectory(url, filter); });
}

// Collects items of all depths in one flat list. A taken folder is normally entered as well, so it
// adds only its own file size, or 0 without one, and the files below add theirs when visited.
ChildrenInfo FolderInfo::filesFromDirWithFilter(const FolderUrl &folderURL, Progress progress, ShowPercent showPercent,
                                                const std::function<FilterType(const URLResourceValues &)> &filter)
{
    const QUrl url(folderURL.url, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString path = pathOf(url);

    qsizetype visible = 0;
    bool listed = false;
    // This first reading only counts the visible top entries, so that the step is known before the
    // walk starts.
    if (const DirHandleRef dir = openRootDir(path)) {
        Listing top;
        if ((listed = readListing(dir, top, false)))
            for (const Entry &e : top.entries)
                visible += e.name[0] != '.';
    }
    // One share per visible top entry and one for the end: 4 entries give 0.2, posted up to four
    // times in the walk and once after it. The extra one also keeps the divisor above zero for an
    // empty folder.
    const float step = 1.0f / float((listed ? visible : 1) + 1);

    ChildrenInfo result;
    qint64 pendingBytes = 0;
    enumerateTree(path, FolderServices::SkipsPackageDescendants | FolderServices::SkipsHiddenFiles,
                  [&](const URLResourceValues *v, DirectoryEnumerator &en) {
                      if (!v) {
                          printLine(QStringLiteral("Error reading file attributes from ") + folderURL.url);
                          return;
                      }
                      // Posted before the filter is asked, so a refused top entry still moves the
                      // progress on.
                      if (en.level() == 1)
                          postPercent(showPercent, step);
                      // A return leaves the item out, a break goes on to add it. SkipSelf drops a
                      // folder but still walks its contents; SkipChildren keeps the folder without
                      // them.
                      switch (filter(*v)) {
                      case FilterType::SkipSelf: return;
                      case FilterType::SkipSelfAndChildren: en.skipDescendants(); return;
                      case FilterType::SkipChildren: en.skipDescendants(); break;
                      case FilterType::NoSkip: break;
                      }
                      const qint64 size = v->fileSize().value_or(0);
                      result.totalSize += size;
                      pendingBytes += size;
                      // Items deeper than level 4 post nothing themselves; their bytes wait for
                      // the next shallower item. Sizes 10 and 20 at level 5 followed by 5 at level
                      // 4 give one report of 35 under the last item's path.
                      if (en.level() <= 4) {
                          postProgress(progress, v->itemPath(), pendingBytes);
                          pendingBytes = 0;
                      }
                      result.children.append(
                          nodeFor(*v, result.children.size(), size, folderURL.checked, v->url(), true));
                  });
    // Bytes left over from deep items go out with an empty path, so the posted sizes add up to the
    // total.
    if (pendingBytes > 0)
        postProgress(progress, QString(), pendingBytes);
    postPercent(showPercent, step);
    return result;
}

// Here a filter result of true leaves the item out, the reverse of filterChildrenOfDirectory. The
// filter is also asked about files, since the directory test comes after it.
QHash<QString, qint64> FolderInfo::getFolderUsageWithFilter(const QUrl &url,
                                                            const std::function<bool(const QUrl &)> &filter)
{
    QHash<QString, qint64> usage;
    enumerateTree(pathOf(url),
                  FolderServices::SkipsSubdirectoryDescendants | FolderServices::SkipsPackageDescendants
                      | FolderServices::SkipsHiddenFiles,
                  [&](const URLResourceValues *v, DirectoryEnumerator &) {
                      if (!v || filter(v->url()) || !v->isDirectoryEntry())
                          return;
                      usage.insert(v->itemPath(), FolderServices::calculateSize(v->url(), DetailKind::Folder));
                  });
    return usage;
}

// filter runs on the global queue during the walk, so whatever it captures must be usable there;
// only doneCalculating runs on the main queue.
void FolderInfo::asyncGetFolderUsageWithFilter(const QUrl &url, std::function<bool(const QUrl &)> filter,
                                               std::function<void(QHash<QString, qint64>)> doneCalculating)
{
    DispatchQueue::global()->async([url, filter = std::move(filter), doneCalculating = std::move(doneCalculating)] {
        auto usage = getFolderUsageWithFilter(url, filter);
        DispatchQueue::main()->async([doneCalculating, usage = std::move(usage)] { doneCalculating(usage); });
    });
}

// Adds up file sizes by recursion over path names, without enumerateTree and its options.
// Directories add nothing for themselves, and a path that is a plain file gives 0 because it has
// no entries.
qint64 FolderInfo::fastFolderSizeAtFSRef(const QString &theFilePath)
{
    const bool exists = FileManager::fileExistsAtPath(theFilePath);
    printLine(theFilePath + (exists ? QStringLiteral("true") : QStringLiteral("false")));
    if (!exists)
        return 0;
    qint64 sum = 0;
    const QStringList names =
        QDir(theFilePath)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        // The text may stand anywhere in the name, and a folder so named is left out with all its
        // contents.
        if (name.contains(QLatin1String(".DS_Store")))
            continue;
        const QString child = theFilePath + QLatin1Char('/') + name;
        printLine(QStringLiteral("file://") + child);
        bool isDirectory = false;
        // This test follows links, so a link whose target is missing adds nothing.
        if (!FileManager::fileExistsAtPath(child, &isDirectory))
            continue;
        if (isDirectory) {
            sum += fastFolderSizeAtFSRef(child);
        } else {
            EntryStat st;
            // The status is read without following, so a link to a file adds the link's own size,
            // not the file's.
            if (statAt(AT_FDCWD, Service::encodeFileName(child).constData(), false, false, st))
                sum += st.size;
        }
    }
    return sum;
}

// Joins several roots in one list. "Folder" and "File" add the root's node, "Children" adds its
// children in place of it, and another type adds nothing.
std::pair<QList<FolderInfoRef>, qint64> FolderInfo::folderInfoList(const QList<FolderUrl> &urls, Progress progress,
                                                                   ShowPercent showPercent)
{
    QList<FolderInfoRef> list;
    qint64 total = 0;
    const float share = urls.isEmpty() ? 0.0f : 1.0f / float(urls.size());
    for (const FolderUrl &root : urls) {
        FolderInfoRef node;
        if (root.type == QLatin1String("Folder") || root.type == QLatin1String("Children")) {
            node = folderInfo(root, true, progress);
            if (node && root.type == QLatin1String("Folder")) {
                node->findex = list.size();
                list.append(node);
            } else if (node) {
                for (const FolderInfoRef &child : node->children) {
                    // The position within the folder becomes the position in the joined list:
                    // after one "Folder" root at 0, three children get 1, 2 and 3.
                    child->findex = list.size();
                    list.append(child);
                }
            }
        } else if (root.type == QLatin1String("File")) {
            node = folderInfo(root, false, progress);
            if (node) {
                node->findex = list.size();
                list.append(node);
            }
        }
        if (node)
            node->checked = root.checked;
        // Posted for a failed or unknown root too, so the shares add up to about 1 whatever the
        // outcome.
        postPercent(showPercent, share);
        // For a "Children" folder the root's size is the sum of its children's, so the total still
        // matches the list.
        if (node)
            total += node->size;
    }
    return {list, total};
}

bool FolderInfo::deleteFile(const QUrl &url)
{
    const QString path = pathOf(url);
    // An item the user may not delete is refused before any removal is tried; after that the
    // answer is what the removal reports.
    if (!FileManager::isDeletableFileAtPath(path))
        return false;
    // The one checked road: no link followed above the item or inside it.
    return CheckedRemoval::remove(Service::encodeFileName(path), CheckedRemoval::Expect::Any).removed();
}

void FolderInfo::helpterToolDeleteFiles(const QStringList &, DeleteFilesProgressProtocol *) {}
void FolderInfo::helperToolShredFiles(const QStringList &, DeleteFilesProgressProtocol *) {}
void FolderInfo::helperToolMoveFiles(const QStringList &, DeleteFilesProgressProtocol *) {}
