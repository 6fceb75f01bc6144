#include "fs/FolderServices.h"

#include "core/Bundle.h"
#include "core/Service.h"
#include "fs/DirectoryReader.h"
#include "fs/FileManager.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <array>
#include <deque>
#include <utility>
#include <vector>

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

using namespace fsinternal;

namespace {

// Progress reports go to the main queue in order; they travel in small
// batches so that a walk of many items does not flood the main thread.
class ProgressPoster
{
public:
    explicit ProgressPoster(FolderServices::Progress progress) : m_progress(std::move(progress)) { m_clock.start(); }
    ~ProgressPoster() { flush(); }

    void add(QString path, qint64 size)
    {
        if (!m_progress)
            return;
        m_batch.emplace_back(std::move(path), size);
        if (m_batch.size() >= 256 || m_clock.elapsed() >= 15)
            flush();
    }

    void flush()
    {
        m_clock.restart();
        if (m_batch.empty())
            return;
        DispatchQueue::main()->async([progress = m_progress, batch = std::move(m_batch)] {
            for (const auto &[path, size] : batch)
                progress(path, size);
        });
        m_batch.clear();
    }

private:
    FolderServices::Progress m_progress;
    std::vector<std::pair<QString, qint64>> m_batch;
    QElapsedTimer m_clock;
};

QString joinPath(const QString &directory, const QString &name)
{
    if (directory.endsWith(QLatin1Char('/')))
        return directory + name;
    return directory + QLatin1Char('/') + name;
}

QString withoutFinalSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

DetailKind kindOf(const URLResourceValues &values)
{
    if (values.isPackage().value_or(false))
        return DetailKind::Package;
    if (values.isDirectory().value_or(false))
        return DetailKind::Folder;
    return DetailKind::File;
}

// The real paths of the folders a thread's walk has lately resolved. A
// walk's records come folder record and folder content by turns, from
// every level of the folder it is in, so a few are kept, not one; each walk
// starts afresh, so a folder moved or replaced since is resolved again.
class RealFolders
{
public:
    std::optional<QByteArray> realPathOf(const QByteArray &folder)
    {
        for (const Known &k : m_known)
            if (k.folder == folder)
                return k.real;
        char real[PATH_MAX];
        if (!::realpath(folder.constData(), real))
            return std::nullopt;
        Known &slot = m_known[m_next];
        m_next = (m_next + 1) % m_known.size();
        slot.folder = folder;
        slot.real = QByteArray(real);
        return slot.real;
    }

    void forget() { m_known = {}; }

private:
    struct Known {
        QByteArray folder;
        QByteArray real;
    };
    std::array<Known, 16> m_known;
    size_t m_next = 0;
};

RealFolders &realFolders()
{
    thread_local RealFolders folders;
    return folders;
}

struct WalkSettings {
    int state = 0;
    URLResourceKeys keys;
    FolderServices::EnumerationOptions options = 0;
    qint64 scanID = 0;
    const FolderServices::Filter *filter = nullptr;
    const FolderServices::ErrorHandler *errorHandle = nullptr;
    ProgressPoster *poster = nullptr;

    bool skipHidden() const { return options & FolderServices::SkipsHiddenFiles; }
    bool skipPackages() const { return options & FolderServices::SkipsPackageDescendants; }
    bool skipSubdirectories() const { return options & FolderServices::SkipsSubdirectoryDescendants; }
    bool wantBirthTime() const { return keys.contains(URLResourceKey::CreationDate); }
    bool namedByUser() const { return options & FolderServices::RootNamedByUser; }
    bool measureAhead() const { return options & FolderServices::MeasuresFoldersAhead; }
    RootOf rootOf() const { return namedByUser() ? RootOf::User : RootOf::Category; }
};

// One root walked as a directory enumerator would, in pre-order: listings,
// the filter, the suspend check and the records follow the order of
// discovery on the walking thread, while folder sizes are worked out on the
// pool, a few folders ahead where asked (MeasuresFoldersAhead: by the very
// jobs the records and the walk then use). (Reading listings ahead on the
// pool apart from them was tried: it read many folders twice and lost to
// the plain walk whenever the machine was busy.)
class RootWalk
{
public:
    explicit RootWalk(const WalkSettings &s) : m_s(s), m_watch(s.scanID) {}

    void run(const QUrl &root, const QString &rootPath, FolderRef &folder, QList<DetailInfoRef> &records);

private:
    struct Pending {
        URLResourceValues values;
        DetailKind kind;
        bool deletable;
        qint64 size = 0;
        std::shared_ptr<SizeJob> job;
        bool dropped = false;
        QByteArray realFolder; // its folder's real path, as the walk reached it
    };

    struct Cursor {
        DirHandleRef handle;
        std::shared_ptr<Listing> listing;
        SizeNode *node = nullptr;                    // inside a tree already read by a size job
        std::shared_ptr<SizeJob> tree;               // keeps that tree alive
        std::vector<std::shared_ptr<SizeJob>> ahead; // entries measured ahead of the walk, by index
        size_t aheadTo = 0;                          // entries before it are measured ahead or never
        QString path;
        // The real path: the root's resolved once, each folder below it
        // reached by name without a link, so its parent's and its name.
        QByteArray real;
        int level = 1;
        size_t index = 0;

        const std::vector<Entry> &entries() const { return node ? node->listing.entries : listing->entries; }
        const DirAccess &access() const { return node ? node->listing.access : listing->access; }
        const EntryStat &self() const { return node ? node->listing.self : listing->self; }
    };

    // A folder item's size asked by the filter: measured as its record
    // would be, by the same job (a folder the walk may enter read whole with
    // its listings kept), so the tree is read once.
    class ItemMeasure : public DirectoryEnumerator::Measure
    {
    public:
        ItemMeasure(RootWalk &walk, const Cursor &c, size_t i, const Entry &e, bool retain)
            : m_walk(walk), m_cursor(c), m_index(i), m_entry(e), m_retain(retain)
        {}
        qint64 folderSize() override;

        std::shared_ptr<SizeJob> job;

    private:
        RootWalk &m_walk;
        const Cursor &m_cursor;
        size_t m_index;
        const Entry &m_entry;
        bool m_retain;
    };

    void walkDirectory(const DirHandleRef &handle, const QString &path);
    bool mayEnter(const Entry &e) const;
    void measureAhead(Cursor &c, size_t from);
    void step();
    bool keepItem(Cursor &c, size_t i, const Entry &e, const URLResourceValues &values, bool enter,
                  const std::shared_ptr<SizeJob> &measured, std::shared_ptr<SizeJob> &tree);
    void enter(Cursor &c, size_t i, const Entry &e, const std::shared_ptr<SizeJob> &tree);
    bool isLoop(const EntryStat &dir) const;
    void stopAtSuspend();
    void pollSuspend();
    void emitReady();
    void drain();
    void finish(Pending &p, bool countAsFile = false);
    void reportUnreadable(const QString &path);

    const WalkSettings &m_s;
    Service::ScanStatus::Watch m_watch;
    std::vector<Cursor> m_stack;
    std::deque<Pending> m_pending;
    FolderRef m_folder;
    QList<DetailInfoRef> *m_records = nullptr;
    bool m_stopped = false;             // the error handler asked to stop
    std::optional<SeenStat> m_rootSeen; // a root that is a file
};

void RootWalk::run(const QUrl &root, const QString &rootPath, FolderRef &folder, QList<DetailInfoRef> &records)
{
    realFolders().forget();
    folder = Folder::make(root);
    m_folder = folder;
    m_records = &records;

    // A root that is a link, or lies below one, is neither listed nor
    // followed; a category's so left, or left for a view on its way, is told.
    LeftInView left;
    const auto leftFor = [&] {
        if (!left.view.isEmpty()) {
            left.item = withoutFinalSlash(rootPath);
            folder->leftInViews.append(left);
        }
    };
    const std::optional<RootItem> item = lookAtRoot(rootPath, m_s.wantBirthTime(), m_s.rootOf(), &left);
    if (!item) {
        leftFor();
        return;
    }

    if (item->st.isDirectory()) {
        const DirHandleRef handle = openRootDir(rootPath, m_s.rootOf(), &left);
        if (!handle) {
            leftFor();
            return;
        }
        walkDirectory(handle, rootPath);
        drain();
        return;
    }

    // A root that is a file: its own values, no enumerator, no suspend check.
    auto entry = std::make_shared<Entry>();
    const QByteArray encoded = Service::encodeFileName(rootPath);
    entry->name = item->name;
    entry->st = item->st;
    entry->statOk = true;
    URLResourceValues values(entry, rootPath, m_s.keys);
    if (!(*m_s.filter)(values, nullptr))
        return;
    const qint64 size = values.fileSize().value_or(FolderServices::defaultSize);
    Pending p{values, kindOf(values), FileManager::isDeletableFileAtPath(rootPath), size, {}, false};
    m_rootSeen = SeenStat::of(encoded);
    finish(p, true);
}

void RootWalk::walkDirectory(const DirHandleRef &handle, const QString &path)
{
    auto listing = std::make_shared<Listing>();
    if (!readListing(handle, *listing, m_s.wantBirthTime())) {
        reportUnreadable(path);
        return;
    }
    Cursor root;
    root.handle = handle;
    root.listing = listing;
    root.path = path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
    root.real = realFolders().realPathOf(Service::encodeFileName(root.path)).value_or(QByteArray());
    root.level = 1;
    m_stack.push_back(std::move(root));
    while (!m_stack.empty() && !m_stopped)
        step();
    // A stop leaves folders measured ahead that the walk will not reach.
    for (Cursor &c : m_stack)
        for (const std::shared_ptr<SizeJob> &job : c.ahead)
            if (job)
                job->cancel();
    m_stack.clear();
}

void RootWalk::step()
{
    Cursor &c = m_stack.back();
    if (c.index >= c.entries().size()) {
        m_stack.pop_back();
        return;
    }
    const size_t i = c.index++;
    const Entry &e = c.entries()[i];

    if (m_s.skipHidden() && e.name[0] == '.')
        return;
    if (m_watch.isSuspended()) {
        stopAtSuspend();
        return;
    }
    // Nothing mounted below a root is listed or entered.
    if (!e.statOk || beginsMount(e.st, c.self()))
        return;

    URLResourceValues values(e, c.path, m_s.keys);
    const bool enterable = mayEnter(e);
    if (!c.node && m_s.measureAhead())
        measureAhead(c, i);
    ItemMeasure measure(*this, c, i, e, enterable);
    if (i < c.ahead.size())
        measure.job = std::move(c.ahead[i]);
    DirectoryEnumerator enumerator;
    enumerator.begin(c.level, &measure);
    const bool keep = (*m_s.filter)(values, &enumerator);
    const bool enters = enterable && !enumerator.skipped();
    // A folder measured ahead that the filter turned away is read no further.
    if (measure.job && !keep)
        measure.job->cancel();

    std::shared_ptr<SizeJob> tree;
    bool entering = enters;
    if (keep)
        entering = keepItem(c, i, e, values, enters, measure.job, tree) && enters;
    if (entering)
        enter(c, i, e, tree); // may reallocate the stack: `c` is not used after this
    emitReady();
}

bool RootWalk::mayEnter(const Entry &e) const
{
    return e.st.isDirectory() && !m_s.skipSubdirectories()
        && !(m_s.skipPackages() && FileManager::isPackageName(e.name.c_str()));
}

// Starts the sizes of the next few folders the walk may enter after `from`
// (and of `from` itself): each is read on the pool while the walk is busy
// with those before it, by the job its record and its walk then use.
void RootWalk::measureAhead(Cursor &c, size_t from)
{
    constexpr size_t kAhead = 4;
    const std::vector<Entry> &entries = c.entries();
    if (c.ahead.size() < entries.size())
        c.ahead.resize(entries.size());
    size_t started = 0;
    for (size_t j = from; j < c.aheadTo && j < entries.size(); ++j)
        started += c.ahead[j] ? 1 : 0;
    for (size_t &j = c.aheadTo; j < entries.size() && started < kAhead; ++j) {
        if (j < from)
            continue;
        const Entry &e = entries[j];
        if ((m_s.skipHidden() && e.name[0] == '.') || !e.statOk || beginsMount(e.st, c.self()) || !mayEnter(e))
            continue;
        c.ahead[j] = SizeJob::start(c.handle, e.name, true, m_s.wantBirthTime());
        ++started;
    }
}

// Queues a kept item; returns false when it was dropped on the way (a stop
// while its folder was being measured), so it is not entered either.
bool RootWalk::keepItem(Cursor &c, size_t i, const Entry &e, const URLResourceValues &itemValues, bool enter,
                        const std::shared_ptr<SizeJob> &measured, std::shared_ptr<SizeJob> &tree)
{
    URLResourceValues values = itemValues;
    values.detach();
    const DetailKind kind = kindOf(values);
    Pending p{values, kind, c.access().allowsDeleting(e.st), 0, {}, false, c.real};
    if (kind == DetailKind::File) {
        p.size = e.st.isDirectory() ? 0 : e.st.size;
    } else if (!e.st.isDirectory()) {
        p.size = 0;
    } else if (c.node) {
        SizeNode *child = c.node->childByEntry[i];
        p.size = child ? child->bytes : 0;
    } else {
        // Measured on the pool. A folder the walk will enter is read whole
        // once: its listings are kept for the walk below it.
        p.job = measured ? measured : SizeJob::start(c.handle, e.name, enter, m_s.wantBirthTime());
        if (enter)
            tree = p.job;
    }
    m_pending.push_back(std::move(p));
    if (!tree)
        return true;
    const std::shared_ptr<SizeJob> job = tree;
    if (!job->isDone()) {
        m_s.poster->flush(); // what came before is shown while the folder is measured
        job->wait([this] { pollSuspend(); });
    }
    if (job->isCancelled()) {
        tree.reset();
        return false;
    }
    return true;
}

qint64 RootWalk::ItemMeasure::folderSize()
{
    if (!m_entry.st.isDirectory())
        return 0;
    if (m_cursor.node) {
        const SizeNode *child = m_cursor.node->childByEntry[m_index];
        return child ? child->bytes : 0;
    }
    if (!job)
        job = SizeJob::start(m_cursor.handle, m_entry.name, m_retain, m_walk.m_s.wantBirthTime());
    if (!job->isDone()) {
        m_walk.m_s.poster->flush(); // what came before is shown while the folder is measured
        // A stop while it is measured drops the item, as it would while
        // its record waits for the size.
        job->wait([this] {
            if (m_walk.m_watch.isSuspended()) {
                m_walk.stopAtSuspend();
                job->cancel();
            }
        });
    }
    return job->total();
}

void RootWalk::enter(Cursor &parent, size_t i, const Entry &e, const std::shared_ptr<SizeJob> &tree)
{
    Cursor child;
    child.path = joinPath(parent.path, Service::decodeFileName(QByteArray::fromStdString(e.name)));
    if (!parent.real.isEmpty())
        child.real = (parent.real == "/" ? QByteArray() : parent.real) + '/' + QByteArray::fromStdString(e.name);
    child.level = parent.level + 1;
    if (parent.node) {
        SizeNode *node = parent.node->childByEntry[i];
        if (!node || !node->readOk) {
            reportUnreadable(child.path);
            return;
        }
        child.node = node;
        child.tree = parent.tree;
    } else if (tree) {
        if (!tree->root()->readOk) {
            reportUnreadable(child.path);
            return;
        }
        child.node = tree->root();
        child.tree = tree;
    } else {
        child.handle = openDirAt(parent.handle, e.name);
        child.listing = std::make_shared<Listing>();
        if (!readListing(child.handle, *child.listing, m_s.wantBirthTime())) {
            reportUnreadable(child.path);
            return;
        }
        if (child.listing->self.dev != e.st.dev || child.listing->self.ino != e.st.ino)
            return; // replaced while we looked: not the folder we met
    }
    if (isLoop(child.self()))
        return;
    m_stack.push_back(std::move(child));
}

bool RootWalk::isLoop(const EntryStat &dir) const
{
    for (const Cursor &c : m_stack)
        if (c.self().dev == dir.dev && c.self().ino == dir.ino)
            return true;
    return false;
}

// A stop reached while folders were still being measured: from the first
// unfinished one on, the queued items are dropped (as if the stop had come
// before them) and their measuring is abandoned.
void RootWalk::stopAtSuspend()
{
    bool dropping = false;
    for (Pending &p : m_pending) {
        if (!dropping && p.job && !p.job->isDone())
            dropping = true;
        if (dropping) {
            p.dropped = true;
            if (p.job)
                p.job->cancel();
        }
    }
}

void RootWalk::pollSuspend()
{
    if (m_watch.isSuspended())
        stopAtSuspend();
}

void RootWalk::emitReady()
{
    while (!m_pending.empty()) {
        Pending &p = m_pending.front();
        if (!p.dropped && p.job && !p.job->isDone())
            return;
        if (!p.dropped && !(p.job && p.job->isCancelled()))
            finish(p);
        m_pending.pop_front();
    }
}

void RootWalk::drain()
{
    while (!m_pending.empty()) {
        Pending &p = m_pending.front();
        if (!p.dropped && p.job && !p.job->isDone()) {
            m_s.poster->flush();
            p.job->wait([this] { pollSuspend(); });
        }
        emitReady();
    }
}

void RootWalk::finish(Pending &p, bool countAsFile)
{
    const qint64 size = p.job ? p.job->total() : p.size;
    if (countAsFile || p.kind == DetailKind::File || p.kind == DetailKind::SearchKey) {
        m_folder->fileSize += size;
        m_folder->fileNumber += 1;
    } else {
        m_folder->folderSize += size;
        m_folder->folderNumber += 1;
    }
    // The path as Service::handleURLToString gives it for the record's URL.
    QString path = p.values.itemPath();
    if (p.values.isDirectoryEntry() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (size > 0) {
        const QUrl url = QUrl::fromLocalFile(path);
        const URLResourceValues &v = p.values;
        const std::optional<QDateTime> creation = v.creationDate();
        std::optional<SeenStat> seen =
            m_rootSeen ? m_rootSeen : FolderServices::seenIn(p.realFolder, v.entry().name, v.entry());
        if (seen)
            seen->namedRoot = m_s.namedByUser();
        m_records->append(DetailInfo::make({
            .state = m_s.state,
            .findex = m_records->size(),
            .title = v.localizedName().value_or(FolderServices::defaultTitle),
            .icon = v.effectiveIcon().value_or(FolderServices::defaultImage()),
            .size = size,
            .kind = p.kind,
            .date = creation ? *creation : QDateTime::currentDateTimeUtc(),
            .url = url,
            .description = v.localizedTypeDescription().value_or(FolderServices::defaultTitle),
            .isHidden = v.isHidden().value_or(false),
            .canModify = p.deletable,
            .childrenInfos = ChildrenInfos(),
        }));
        m_records->constLast()->seen = seen;
    }
    m_s.poster->add(path, size);
}

void RootWalk::reportUnreadable(const QString &path)
{
    if (m_s.errorHandle && *m_s.errorHandle
        && !(*m_s.errorHandle)(QUrl::fromLocalFile(joinPath(path, QString())),
                               QStringLiteral("the folder cannot be read")))
        m_stopped = true;
}

} // namespace

std::optional<SeenStat> FolderServices::seenOf(const URLResourceValues &values)
{
    if (!values.entry().statOk)
        return std::nullopt;
    QByteArray path = Service::encodeFileName(values.itemPath());
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || slash == path.size() - 1)
        return std::nullopt;
    const std::optional<QByteArray> real = realFolders().realPathOf(slash == 0 ? QByteArray("/") : path.left(slash));
    if (!real)
        return std::nullopt;
    return seenIn(*real, QByteArrayView(path).sliced(slash + 1), values.entry());
}

std::optional<SeenStat> FolderServices::seenIn(const QByteArray &realFolder, QByteArrayView name,
                                               const fsinternal::Entry &entry)
{
    if (!entry.statOk || realFolder.isEmpty() || name.isEmpty())
        return std::nullopt;
    const EntryStat &st = entry.st;
    SeenStat seen;
    const bool top = realFolder == "/";
    seen.path.reserve((top ? 0 : realFolder.size()) + 1 + name.size());
    if (!top)
        seen.path += realFolder;
    seen.path += '/';
    seen.path += name;
    seen.type = st.mode & S_IFMT;
    seen.size = st.size;
    seen.mtimeSec = st.mtimeSec;
    seen.mtimeNsec = st.mtimeNsec;
    seen.ctimeSec = st.ctimeSec;
    seen.ctimeNsec = st.ctimeNsec;
    seen.dev = st.dev;
    seen.ino = st.ino;
    if (st.birthRead)
        seen.birth = std::pair<qint64, qint64>(st.btimeSec, st.btimeNsec);
    return seen;
}

const ImageRef &FolderServices::defaultImage()
{
    static const ImageRef image = [] {
        for (const char *type : {"svg", "png"}) {
            const QString path = Bundle::main().pathForResource(QStringLiteral("App_Cache"), QLatin1String(type),
                                                                QStringLiteral("images"));
            if (!path.isEmpty())
                return ImageRef::file(path);
        }
        return ImageRef();
    }();
    return image;
}

void FolderServices::urlInfo(const QUrl &url, int state, const URLResourceKeys &propertiesForKey,
                             EnumerationOptions enumOptions, qint64 scanID, const ErrorHandler &errorHandle,
                             const Filter &filter, Progress progress,
                             const std::function<void(const FolderRef &, const QList<DetailInfoRef> &)> &done)
{
    ProgressPoster poster(std::move(progress));
    WalkSettings settings;
    settings.state = state;
    settings.keys = propertiesForKey;
    settings.options = enumOptions;
    settings.scanID = scanID;
    settings.filter = &filter;
    settings.errorHandle = &errorHandle;
    settings.poster = &poster;

    FolderRef folder;
    QList<DetailInfoRef> records;
    // The walk reaches files only through Service::encodeFileName: a root
    // named by bytes that are not UTF-8 is walked too.
    RootWalk(settings).run(url, Service::localFilePath(url), folder, records);
    poster.flush();
    done(folder, records);
}

void FolderServices::urlsInfoList(const QList<QUrl> &url, int state, const URLResourceKeys &propertiesForKey,
                                  EnumerationOptions enumOptions, qint64 scanID, Progress progress,
                                  ShowPercent showPercent, const Filter &filter, const Done &done,
                                  const DispatchQueueRef &)
{
    const qint64 roots = url.size();
    if (roots == 0)
        return;
    qint64 finished = 0;
    RecordsByRoot records;
    TotalsByRoot totals;
    for (const QUrl &root : url) {
        urlInfo(root, state, propertiesForKey, enumOptions, scanID, {}, filter, progress,
                [&](const FolderRef &folder, const QList<DetailInfoRef> &list) {
                    finished += 1;
                    totals.insert(folder->url, folder);
                    records.insert(folder->url, list);
                });
    }
    if (showPercent)
        DispatchQueue::main()->async([showPercent, finished, roots] { showPercent(float(finished) / float(roots)); });
    done(records, totals);
}

QList<QUrl> FolderServices::rootEntries(const QString &folder)
{
    Listing listing;
    if (folder.isEmpty() || !readListing(openRootDir(folder, RootOf::User), listing, false))
        return {};
    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base != QLatin1String("/"))
        base += QLatin1Char('/');
    QList<QUrl> entries;
    for (const Entry &e : listing.entries) {
        if (e.name[0] == '.' || !e.statOk || S_ISLNK(e.st.mode) || beginsMount(e.st, listing.self))
            continue;
        QString path = base + Service::decodeFileName(QByteArray::fromStdString(e.name));
        if (e.st.isDirectory())
            path += QLatin1Char('/');
        entries.append(QUrl::fromLocalFile(path));
    }
    return entries;
}

qint64 FolderServices::calculateSize(const QUrl &url, DetailKind kind)
{
    if (kind == DetailKind::SearchKey)
        return defaultSearchKeySize;
    const QString path = Service::localFilePath(url);
    if (path.isEmpty())
        return defaultSize;
    const QByteArray encoded = Service::encodeFileName(path);
    if (kind == DetailKind::File) {
        EntryStat st;
        if (!statAt(AT_FDCWD, encoded.constData(), false, false, st) || st.isDirectory())
            return defaultSize;
        return st.size;
    }
    const DirHandleRef dir = openDirPath(path);
    if (!dir)
        return 0;
    const auto job = SizeJob::startAt(dir, false, false);
    job->wait();
    return job->total();
}
