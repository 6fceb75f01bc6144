#include "engines/duplicates/DuplicateService.h"

#include "core/Modules.h"
#include "core/SwitchLanguageService.h"
#include "engines/duplicates/ContentMatcher.h"
#include "engines/duplicates/FileHash.h"
#include "fs/CheckedRemoval.h"
#include "fs/DirectoryReader.h"
#include "fs/NameTypes.h"
#include "fs/URLResourceValues.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <sys/stat.h>

namespace {

struct Settings {
    std::mutex mutex;
    std::optional<QString> scanPath;
    qint64 limitSize = 512;
};

Settings &settings()
{
    static Settings *s = new Settings; // read by scans that may outlive main()
    return *s;
}

QString homeFolder()
{
    QString home = Paths::current().home();
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return home;
}

bool isSuspended(qint64 finder)
{
    return Service::ScanStatus::value(finder) == rawValue(ScanState::suspend);
}

QString pathOf(const DetailInfoRef &record)
{
    // Files are hashed and looked at through Service::encodeFileName only.
    return Service::localFilePath(record->url);
}

// Whether a record's path is a folder now (links followed); none when
// nothing is there.
std::optional<bool> folderOnDisk(const DetailInfoRef &record)
{
    const QString path = pathOf(record);
    struct stat st {};
    if (path.isEmpty() || ::stat(Service::encodeFileName(path).constData(), &st) != 0)
        return std::nullopt;
    return S_ISDIR(st.st_mode);
}

// A file the name does not type, by its name and content together; the
// content read once per file, the answer kept under what the file is, so
// that a changed file is read again.
DuplicateService::Kind kindOfContent(const QString &path)
{
    static const QMimeDatabase db;
    struct stat st {};
    if (::stat(Service::encodeFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return DuplicateService::kindOfMimeType(db.mimeTypeForFile(path).name());
    const qint64 identity[] = {qint64(st.st_dev),         qint64(st.st_ino),          qint64(st.st_size),
                               qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec),
                               qint64(st.st_ctim.tv_nsec)};
    const QByteArray key(reinterpret_cast<const char *>(identity), sizeof identity);
    static std::mutex mutex;
    static QHash<QByteArray, DuplicateService::Kind> byFile;
    {
        std::lock_guard lock(mutex);
        if (const auto it = byFile.constFind(key); it != byFile.constEnd())
            return *it;
    }
    // Where no glob claims the name, Qt's name-and-content answer is the
    // content's: asked for alone, the globs are not matched again.
    const QMimeDatabase::MatchMode mode =
        NameTypes::globTypeOf(path) ? QMimeDatabase::MatchDefault : QMimeDatabase::MatchContent;
    const DuplicateService::Kind kind = DuplicateService::kindOfMimeType(db.mimeTypeForFile(path, mode).name());
    std::lock_guard lock(mutex);
    byFile.insert(key, kind);
    return kind;
}

// Not on the disk any more; a copy that cannot be looked at counts as there.
bool isGone(const DetailInfoRef &record)
{
    QByteArray path = Service::encodeFileName(pathOf(record));
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    struct stat st {};
    return !path.isEmpty() && ::lstat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The bytes below a folder, measured as the scan measured them.
qint64 bytesBelow(const QString &folder)
{
    const fsinternal::DirHandleRef dir = fsinternal::openDirPath(folder);
    if (!dir)
        return -1;
    const auto job = fsinternal::SizeJob::startAt(dir, true, false);
    job->wait();
    return job->root() ? job->root()->bytes : -1;
}

// A folder's record, as the walk makes one.
bool isFolderRecord(const DetailInfoRef &record)
{
    return record->kind == DetailKind::Folder || record->url.path().endsWith(QLatin1Char('/'));
}

// A folder copy is the content the scan compared only while it holds as
// many bytes: one emptied (or filled) since is no copy of the others.
bool folderResized(const DetailInfoRef &record)
{
    if (!isFolderRecord(record))
        return false;
    QString path = pathOf(record);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    struct stat st {};
    if (::lstat(Service::encodeFileName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return bytesBelow(path) != record->size;
}

// A file copy is the content the scan compared only while it is the file
// the scan saw: one written, resized or replaced since (as the clean's own
// look at it finds) is no copy of the others.
bool fileChanged(const DetailInfoRef &record)
{
    if (isFolderRecord(record))
        return false;
    return CheckedRemoval::check(Service::encodeFileName(pathOf(record)), record->seen,
                                 CheckedRemoval::Expect::NotFolder)
        .skippedAsChanged();
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Folders by path, asked whether one of them holds a path at some depth
// (the path itself not); the folders above a path are looked up as views
// of it, not copied one by one.
class FolderSet
{
public:
    void insert(const QString &folder)
    {
        m_paths.append(withoutTrailingSlash(folder));
        m_views.insert(QStringView(m_paths.constLast()));
    }

    bool holdsBelow(QStringView path) const
    {
        if (m_views.isEmpty())
            return false;
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = path.lastIndexOf(QLatin1Char('/'))) {
            path.truncate(slash);
            if (m_views.contains(path))
                return true;
        }
        return false;
    }

private:
    QList<QString> m_paths; // what the views look at
    QSet<QStringView> m_views;
};

// Positions of the categories by title; the first of a title wins.
QHash<QString, qsizetype> positionsByTitle(const QList<CategoryInfo> &categories)
{
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < categories.size(); ++i)
        positions.insert(categories[i].title, positions.value(categories[i].title, i));
    return positions;
}

// The file-type bits of a copy as the walk saw it.
quint32 typeOf(const DetailInfoRef &copy)
{
    if (copy->seen)
        return copy->seen->type;
    return isFolderRecord(copy) ? S_IFDIR : S_IFREG;
}

struct OrderedSet {
    QList<DetailInfoRef> copies;
    QString firstPath;
    qint64 bytes = 0;
};

// The copies typed as their sets were proven, each with its path (worked
// out from the record's URL, which costs a few microseconds a copy).
using TypedCopies = QHash<const DetailInfo *, QString>;

QString knownPathOf(const DetailInfoRef &copy, const TypedCopies &known)
{
    const auto it = known.constFind(copy.get());
    return it != known.constEnd() ? *it : pathOf(copy);
}

// A set's copies in path order, each path worked out once.
std::vector<std::pair<QString, DetailInfoRef>> byPath(QList<DetailInfoRef> copies, const TypedCopies &known = {})
{
    std::vector<std::pair<QString, DetailInfoRef>> paths;
    paths.reserve(copies.size());
    for (DetailInfoRef &copy : copies)
        paths.emplace_back(knownPathOf(copy, known), std::move(copy));
    std::sort(paths.begin(), paths.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return paths;
}

// DuplicateService::reclaimableTotal, each copy's path given by `path`.
qint64 reclaimableTotalOf(const QList<DetailInfoRef> &sets, const std::function<QString(const DetailInfoRef &)> &path)
{
    // Only a folder holds other copies: the spare files need no looking at.
    FolderSet spare;
    bool anySpare = false;
    for (const DetailInfoRef &set : sets)
        for (qsizetype i = 1; i < set->children.size(); ++i)
            if (isFolderRecord(set->children[i])) {
                spare.insert(path(set->children[i]));
                anySpare = true;
            }
    qint64 total = 0;
    for (const DetailInfoRef &set : sets) {
        if (set->children.isEmpty())
            continue;
        const qint64 left = !anySpare
            ? set->children.size()
            : std::count_if(set->children.cbegin(), set->children.cend(),
                            [&](const DetailInfoRef &copy) { return !spare.holdsBelow(path(copy)); });
        if (left > 1)
            total += set->children.front()->size * (left - 1);
    }
    return total;
}

// The kinds only a file's type (its name, at worst its content) tells.
constexpr DuplicateService::Kind kContentKinds[] = {DuplicateService::Kind::media, DuplicateService::Kind::image,
                                                    DuplicateService::Kind::documents, DuplicateService::Kind::other};

// Whether filing a set asks its kind (see fileSet).
bool kindsListed(const QHash<QString, qsizetype> &positions)
{
    return std::any_of(std::begin(kContentKinds), std::end(kContentKinds),
                       [&](DuplicateService::Kind k) { return positions.contains(DuplicateService::rawValue(k)); });
}

// What a set shows of its copies, worked out only once the copies are
// known to be listed: each copy's icon, and the first's kind text. The
// walk types nothing. With `askKind`, the first's kind is asked too, so
// that filing the set finds it kept (kindOfFileName keeps it per file).
void typeCopies(const std::vector<std::pair<QString, DetailInfoRef>> &copies, bool askKind)
{
    for (const auto &[path, copy] : copies) {
        const QString bare = withoutTrailingSlash(path);
        const QString name = bare.mid(bare.lastIndexOf(QLatin1Char('/')) + 1);
        copy->icon = URLResourceValues::iconOf(typeOf(copy), name);
        if (&copy == &copies.front().second) {
            copy->description = URLResourceValues::typeDescriptionOf(typeOf(copy), name);
            if (askKind)
                DuplicateService::categoryFilter(copy);
        }
    }
}

OrderedSet orderedByPath(QList<DetailInfoRef> copies, const TypedCopies &typed)
{
    const auto paths = byPath(std::move(copies), typed);
    if (!paths.empty() && !typed.contains(paths.front().second.get()))
        typeCopies(paths, false);
    OrderedSet set;
    set.copies.reserve(qsizetype(paths.size()));
    for (const auto &[path, copy] : paths) {
        if (set.copies.isEmpty())
            set.firstPath = path;
        set.copies.append(copy);
    }
    if (!set.copies.isEmpty())
        set.bytes = set.copies.front()->size * set.copies.size();
    return set;
}

DetailInfoRef makeSet(QList<DetailInfoRef> copies)
{
    for (qsizetype i = 0; i < copies.size(); ++i)
        copies[i]->findex = i;
    const DetailInfoRef &first = copies.front();
    const qint64 total = first->size * copies.size();
    return DetailInfo::make({
        .state = 0,
        .findex = 0,
        .title = first->title,
        .icon = first->icon,
        .image = std::nullopt,
        .size = DuplicateService::reclaimableSize(copies),
        .color = scanrecords::kWhite,
        .kind = first->kind,
        .date = first->date,
        .url = first->url,
        .description = first->description,
        .isHidden = first->isHidden,
        .canModify = first->canModify,
        .childrenInfos = ChildrenInfos(0, 0, total, copies.size()),
        .children = std::move(copies),
        .id = std::nullopt,
    });
}

// Files a set under its kind's category and, unless it is a folder set,
// under "File".
void fileSet(const DetailInfoRef &set, QList<CategoryInfo> &categories, const QHash<QString, qsizetype> &positions)
{
    using Kind = DuplicateService::Kind;
    // A file's kind may take reading it: it is asked only when a category
    // of its kind is listed; else a file set goes under "File" alone.
    Kind kind = Kind::file;
    if (kindsListed(positions))
        kind = DuplicateService::categoryFilter(set);
    else if (folderOnDisk(set).value_or(false))
        kind = Kind::folder;
    auto put = [&](const QString &title) {
        const auto it = positions.constFind(title);
        if (it == positions.constEnd())
            return;
        categories[*it].details.append(set);
    };
    if (kind != Kind::file)
        put(DuplicateService::rawValue(kind));
    if (kind != Kind::folder)
        put(DuplicateService::rawValue(Kind::file));
}

QList<QList<DetailInfoRef>> compareAsFolders(const QList<DetailInfoRef> &records, qint64 finder)
{
    QList<ContentMatcher::Candidate> candidates;
    for (const DetailInfoRef &r : records)
        candidates.append({pathOf(r), r->size});
    ContentMatcher::Options options;
    options.queues = DuplicateService::hashingQueueCount(QThread::idealThreadCount());
    options.stopRequested = [finder] { return isSuspended(finder); };
    QList<QList<DetailInfoRef>> groups;
    for (const QList<qsizetype> &positions : ContentMatcher::match(candidates, options).sets) {
        QList<DetailInfoRef> group;
        for (qsizetype p : positions)
            group.append(records[p]);
        groups.append(group);
    }
    return groups;
}

void organizeSets(DuplicateService::DigestTable MD5AndDetailInfo, const FeatureInfo &featureInfo,
                  DuplicateService::Done done, TypedCopies typed)
{
    const DispatchQueueRef organize = DispatchQueue::create(QStringLiteral("Duplicate-OrganizeData1"));
    FeatureInfo copy = featureInfo;
    // A new run's sets start unticked: no mark is left from the last one.
    for (CategoryInfo &c : copy.categoryInfo) {
        c.details.clear();
        c.state = 0;
    }
    const QHash<QString, qsizetype> positions = positionsByTitle(copy.categoryInfo);

    organize->async([organize, table = std::move(MD5AndDetailInfo), copy = std::move(copy), positions,
                     done = std::move(done), typed = std::move(typed)]() mutable {
        QList<QList<DetailInfoRef>> groups;
        QList<DetailInfoRef> withoutDigest;
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (it->size() < 2)
                continue;
            if (it.key().isEmpty())
                withoutDigest = *it;
            else
                groups.append(*it);
        }
        if (!withoutDigest.isEmpty())
            groups.append(compareAsFolders(withoutDigest, copy.finder));

        // A stable order: largest sets first, each set's copies by path.
        std::vector<OrderedSet> ordered;
        ordered.reserve(groups.size());
        for (QList<DetailInfoRef> &g : groups)
            ordered.push_back(orderedByPath(std::move(g), typed));
        std::sort(ordered.begin(), ordered.end(), [](const OrderedSet &a, const OrderedSet &b) {
            return a.bytes != b.bytes ? a.bytes > b.bytes : a.firstPath < b.firstPath;
        });
        groups.clear();
        for (OrderedSet &o : ordered)
            groups.append(std::move(o.copies));

        qint64 total = 0;
        QHash<QString, qint64> sums;
        const auto all = positions.constFind(QStringLiteral("All"));
        // Without an "All" category there is nowhere to list sets.
        if (all != positions.constEnd()) {
            QList<DetailInfoRef> &sets = copy.categoryInfo[*all].details;
            for (QList<DetailInfoRef> &g : groups)
                sets.append(makeSet(std::move(g)));
            for (qsizetype i = 0; i < sets.size(); ++i) {
                const DetailInfoRef &set = sets[i];
                set->findex = i;
                set->childrenInfos.finder = i;
                fileSet(set, copy.categoryInfo, positions);
            }
            const auto path = [&typed](const DetailInfoRef &r) { return knownPathOf(r, typed); };
            total = reclaimableTotalOf(sets, path);
            for (const CategoryInfo &c : copy.categoryInfo)
                sums.insert(c.title, reclaimableTotalOf(c.details, path));
        }

        DispatchQueue::main()->async([copy = std::move(copy), sums, total,
                                      all = all != positions.constEnd() ? std::optional<qsizetype>(*all) : std::nullopt,
                                      done = std::move(done)]() mutable {
            for (CategoryInfo &c : copy.categoryInfo)
                c.size = sums.value(c.title, 0);
            if (all)
                copy.categoryInfo[*all].size = total;
            Service::ScanStatus::setValue(copy.finder, ScanState::end);
            if (done)
                done(copy, total);
        });
    });
}

} // namespace

QString DuplicateService::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::media: return QStringLiteral("Medias");
    case Kind::image: return QStringLiteral("Picutre");
    case Kind::documents: return QStringLiteral("Documents");
    case Kind::other: return QStringLiteral("Other");
    case Kind::file: return QStringLiteral("File");
    case Kind::folder: return QStringLiteral("Folder");
    }
    return QString();
}

std::optional<DuplicateService::Kind> DuplicateService::kindFromRawValue(const QString &raw)
{
    for (Kind k : {Kind::media, Kind::image, Kind::documents, Kind::other, Kind::file, Kind::folder})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString DuplicateService::scanPath()
{
    Settings &s = settings();
    std::lock_guard lock(s.mutex);
    if (!s.scanPath)
        s.scanPath = homeFolder();
    return *s.scanPath;
}

void DuplicateService::setScanPath(const QString &path)
{
    Settings &s = settings();
    std::lock_guard lock(s.mutex);
    s.scanPath = path;
}

QString DuplicateService::scanRegularPath()
{
    const QString documents = Paths::current().path(Paths::Location::Documents);
    return documents.isEmpty() ? homeFolder() + QStringLiteral("/Documents") : documents;
}

qint64 DuplicateService::limitSize()
{
    Settings &s = settings();
    std::lock_guard lock(s.mutex);
    return s.limitSize;
}

void DuplicateService::setLimitSize(qint64 kib)
{
    Settings &s = settings();
    std::lock_guard lock(s.mutex);
    s.limitSize = kib;
}

const QStringList &DuplicateService::Back_List()
{
    static const QStringList words{QStringLiteral("Applications"), QStringLiteral(".app"),
                                   QStringLiteral(".framework"),   QStringLiteral(".dSYM"),
                                   QStringLiteral(".pptheme"),     QStringLiteral(".xcassets")};
    return words;
}

void DuplicateService::resetForTesting()
{
    Settings &s = settings();
    std::lock_guard lock(s.mutex);
    s.scanPath.reset();
    s.limitSize = 512;
}

int DuplicateService::hashingQueueCount(qint64 logicalCores)
{
    return int(std::clamp<qint64>(logicalCores, 1, 256));
}

void DuplicateService::analysisDataForDuplicate(SizeTable sizeAndPath, const FeatureInfo &featureInfo,
                                                Progress progress, ShowPercent showPercent, SingleDone singleDone,
                                                Done done, const DispatchQueueRef &dispatch)
{
    const DispatchQueueRef collect = DispatchQueue::create(QStringLiteral("Duplicate-AnalysisData1"));
    const int queues = hashingQueueCount(QThread::idealThreadCount());
    // The queue goes with its own item, so this call does not wait for it.
    collect->async([collect, sizeAndPath = std::move(sizeAndPath), featureInfo, progress = std::move(progress),
                    showPercent = std::move(showPercent), singleDone = std::move(singleDone), done = std::move(done),
                    dispatch, queues]() mutable {
        QList<ContentMatcher::Candidate> candidates;
        QList<DetailInfoRef> records;
        for (auto it = sizeAndPath.cbegin(); it != sizeAndPath.cend(); ++it) {
            if (it->size() < 2)
                continue;
            for (const DetailInfoRef &r : *it) {
                candidates.append({pathOf(r), it.key()});
                records.append(r);
            }
        }
        const qint64 finder = featureInfo.finder;
        ContentMatcher::Options options;
        options.queues = queues;
        options.stopRequested = [finder] { return isSuspended(finder); };
        // Each set is typed while the next are still compared; the type
        // database takes one caller at a time, so one queue does it all.
        const DispatchQueueRef typing = DispatchQueue::create(QStringLiteral("Duplicate-Typing"));
        DispatchGroup typingDone;
        TypedCopies typed; // the typing queue's alone until it is done
        const bool askKind = kindsListed(positionsByTitle(featureInfo.categoryInfo));
        options.proven = [&](const std::vector<qsizetype> &positions) {
            QList<DetailInfoRef> copies;
            for (qsizetype p : positions)
                copies.append(records[p]);
            typing->async(typingDone, [copies = std::move(copies), askKind, finder, &typed]() mutable {
                if (isSuspended(finder))
                    return;
                const auto paths = byPath(std::move(copies));
                for (const auto &[path, copy] : paths)
                    typed.insert(copy.get(), path);
                typeCopies(paths, askKind);
            });
        };
        const ContentMatcher::Result matched = ContentMatcher::match(candidates, options);
        typingDone.wait();

        DigestTable table;
        for (auto it = matched.sets.cbegin(); it != matched.sets.cend(); ++it) {
            QList<DetailInfoRef> &holders = table[it.key()];
            for (qsizetype p : *it)
                holders.append(records[p]);
        }
        dispatch->async([table = std::move(table), featureInfo, progress, done, typed = std::move(typed)]() mutable {
            if (progress)
                progress(SwitchLanguageService::getLocalString(QStringLiteral("Make List")), 0);
            organizeSets(std::move(table), featureInfo, std::move(done), std::move(typed));
        });
    });
}

void DuplicateService::organizeDataForDuplicate(DigestTable MD5AndDetailInfo, const FeatureInfo &featureInfo, Progress,
                                                ShowPercent, SingleDone, Done done, const DispatchQueueRef &)
{
    organizeSets(std::move(MD5AndDetailInfo), featureInfo, std::move(done), {});
}

DuplicateService::Kind DuplicateService::categoryFilter(const DetailInfoRef &detailInfo)
{
    // The desktop's kind texts do not hold the words of the macOS ones
    // ("MPEG-4 video", not "movie"): the MIME type says what a file is.
    const std::optional<bool> folder = folderOnDisk(detailInfo);
    if (!folder)
        return Kind::other;
    if (*folder)
        return Kind::folder;
    return kindOfFileName(pathOf(detailInfo));
}

DuplicateService::Kind DuplicateService::kindOfFileName(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1) // no extension to go by: the content decides
        return kindOfContent(path);

    const QString mime = NameTypes::mimeNameOf(name);
    if (mime == QLatin1String("application/octet-stream")) // no glob claims it: the content decides
        return kindOfContent(path);
    // Many names share a type: each type's kind is worked out once.
    static std::mutex mutex;
    static QHash<QString, Kind> byType;
    {
        std::lock_guard lock(mutex);
        if (const auto it = byType.constFind(mime); it != byType.constEnd())
            return *it;
    }
    const Kind kind = kindOfMimeType(mime);
    std::lock_guard lock(mutex);
    byType.insert(mime, kind);
    return kind;
}

DuplicateService::Kind DuplicateService::kindOfMimeType(const QString &mimeName)
{
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeName);
    if (!type.isValid())
        return Kind::other;
    const auto is = [&](const char *name) { return type.inherits(QLatin1String(name)); };
    const auto under = [&](const char *prefix) {
        if (type.name().startsWith(QLatin1String(prefix)))
            return true;
        for (const QString &parent : type.allAncestors())
            if (parent.startsWith(QLatin1String(prefix)))
                return true;
        return false;
    };
    if (under("video/") || under("audio/"))
        return Kind::media;
    if (under("image/"))
        return Kind::image;
    static const char *const documentTypes[] = {
        "application/pdf",
        "application/postscript",
        "application/rtf",
        "application/msword",
        "application/vnd.ms-excel",
        "application/vnd.ms-powerpoint",
        "application/vnd.ms-works",
        "application/vnd.visio",
        "application/epub+zip",
        "application/x-iwork-keynote-sffkey",
        "application/x-iwork-pages-sffpages",
        "application/x-iwork-numbers-sffnumbers",
    };
    for (const char *document : documentTypes)
        if (is(document))
            return Kind::documents;
    if (under("application/vnd.openxmlformats-officedocument.") || under("application/vnd.oasis.opendocument.")
        || under("application/vnd.ms-word") || under("text/"))
        return Kind::documents;
    return Kind::other;
}

DuplicateService::Kind DuplicateService::kindOfTypeDescription(const std::optional<QString> &text)
{
    if (!text)
        return Kind::other;
    auto holds = [&](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(),
                           [&](const char *w) { return text->contains(QLatin1String(w), Qt::CaseSensitive); });
    };
    if (holds({"audio", "movie"}))
        return Kind::media;
    if (holds({"Document", "Microsoft", ".doc", ".ppt", ".excel"}))
        return Kind::documents;
    if (holds({"image"}))
        return Kind::image;
    if (holds({"Folder"}))
        return Kind::folder;
    return Kind::other;
}

QList<CategoryInfo> DuplicateService::filterAllFile(QList<CategoryInfo> categoryInfo, qint64 allFinder)
{
    if (allFinder < 0 || allFinder >= categoryInfo.size())
        return categoryInfo;
    const QHash<QString, qsizetype> positions = positionsByTitle(categoryInfo);
    for (qsizetype i = 0; i < categoryInfo.size(); ++i)
        if (i != allFinder)
            categoryInfo[i].details.clear();
    QList<DetailInfoRef> &sets = categoryInfo[allFinder].details;
    // A copy gone from the disk, by itself or with a folder that held it, a
    // folder emptied of what made it a copy, or a file changed since the
    // scan, is no copy any more: left listed, the one beside it would look
    // spare.
    const auto noCopy = [](const DetailInfoRef &copy) {
        return isGone(copy) || folderResized(copy) || fileChanged(copy);
    };
    for (const DetailInfoRef &set : std::as_const(sets)) {
        if (std::any_of(set->children.cbegin(), set->children.cend(), noCopy)) {
            QList<DetailInfoRef> present = set->children;
            present.removeIf(noCopy);
            set->children = present;
            set->state = Modules::calculateParentState(present);
        }
    }
    sets.removeIf([](const DetailInfoRef &set) { return set->children.size() <= 1; });
    for (qsizetype i = 0; i < sets.size(); ++i) {
        const DetailInfoRef &set = sets[i];
        for (qsizetype j = 0; j < set->children.size(); ++j) {
            set->children[j]->findex = j;
            set->children[j]->hashValue = j;
        }
        set->findex = i;
        set->hashValue = i;
        set->childrenInfos.finder = i;
        // The first copy may be gone: the set shows the one that now leads.
        const DetailInfoRef &first = set->children.front();
        set->title = first->title;
        set->url = first->url;
        set->kind = first->kind;
        set->icon = first->icon;
        set->date = first->date;
        set->description = first->description;
        set->isHidden = first->isHidden;
        set->canModify = first->canModify;
        set->size = reclaimableSize(set->children);
        set->childrenInfos.totalSize = first->size * set->children.size();
        set->childrenInfos.totalNumber = set->children.size();
        fileSet(set, categoryInfo, positions);
    }
    return categoryInfo;
}

qint64 DuplicateService::reclaimableSize(const QList<DetailInfoRef> &copies)
{
    return copies.isEmpty() ? 0 : copies.front()->size * (copies.size() - 1);
}

qint64 DuplicateService::reclaimableTotal(const QList<DetailInfoRef> &sets)
{
    return reclaimableTotalOf(sets, pathOf);
}

qint64 DuplicateService::selectedSize(const QList<DetailInfoRef> &sets)
{
    FolderSet ticked;
    for (const DetailInfoRef &set : sets)
        for (const DetailInfoRef &copy : set->children)
            if (copy->state == 1)
                ticked.insert(pathOf(copy));
    qint64 size = 0;
    for (const DetailInfoRef &set : sets)
        for (const DetailInfoRef &copy : set->children)
            if (copy->state == 1 && !ticked.holdsBelow(pathOf(copy)))
                size += copy->size;
    return size;
}

std::optional<qint64> DuplicateService::parseLimitSize(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype start = trimmed.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (start == trimmed.size())
        return std::nullopt;
    for (qsizetype i = start; i < trimmed.size(); ++i)
        if (trimmed.at(i) < QLatin1Char('0') || trimmed.at(i) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.mid(start).toLongLong(&ok);
    if (!ok || value > maxLimitSize())
        return std::nullopt;
    return value;
}

QString DuplicateService::dataConversionToMD5String(const QByteArray &data)
{
    if (quint64(data.size()) >= 4294967295ull)
        return QString();
    return FileHash::hashOfData(data.constData(), data.size(), FileHash::sha1Context);
}
