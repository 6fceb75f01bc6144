#include "engines/duplicates/DuplicateService.h"

#include "core/Modules.h"
#include "core/SwitchLanguageService.h"
#include "engines/duplicates/ContentMatcher.h"
#include "engines/duplicates/FileHash.h"
#include "engines/metrics/System.h"
#include "fs/CheckedRemoval.h"
#include "fs/DirectoryReader.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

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

// The kind text the walker gives an item: its MIME type's description, by
// the name's extension, or the folder type's.
QString kindTextOf(const QString &path)
{
    static const QMimeDatabase db;
    struct stat st {};
    if (::stat(Service::encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    return db.mimeTypeForFile(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), QMimeDatabase::MatchExtension)
        .comment();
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

// A folder copy is the content the scan compared only while it holds as
// many bytes: one emptied (or filled) since is no copy of the others.
bool folderResized(const DetailInfoRef &record)
{
    if (record->kind != DetailKind::Folder && !record->url.path().endsWith(QLatin1Char('/')))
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
    if (record->kind == DetailKind::Folder || record->url.path().endsWith(QLatin1Char('/')))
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

// Whether a folder of `folders` holds `path` at some depth (the path itself not).
bool liesInside(const QString &path, const QSet<QString> &folders)
{
    if (folders.isEmpty())
        return false;
    QString above = withoutTrailingSlash(path);
    for (qsizetype slash = above.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = above.lastIndexOf(QLatin1Char('/'))) {
        above.truncate(slash);
        if (folders.contains(above))
            return true;
    }
    return false;
}

// Positions of the categories by title; the first of a title wins.
QHash<QString, qsizetype> positionsByTitle(const QList<CategoryInfo> &categories)
{
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < categories.size(); ++i)
        positions.insert(categories[i].title, positions.value(categories[i].title, i));
    return positions;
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
    const DuplicateService::Kind kind = DuplicateService::categoryFilter(set);
    auto put = [&](const QString &title) {
        const auto it = positions.constFind(title);
        if (it == positions.constEnd())
            return;
        categories[*it].details.append(set);
    };
    put(DuplicateService::rawValue(kind));
    if (kind != DuplicateService::Kind::folder)
        put(DuplicateService::rawValue(DuplicateService::Kind::file));
}

QList<QList<DetailInfoRef>> compareAsFolders(const QList<DetailInfoRef> &records, qint64 finder)
{
    QList<ContentMatcher::Candidate> candidates;
    for (const DetailInfoRef &r : records)
        candidates.append({pathOf(r), r->size});
    ContentMatcher::Options options;
    options.queues = DuplicateService::hashingQueueCount(System::logicalCores());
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
    const int queues = hashingQueueCount(System::logicalCores());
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
        const ContentMatcher::Result matched = ContentMatcher::match(candidates, options);

        DigestTable table;
        for (auto it = matched.sets.cbegin(); it != matched.sets.cend(); ++it) {
            QList<DetailInfoRef> &holders = table[it.key()];
            for (qsizetype p : *it)
                holders.append(records[p]);
            // The walk leaves kind texts out; only a set's first copy, whose
            // text the set shows, has one looked up.
            const auto first =
                std::min_element(holders.cbegin(), holders.cend(),
                                 [](const DetailInfoRef &a, const DetailInfoRef &b) { return pathOf(a) < pathOf(b); });
            if (first != holders.cend())
                (*first)->description = kindTextOf(pathOf(*first));
        }
        dispatch->async([table = std::move(table), featureInfo, progress, showPercent, singleDone, done, dispatch] {
            if (progress)
                progress(SwitchLanguageService::getLocalString(QStringLiteral("Make List")), 0);
            organizeDataForDuplicate(table, featureInfo, progress, showPercent, singleDone, done, dispatch);
        });
    });
}

void DuplicateService::organizeDataForDuplicate(DigestTable MD5AndDetailInfo, const FeatureInfo &featureInfo, Progress,
                                                ShowPercent, SingleDone, Done done, const DispatchQueueRef &)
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
                     done = std::move(done)]() mutable {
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
        for (QList<DetailInfoRef> &g : groups)
            std::sort(g.begin(), g.end(),
                      [](const DetailInfoRef &a, const DetailInfoRef &b) { return pathOf(a) < pathOf(b); });
        std::sort(groups.begin(), groups.end(), [](const QList<DetailInfoRef> &a, const QList<DetailInfoRef> &b) {
            const qint64 sa = a.front()->size * a.size(), sb = b.front()->size * b.size();
            return sa != sb ? sa > sb : pathOf(a.front()) < pathOf(b.front());
        });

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
            total = DuplicateService::reclaimableTotal(sets);
            for (const CategoryInfo &c : copy.categoryInfo)
                sums.insert(c.title, DuplicateService::reclaimableTotal(c.details));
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

DuplicateService::Kind DuplicateService::categoryFilter(const DetailInfoRef &detailInfo)
{
    // The desktop's kind texts do not hold the words of the macOS ones
    // ("MPEG-4 video", not "movie"): the MIME type says what a file is.
    const QString path = pathOf(detailInfo);
    struct stat st {};
    if (path.isEmpty() || ::stat(Service::encodeFileName(path).constData(), &st) != 0)
        return Kind::other;
    if (S_ISDIR(st.st_mode))
        return Kind::folder;
    return kindOfFileName(path);
}

DuplicateService::Kind DuplicateService::kindOfFileName(const QString &path)
{
    static const QMimeDatabase db;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1) // no extension to go by: the content decides
        return kindOfMimeType(db.mimeTypeForFile(path).name());

    // The extension's answer is the same for every name with it: looked up once.
    static std::mutex mutex;
    static QHash<QString, Kind> bySuffix;
    const QString suffix = name.mid(dot);
    {
        std::lock_guard lock(mutex);
        if (const auto it = bySuffix.constFind(suffix); it != bySuffix.constEnd())
            return *it;
    }
    const QMimeType byName = db.mimeTypeForFile(QLatin1Char('x') + suffix, QMimeDatabase::MatchExtension);
    if (byName.isDefault()) // an extension no type claims: the content decides, for this file only
        return kindOfMimeType(db.mimeTypeForFile(path).name());
    const Kind kind = kindOfMimeType(byName.name());
    std::lock_guard lock(mutex);
    bySuffix.insert(suffix, kind);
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
    QSet<QString> spare;
    for (const DetailInfoRef &set : sets)
        for (qsizetype i = 1; i < set->children.size(); ++i)
            spare.insert(withoutTrailingSlash(pathOf(set->children[i])));
    qint64 total = 0;
    for (const DetailInfoRef &set : sets) {
        if (set->children.isEmpty())
            continue;
        const qint64 left = std::count_if(set->children.cbegin(), set->children.cend(),
                                          [&](const DetailInfoRef &copy) { return !liesInside(pathOf(copy), spare); });
        if (left > 1)
            total += set->children.front()->size * (left - 1);
    }
    return total;
}

qint64 DuplicateService::selectedSize(const QList<DetailInfoRef> &sets)
{
    QSet<QString> ticked;
    for (const DetailInfoRef &set : sets)
        for (const DetailInfoRef &copy : set->children)
            if (copy->state == 1)
                ticked.insert(withoutTrailingSlash(pathOf(copy)));
    qint64 size = 0;
    for (const DetailInfoRef &set : sets)
        for (const DetailInfoRef &copy : set->children)
            if (copy->state == 1 && !liesInside(pathOf(copy), ticked))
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
