#include "engines/privacy/PrivacyInfos.h"

#include "core/SeenStat.h"
#include "core/Service.h"
#include "engines/privacy/TraceFiles.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using BowserList = PrivacyInfos::BowserList;

// Between the values of a listed row's key (see listedRow).
constexpr char kRowKeySeparator = '\x1f';

constexpr BowserList kKinds[] = {BowserList::Visit,   BowserList::Download,  BowserList::DownloadFile,
                                 BowserList::KeyWord, BowserList::Cookie,    BowserList::Login,
                                 BowserList::Auto,    BowserList::LocalStore};

// "parsed as a URL": an address that is not a valid URL (a blank in it,
// say) gives the empty URL.
QUrl webAddress(const QString &text)
{
    if (text.isEmpty())
        return scanrecords::emptyPathURL();
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : scanrecords::emptyPathURL();
}

std::optional<QString> column(const PrivacyInfos::Row &row, const QString &name)
{
    return row.find(name);
}

// The leading decimal number of a text, as C's strtod reads it in the "C"
// locale; 0 when the text does not start with one.
double leadingNumber(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    double value = 0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc())
        return 0;
    return negative ? -value : value;
}

double leadingNumber(const QString &text)
{
    return leadingNumber(QByteArrayView(text.toLatin1()));
}

QString resolvedEntry(const QString &folder, const QString &name)
{
    // The browsers' own names are those of a case-insensitive file system
    // ("cookies" for "Cookies"): take the entry that matches ignoring case.
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + entry;
    return exact;
}

QString inFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QString() : resolvedEntry(folder, name);
}

// The sections of a Firefox ini file in file order, each with its keys.
// Firefox writes plain "key=value" lines: no quoting, escapes or lists, so
// values (paths with commas or "%") are taken exactly as they stand.
using IniSection = std::pair<QString, QHash<QString, QString>>;

QList<IniSection> readIni(const QString &path)
{
    QList<IniSection> sections;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return sections;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.append({line.mid(1, line.size() - 2), {}});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !sections.isEmpty())
            sections.last().second.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return sections;
}

// A profile folder named in an ini file: relative to the profiles folder
// unless it is absolute; nothing when no such folder exists.
QString profileFolder(const QString &profiles, const QString &named, bool relative)
{
    if (named.isEmpty())
        return {};
    const QString folder =
        relative || !named.startsWith(QLatin1Char('/')) ? profiles + QLatin1Char('/') + named : named;
    return QFileInfo(folder).isDir() ? QDir::cleanPath(folder) : QString();
}

// The profile Firefox starts with: the default of its install (installs.ini,
// or an "Install" section of profiles.ini), else the profile marked
// Default=1. With several installs the first listed whose folder exists is taken.
QString iniDefaultProfile(const QString &profiles)
{
    const QList<IniSection> installs = readIni(profiles + QStringLiteral("/installs.ini"));
    const QList<IniSection> listed = readIni(profiles + QStringLiteral("/profiles.ini"));
    for (const auto &[name, keys] : installs)
        if (const QString folder = profileFolder(profiles, keys.value(QStringLiteral("Default")), false);
            !folder.isEmpty())
            return folder;
    for (const auto &[name, keys] : listed)
        if (name.startsWith(QLatin1String("Install")))
            if (const QString folder = profileFolder(profiles, keys.value(QStringLiteral("Default")), false);
                !folder.isEmpty())
                return folder;
    for (const auto &[name, keys] : listed)
        if (name.startsWith(QLatin1String("Profile")) && keys.value(QStringLiteral("Default")) == QLatin1String("1"))
            return profileFolder(profiles, keys.value(QStringLiteral("Path")),
                                 keys.value(QStringLiteral("IsRelative"), QStringLiteral("1")) == QLatin1String("1"));
    return {};
}

} // namespace

// ---- kinds ----

QString PrivacyInfos::rawValue(BowserList kind)
{
    switch (kind) {
    case BowserList::Visit: return QStringLiteral("Visit History");
    case BowserList::Download: return QStringLiteral("Downloads History");
    case BowserList::DownloadFile: return QStringLiteral("Downloaded Files");
    case BowserList::KeyWord: return QStringLiteral("Search History");
    case BowserList::Cookie: return QStringLiteral("Cookies");
    case BowserList::Login: return QStringLiteral("Login History");
    case BowserList::Auto: return QStringLiteral("Auto Fill History");
    case BowserList::LocalStore: return QStringLiteral("HTML5 Local Storage");
    }
    return {};
}

std::optional<PrivacyInfos::BowserList> PrivacyInfos::fromRawValue(const QString &title)
{
    for (BowserList kind : kKinds)
        if (rawValue(kind) == title)
            return kind;
    return std::nullopt;
}

QStringList PrivacyInfos::allValue()
{
    QStringList titles;
    for (BowserList kind : kKinds)
        titles.append(rawValue(kind));
    return titles;
}

// ---- rows ----

bool PrivacyInfos::getDBInfo(const QString &path, const QString &sql, QList<Row> &object, const Progress &progress)
{
    Q_UNUSED(progress);
    SQLiteUtil &db = SQLiteUtil::instance();
    if (!db.openDB(path, SQLiteUtil::Access::ReadOnly))
        return false;
    object = db.queryDBData(sql);
    return db.closeDB(path, true);
}

std::optional<QString> PrivacyInfos::recordedFilePath(const QString &text)
{
    QString path = text;
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty() || url.hasQuery() || url.hasFragment())
            return std::nullopt;
        path = url.toLocalFile(); // its escapes decoded, once
    }
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path)
        return std::nullopt;
    return path;
}

namespace {

// A time that has no date (see msFromSeconds).
constexpr qint64 kNoDate = std::numeric_limits<qint64>::min();

qint64 msFromSeconds(double secondsSince1970)
{
    const double ms = secondsSince1970 * 1000.0;
    // Beyond a few hundred thousand years QDateTime has no date either.
    if (!std::isfinite(ms) || std::fabs(ms) > 1e16)
        return kNoDate;
    return qint64(std::llround(ms));
}

QDateTime dateFromMs(qint64 ms)
{
    return ms == kNoDate ? scanrecords::distantPast() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

QDateTime PrivacyInfos::dateFromSeconds(double secondsSince1970)
{
    return dateFromMs(msFromSeconds(secondsSince1970));
}

QDateTime PrivacyInfos::dateOf(const Row &row, const QString &timeKey, qint64 timeUnit, double DBRecoveTimer)
{
    const QString text = column(row, timeKey).value_or(QStringLiteral("1"));
    return dateFromSeconds(leadingNumber(text) / double(timeUnit) - DBRecoveTimer);
}

QString PrivacyInfos::traceKey(const QStringList &values)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

std::optional<QStringList> PrivacyInfos::traceKeyValues(const QString &key)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(key.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList values;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        values.append(v.toString());
    }
    return values;
}

std::pair<QList<DetailInfoRef>, qint64>
PrivacyInfos::getCategoryInfoList(const QList<Row> &category, BowserList cateType, const QString &detailIcon,
                                  const QString &namePath, const QString &timeKey, qint64 timeUnit,
                                  double DBRecoveTimer, const QString &dbNumber, const QString &urlKey,
                                  qint64 detailSize, const std::optional<QString> &dbTitle)
{
    QList<DetailInfoRef> list;
    qint64 total = 0;
    const ImageRef icon = TraceFiles::bundleImage(detailIcon);
    const QString kindTitle = rawValue(cateType);

    // Pages are visited many times: their address and title are parsed and
    // kept once, and every visit's record shares them.
    QHash<QString, QUrl> addresses;
    QSet<QString> texts;
    auto address = [&](const QString &text) {
        auto it = addresses.constFind(text);
        if (it == addresses.constEnd())
            it = addresses.insert(text, webAddress(text));
        return *it;
    };
    auto shared = [&](const QString &text) {
        auto it = texts.constFind(text);
        if (it == texts.constEnd())
            it = texts.insert(text);
        return *it;
    };

    auto item = [&](QString title, qint64 size, QDateTime date, QUrl url, std::optional<QString> id) {
        const qint64 findex = list.size();
        list.append(DetailInfo::make({.state = 0,
                                      .findex = findex,
                                      .title = std::move(title),
                                      .icon = icon,
                                      .size = size,
                                      .kind = DetailKind::PrivacyFile,
                                      .date = std::move(date),
                                      .url = std::move(url),
                                      .description = kindTitle,
                                      .childrenInfos = ChildrenInfos(findex, findex, 0, 0),
                                      .id = std::move(id)}));
    };

    for (const Row &row : category) {
        switch (cateType) {
        case BowserList::Visit: {
            QString title = row.value(dbTitle.value_or(QStringLiteral("title")));
            if (title.isEmpty())
                title = row.value(namePath);
            total += detailSize;
            item(shared(title), detailSize, dateOf(row, timeKey, timeUnit, DBRecoveTimer), address(row.value(namePath)),
                 column(row, dbNumber));
            break;
        }
        case BowserList::KeyWord: {
            QString title = row.value(namePath);
            if (title.isEmpty())
                title = QStringLiteral("Unknown");
            total += detailSize;
            item(shared(title), detailSize, dateOf(row, timeKey, timeUnit, DBRecoveTimer), address(row.value(urlKey)),
                 column(row, dbNumber));
            break;
        }
        case BowserList::DownloadFile: {
            const auto recorded = recordedFilePath(row.value(namePath));
            if (!recorded)
                break;
            const QString &path = *recorded;
            const auto facts = TraceFiles::facts(path);
            // Only the regular file the row names: the eraser removes nothing else.
            if (!facts || !facts->isRegular || !TraceFiles::isRecordedFile(path) || !TraceFiles::isDeletable(path))
                break;
            total += facts->size;
            item(QFileInfo(path).fileName(), facts->size,
                 facts->modified.isValid() ? facts->modified : QDateTime::currentDateTimeUtc(),
                 QUrl::fromLocalFile(path), std::nullopt);
            break;
        }
        case BowserList::Download:
        case BowserList::Cookie:
        case BowserList::Login:
        case BowserList::Auto:
        case BowserList::LocalStore: {
            std::optional<QString> id;
            const QStringList columns = dbNumber.split(QLatin1Char(','));
            if ((cateType == BowserList::Login || cateType == BowserList::Auto) && columns.size() > 1) {
                QStringList values;
                for (const QString &name : columns)
                    values.append(row.value(name));
                id = traceKey(values);
            } else if (cateType == BowserList::Login || cateType == BowserList::Auto) {
                id = row.value(dbNumber);
            } else {
                id = column(row, dbNumber);
            }
            total += detailSize;
            item(shared(row.value(namePath)), detailSize, dateOf(row, timeKey, timeUnit, DBRecoveTimer),
                 scanrecords::emptyPathURL(), std::move(id));
            break;
        }
        }
    }
    return {list, total};
}

// ---- category shape ----

CategoryInfo PrivacyInfos::categorySkeleton(const QString &title, const QString &image, const QString &desc)
{
    QList<DetailInfoRef> groups;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (BowserList kind : kKinds) {
        const qint64 findex = groups.size();
        const QString kindTitle = rawValue(kind);
        groups.append(DetailInfo::make({.state = 0,
                                        .findex = findex,
                                        .title = kindTitle,
                                        .icon = TraceFiles::bundleImage(QStringLiteral("Private_") + kindTitle),
                                        .size = 0,
                                        .kind = DetailKind::PrivacyFile,
                                        .date = now,
                                        .url = scanrecords::emptyPathURL(),
                                        .description = kindTitle,
                                        .childrenInfos = ChildrenInfos(findex, findex, 0, 0)}));
    }
    return CategoryInfo(0, 0, title, image, std::nullopt, 0, desc, CategoryKind::Clean, groups);
}

DetailKind PrivacyInfos::itemKind(BowserList kind)
{
    switch (kind) {
    case BowserList::Visit: return DetailKind::PrivacyHistory;
    case BowserList::KeyWord: return DetailKind::PrivacySearch;
    case BowserList::DownloadFile:
    case BowserList::LocalStore: return DetailKind::PrivacyDownloadFile;
    default: return DetailKind::PrivacyFile;
    }
}

namespace {

std::optional<QStringList> rowKeyValues(const QString &key, const QString &database)
{
    auto values = key.startsWith(QLatin1Char('[')) ? PrivacyInfos::traceKeyValues(key)
                                                   : std::optional(key.split(QChar(char16_t(kRowKeySeparator))));
    if (values)
        values->prepend(database);
    return values;
}

// A key as the listing keeps it, split into its values (see rowKeyValues).
void eachKeyValue(qsizetype i, const QString &database, QByteArrayView key, const PrivacyInfos::ListedKey &each)
{
    if (key.startsWith('[')) {
        const auto values = PrivacyInfos::traceKeyValues(QString::fromUtf8(key));
        if (!values)
            return;
        QList<QByteArray> texts;
        QVarLengthArray<QByteArrayView, 8> views;
        texts.reserve(values->size());
        for (const QString &value : *values)
            views.append(texts.emplace_back(value.toUtf8()));
        each(i, database, std::span<const QByteArrayView>(views.data(), std::size_t(views.size())));
        return;
    }
    QVarLengthArray<QByteArrayView, 8> views;
    qsizetype from = 0;
    for (qsizetype at; (at = key.indexOf(kRowKeySeparator, from)) >= 0; from = at + 1)
        views.append(key.sliced(from, at - from));
    views.append(key.sliced(from));
    each(i, database, std::span<const QByteArrayView>(views.data(), std::size_t(views.size())));
}

} // namespace

std::optional<QStringList> PrivacyInfos::listedRow(const DetailInfo &item)
{
    if (!item.id || !item.id2)
        return std::nullopt;
    return rowKeyValues(*item.id, *item.id2);
}

namespace {

// A browser stamps a download's end just after its last write to the file,
// and some disks keep times to the second or two only.
constexpr qint64 kDownloadEndSlackMs = 2000;

// The downloaded files the rows name that are still the files downloaded:
// below the download folder, reached without a link, of the size the row
// gives and last written no earlier than the download's end.
std::pair<QList<DetailInfoRef>, qint64> downloadedFiles(const QList<PrivacyInfos::Row> &rows,
                                                        const PrivacyInfos::KindQuery &q)
{
    QList<DetailInfoRef> list;
    qint64 total = 0;
    const QString downloads = PrivacyInfos::downloadFolder();
    const QString description = PrivacyInfos::rawValue(PrivacyInfos::BowserList::DownloadFile);
    QSet<QString> seen;
    for (const PrivacyInfos::Row &row : rows) {
        const QString text = row.value(q.filesColumn);
        if (q.filesArePaths && text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            continue;
        const auto path = PrivacyInfos::recordedFilePath(text);
        const auto download = q.download ? q.download(row) : std::nullopt;
        if (!path || !download || seen.contains(*path))
            continue;
        const auto facts = TraceFiles::downloadedFile(downloads, *path);
        if (!facts || facts->size != download->first || !facts->modified.isValid()
            || facts->modified.toMSecsSinceEpoch() + kDownloadEndSlackMs < download->second.toMSecsSinceEpoch()
            || !TraceFiles::isDeletable(*path))
            continue;
        seen.insert(*path);
        total += facts->size;
        const qint64 findex = list.size();
        list.append(DetailInfo::make({.state = 0,
                                      .findex = findex,
                                      .title = QFileInfo(*path).fileName(),
                                      .icon = TraceFiles::effectiveIcon(*path),
                                      .size = facts->size,
                                      .kind = DetailKind::PrivacyDownloadFile,
                                      .date = facts->modified,
                                      .url = QUrl::fromLocalFile(*path),
                                      .description = description,
                                      .childrenInfos = ChildrenInfos(findex, findex, 0, 0)}));
        // What the clean checks again before the file goes.
        list.last()->seen = SeenStat::of(Service::encodeFileName(*path));
    }
    return {list, total};
}

} // namespace

namespace {

// A growing run of plain values kept by realloc: a large run grows and
// shrinks where it is mapped, so its values are neither copied nor held
// twice on the way (a vector's growth and fitting each copy the whole).
template <typename T>
class PlainRun
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PlainRun() = default;
    PlainRun(const PlainRun &) = delete;
    PlainRun &operator=(const PlainRun &) = delete;
    ~PlainRun() { std::free(m_data); }

    std::size_t size() const { return m_size; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](std::size_t i) { return m_data[i]; }
    const T &operator[](std::size_t i) const { return m_data[i]; }
    T &back() { return m_data[m_size - 1]; }

    void push_back(const T &value)
    {
        if (m_size == m_capacity)
            resize(std::max<std::size_t>(64, m_capacity * 2));
        m_data[m_size++] = value;
    }
    void append(const T *values, std::size_t count)
    {
        if (m_size + count > m_capacity)
            resize(std::max({std::size_t(64), m_capacity * 2, m_size + count}));
        if (count > 0)
            std::memcpy(m_data + m_size, values, count * sizeof(T));
        m_size += count;
    }
    void shrink_to_fit()
    {
        if (m_size > 0 && m_size < m_capacity)
            resize(m_size);
    }

private:
    void resize(std::size_t capacity)
    {
        void *grown = std::realloc(m_data, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T *>(grown);
        m_capacity = capacity;
    }

    T *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The texts and addresses a kind's rows show, each kept once as the bytes the
// database gave and named by its position: a page's title and address serve
// all its visits. A text becomes a QString or a QUrl only when records are
// made (a QUrl weighs several hundred bytes, and most pages are never shown).
class SharedTexts
{
public:
    qint32 text(QByteArrayView bytes) { return intern(bytes); }
    qint32 address(QByteArrayView bytes) { return intern(bytes); }
    // The title a page's visit shows: nearly always the one its address came
    // with last time, found again without a lookup of its own.
    qint32 titleOf(qint32 address, QByteArrayView bytes)
    {
        if (m_titleOf.size() <= std::size_t(address))
            m_titleOf.resize(std::max(m_ends.size(), std::size_t(address) + 1), -1);
        qint32 &known = m_titleOf[std::size_t(address)];
        if (known < 0 || at(known) != bytes)
            known = intern(bytes);
        return known;
    }
    qint32 add(const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        return append(bytes);
    }

    QByteArrayView at(qint32 index) const
    {
        const std::size_t start = index == 0 ? 0 : m_ends[std::size_t(index) - 1];
        return QByteArrayView(m_bytes.data() + start, qsizetype(m_ends[std::size_t(index)] - start));
    }
    qsizetype size() const { return qsizetype(m_ends.size()); }

    // Once every row is read: only the texts are kept.
    void finish()
    {
        m_slots = {};
        m_titleOf = {};
        m_bytes.shrink_to_fit();
        m_ends.shrink_to_fit();
    }

private:
    // A slot holds a text's position plus one (0: free) and, above, the low
    // half of its hash: it places the text again as the table grows, and
    // tells most texts met on the way apart without reading them.
    qint32 intern(QByteArrayView bytes)
    {
        const std::size_t hash = qHash(bytes);
        if ((m_ends.size() + 1) * 2 > m_slots.size())
            grow();
        const std::size_t mask = m_slots.size() - 1;
        const quint64 tag = quint64(quint32(hash)) << 32;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint64 slot = m_slots[i];
            if (slot == 0) {
                const qint32 index = append(bytes);
                m_slots[i] = tag | (quint64(index) + 1);
                return index;
            }
            const auto index = qint32(quint32(slot) - 1);
            if ((slot & ~quint64(0xffffffff)) == tag && at(index) == bytes)
                return index;
        }
    }

    qint32 append(QByteArrayView bytes)
    {
        m_bytes.append(bytes.data(), std::size_t(bytes.size()));
        m_ends.push_back(m_bytes.size());
        return qint32(m_ends.size() - 1);
    }

    void grow()
    {
        std::vector<quint64> table(std::max<std::size_t>(64, m_slots.size() * 2), 0);
        const std::size_t mask = table.size() - 1;
        for (const quint64 slot : m_slots) {
            if (slot == 0)
                continue;
            std::size_t i = std::size_t(slot >> 32) & mask;
            while (table[i] != 0)
                i = (i + 1) & mask;
            table[i] = slot;
        }
        m_slots = std::move(table);
    }

    PlainRun<char> m_bytes;        // every text, end to end
    PlainRun<std::size_t> m_ends;  // one past each text's last byte
    std::vector<quint64> m_slots;  // while reading: texts by hash
    std::vector<qint32> m_titleOf; // while reading: by address, the title last shown with it
};

// A page's title and address by the page's number, while one file's rows
// are read: the visits of a page find its texts with one look, and their
// bytes are neither hashed nor compared again.
class PageTexts
{
public:
    struct Texts {
        qint32 title;
        qint32 address;
    };

    const Texts *find(qint64 page) const
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = place(page, mask);; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.texts.title < 0)
                return nullptr;
            if (slot.page == page)
                return &slot.texts;
        }
    }
    // A page not yet found.
    void add(qint64 page, Texts texts)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        put(m_slots, {page, texts});
        ++m_count;
    }
    void clear()
    {
        m_slots = {};
        m_count = 0;
    }

private:
    struct Slot {
        qint64 page;
        Texts texts; // title -1: free
    };

    static std::size_t place(qint64 page, std::size_t mask)
    {
        // Page numbers are mostly consecutive: spread them over the table.
        return std::size_t((quint64(page) * 0x9e3779b97f4a7c15ULL) >> 20) & mask;
    }
    static void put(std::vector<Slot> &table, const Slot &slot)
    {
        const std::size_t mask = table.size() - 1;
        std::size_t i = place(slot.page, mask);
        while (table[i].texts.title >= 0)
            i = (i + 1) & mask;
        table[i] = slot;
    }
    void grow()
    {
        std::vector<Slot> table(std::max<std::size_t>(64, m_slots.size() * 2), Slot{0, {-1, -1}});
        for (const Slot &slot : m_slots)
            if (slot.texts.title >= 0)
                put(table, slot);
        m_slots = std::move(table);
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

void appendJsonText(std::string &out, QByteArrayView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        if (byte >= 0x20) {
            out += '\\';
            out += char(byte);
        } else {
            const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xf]};
            out.append(escape, sizeof escape);
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

// Records made in large blocks, one allocation for many; a block lives
// until the last of its records is let go.
class RecordBlocks
{
public:
    DetailInfoRef make(DetailInfo::Init init)
    {
        std::vector<std::vector<DetailInfo>> &blocks = m_store->blocks;
        if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
            const std::size_t size = blocks.empty() ? 64 : std::min<std::size_t>(blocks.back().capacity() * 2, 4096);
            blocks.emplace_back().reserve(size);
        }
        // Moving a full block (as the list of blocks grows) keeps its records where they are.
        DetailInfo &record = blocks.back().emplace_back(std::move(init));
        return DetailInfoRef(m_store, &record);
    }

private:
    struct Store {
        std::vector<std::vector<DetailInfo>> blocks;
    };
    std::shared_ptr<Store> m_store = std::make_shared<Store>();
};

// Where a kind's statement holds what its records show and what names
// each row again for the erase.
struct KindColumns {
    int rowId = -1;
    QList<int> guards;
    int name = -1;
    int time = -1;
    int title = -1;
    int address = -1;
    int page = -1;

    KindColumns(const SQLiteUtil::Cursor &cursor, const PrivacyInfos::KindQuery &q)
        : rowId(cursor.index(q.dbNumber)), name(cursor.index(q.namePath)), time(cursor.index(q.timeKey))
    {
        if (rowId >= 0 && q.dbNumber == QLatin1String("row_id"))
            for (int i = 0;; ++i) {
                const int guard = cursor.index(QStringLiteral("guard_%1").arg(i));
                if (guard < 0)
                    break;
                guards.append(guard);
            }
        if (q.kind == BowserList::Visit) {
            title = cursor.index(q.dbTitle.value_or(QStringLiteral("title")));
            if (!q.pageKey.isEmpty())
                page = cursor.index(q.pageKey);
        } else if (q.kind == BowserList::KeyWord)
            address = cursor.index(q.urlKey);
    }
};

QByteArrayView bytesAt(const SQLiteUtil::Cursor &cursor, int column)
{
    return column < 0 ? QByteArrayView() : cursor.utf8(column);
}

// A row's date, as PrivacyInfos::dateOf reads it, in milliseconds (kNoDate: none).
qint64 dateAt(const SQLiteUtil::Cursor &cursor, int column, qint64 timeUnit, double DBRecoveTimer)
{
    double value = 1;
    if (column >= 0)
        value = cursor.isInteger(column) ? double(cursor.integer(column)) : leadingNumber(cursor.utf8(column));
    return msFromSeconds(value / double(timeUnit) - DBRecoveTimer);
}

PrivacyInfos::Row rowAt(const SQLiteUtil::Cursor &cursor, std::shared_ptr<PrivacyInfos::Row::Columns> &columns)
{
    const int count = cursor.columnCount();
    if (!columns) {
        columns = std::make_shared<PrivacyInfos::Row::Columns>();
        for (int i = 0; i < count; ++i)
            columns->insert(cursor.name(i), i);
    }
    QStringList values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(cursor.text(i));
    return PrivacyInfos::Row(columns, std::move(values));
}

// One kind's traces as a listing keeps them: per row the title and address
// it shows (shared texts), its date and the key that names the row again
// for the erase; about 50 bytes a row where a record takes 300. Records are
// made when something needs them (see DetailRows).
class TraceRows : public DetailRows
{
public:
    // How the rows of one database file name themselves.
    enum class Naming : quint8 {
        None,  // no id
        Empty, // an empty id (logins and form entries named otherwise)
        Row,   // the row's key as id, the database as the second id
    };

    TraceRows(ImageRef icon, QString description, DetailKind kind)
        : m_icon(std::move(icon)), m_description(std::move(description)), m_kind(kind)
    {}

    qsizetype count() const override { return qsizetype(m_rows.size()); }

    QList<DetailInfoRef> make(int state) const override
    {
        RecordBlocks records;
        QList<DetailInfoRef> items;
        items.reserve(count());
        // Each text made once for all the records that show it.
        std::vector<std::optional<QString>> titles(std::size_t(texts.size()));
        std::vector<std::optional<QUrl>> addresses(std::size_t(texts.size()));
        const auto title = [&](qint32 index) -> const QString & {
            std::optional<QString> &made = titles[std::size_t(index)];
            if (!made)
                made = QString::fromUtf8(texts.at(index));
            return *made;
        };
        const auto address = [&](qint32 index) -> QUrl {
            if (index < 0)
                return QUrl();
            std::optional<QUrl> &made = addresses[std::size_t(index)];
            if (!made)
                made = webAddress(QString::fromUtf8(texts.at(index)));
            return *made;
        };
        auto file = m_files.cbegin();
        std::size_t keyStart = 0;
        for (qsizetype i = 0; i < count(); ++i) {
            while (i >= file->end)
                ++file;
            const Row &row = m_rows[std::size_t(i)];
            std::optional<QString> id;
            if (file->naming == Naming::Row)
                id = QString::fromUtf8(QByteArrayView(m_keys.data() + keyStart, qsizetype(row.keyEnd - keyStart)));
            else if (file->naming == Naming::Empty)
                id = QString();
            keyStart = row.keyEnd;
            DetailInfoRef item = records.make({.state = state,
                                               .findex = i,
                                               .title = title(row.title),
                                               .icon = m_icon,
                                               .size = kDetailSize,
                                               .kind = m_kind,
                                               .date = dateFromMs(row.date),
                                               .url = address(row.address),
                                               .description = m_description,
                                               .childrenInfos = ChildrenInfos(i, i, 0, 0),
                                               .id = std::move(id)});
            if (file->naming == Naming::Row)
                item->id2 = file->database;
            items.append(std::move(item));
        }
        return items;
    }

    // The id and second id record i is made with, when it names its row.
    std::optional<std::pair<QString, QString>> rowKey(qsizetype i) const
    {
        if (i < 0 || i >= count())
            return std::nullopt;
        auto file = m_files.cbegin();
        while (i >= file->end)
            ++file;
        if (file->naming != Naming::Row || !file->database)
            return std::nullopt;
        const std::size_t start = i == 0 ? 0 : m_rows[std::size_t(i - 1)].keyEnd;
        const std::size_t end = m_rows[std::size_t(i)].keyEnd;
        return std::pair{QString::fromUtf8(QByteArrayView(m_keys.data() + start, qsizetype(end - start))),
                         *file->database};
    }

    void eachKey(const PrivacyInfos::ListedKey &each) const
    {
        std::size_t start = 0;
        auto file = m_files.cbegin();
        for (qsizetype i = 0; i < count(); ++i) {
            while (i >= file->end)
                ++file;
            const std::size_t end = m_rows[std::size_t(i)].keyEnd;
            if (file->naming == Naming::Row && file->database)
                eachKeyValue(i, *file->database, QByteArrayView(m_keys.data() + start, qsizetype(end - start)), each);
            start = end;
        }
    }

    // The rows that follow come from `database` and name themselves so.
    void startFile(const QString &database, Naming naming)
    {
        m_files.push_back({std::numeric_limits<qsizetype>::max(), OptionalBox<QString>(database), naming});
    }
    void add(qint32 title, qint32 address, qint64 date, std::string_view key)
    {
        m_keys.append(key.data(), key.size());
        m_rows.push_back({title, address, date, m_keys.size()});
        m_files.back().end = count();
    }
    void setLastTitle(const QString &title) { m_rows.back().title = texts.add(title); }
    // Gives back the room the growing lists kept in reserve.
    void finish()
    {
        m_rows.shrink_to_fit();
        m_keys.shrink_to_fit();
        texts.finish();
    }

    SharedTexts texts;

private:
    static constexpr qint64 kDetailSize = 512;

    struct Row {
        qint32 title;
        qint32 address;     // -1: none
        qint64 date;        // milliseconds since 1970 UTC; kNoDate: the records' earliest date
        std::size_t keyEnd; // the key is m_keys from the previous row's end to this
    };
    struct File {
        qsizetype end; // one past its last row
        OptionalBox<QString> database;
        Naming naming;
    };

    const ImageRef m_icon;
    const QString m_description;
    const DetailKind m_kind;
    PlainRun<Row> m_rows;
    PlainRun<char> m_keys;
    std::vector<File> m_files;
};

// One kind's traces, read straight from its statement's rows: each with the
// title, address and date the screen shows and, as its id, the row's number
// and guard values (its database is the record's second id).
class KindRecords
{
public:
    KindRecords(const PrivacyInfos::KindQuery &q, const QString &detailIcon, double DBRecoveTimer)
        : traces(new TraceRows(TraceFiles::bundleImage(detailIcon), PrivacyInfos::rawValue(q.kind),
                               PrivacyInfos::itemKind(q.kind))),
          m_q(q), m_recover(DBRecoveTimer), m_keepRows(q.title || q.download || !q.filesColumn.isEmpty())
    {}

    void read(const QString &path)
    {
        std::optional<KindColumns> columns;
        std::shared_ptr<PrivacyInfos::Row::Columns> names;
        SQLiteUtil::instance().eachRow(m_q.sql, [&](const SQLiteUtil::Cursor &cursor) {
            if (!columns) {
                columns.emplace(cursor, m_q);
                traces->startFile(path, naming(*columns));
            }
            add(cursor, *columns);
            if (m_keepRows) {
                rows.append(rowAt(cursor, names));
                if (m_q.title)
                    traces->setLastTitle(m_q.title(rows.last()));
            }
        });
        // Page numbers are those of one file.
        m_pages.clear();
    }

    // Whether the kind's rows wait as rows until they are needed: only
    // those read for nothing more than their records.
    bool keepsRecordsUnmade() const { return !m_keepRows; }

    QExplicitlySharedDataPointer<TraceRows> traces;
    // Every row, for the kinds that read more of it than the record shows.
    QList<PrivacyInfos::Row> rows;

private:
    TraceRows::Naming naming(const KindColumns &c) const
    {
        if (c.rowId >= 0)
            return TraceRows::Naming::Row;
        if (m_q.kind == BowserList::Login || m_q.kind == BowserList::Auto)
            return TraceRows::Naming::Empty;
        return TraceRows::Naming::None;
    }

    void add(const SQLiteUtil::Cursor &cursor, const KindColumns &c)
    {
        SharedTexts &texts = traces->texts;
        qint32 title = -1;
        qint32 address = -1;
        switch (m_q.kind) {
        case BowserList::Visit: {
            const bool numbered = c.page >= 0 && cursor.isInteger(c.page);
            const qint64 page = numbered ? cursor.integer(c.page) : 0;
            if (const PageTexts::Texts *known = numbered ? m_pages.find(page) : nullptr) {
                title = known->title;
                address = known->address;
                break;
            }
            const QByteArrayView titleText = bytesAt(cursor, c.title);
            const QByteArrayView url = bytesAt(cursor, c.name);
            address = texts.address(url);
            title = texts.titleOf(address, titleText.isEmpty() ? url : titleText);
            if (numbered)
                m_pages.add(page, {title, address});
            break;
        }
        case BowserList::KeyWord: {
            const QByteArrayView term = bytesAt(cursor, c.name);
            title = term.isEmpty() ? texts.text("Unknown") : texts.text(term);
            address = texts.address(bytesAt(cursor, c.address));
            break;
        }
        default: title = texts.text(bytesAt(cursor, c.name)); break;
        }
        m_key.clear();
        if (c.rowId >= 0) {
            // Most keys are numbers: plain values between separators take
            // a third less room than a trace key, on every listed row.
            if (!appendPlainKey(cursor, c)) {
                m_key.clear();
                m_key += '[';
                appendKeyValue(cursor, c.rowId);
                for (const int guard : c.guards) {
                    m_key += ',';
                    appendKeyValue(cursor, guard);
                }
                m_key += ']';
            }
        }
        traces->add(title, address, dateAt(cursor, c.time, m_q.timeUnit, m_recover), m_key);
    }

    // The row's number and guards as they read, kRowKeySeparator between;
    // false when that would not read back the same (see listedRow).
    bool appendPlainKey(const SQLiteUtil::Cursor &cursor, const KindColumns &c)
    {
        m_key.clear();
        for (qsizetype i = -1; i < c.guards.size(); ++i) {
            const int column = i < 0 ? c.rowId : c.guards[i];
            if (i >= 0)
                m_key += kRowKeySeparator;
            if (cursor.isInteger(column)) {
                char digits[24];
                const auto end = std::to_chars(digits, digits + sizeof digits, cursor.integer(column)).ptr;
                m_key.append(digits, end - digits);
                continue;
            }
            const QByteArrayView text = cursor.utf8(column);
            if (std::find(text.begin(), text.end(), kRowKeySeparator) != text.end() || (i < 0 && text.startsWith('[')))
                return false;
            m_key.append(text.data(), text.size());
        }
        return true;
    }

    // A value as its text: an integer in decimal, as SQLite writes it.
    void appendKeyValue(const SQLiteUtil::Cursor &cursor, int column)
    {
        if (!cursor.isInteger(column)) {
            appendJsonText(m_key, cursor.utf8(column));
            return;
        }
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, cursor.integer(column)).ptr;
        m_key += '"';
        m_key.append(digits, end - digits);
        m_key += '"';
    }

    const PrivacyInfos::KindQuery &m_q;
    const double m_recover;
    const bool m_keepRows;
    std::string m_key;
    PageTexts m_pages;
};

} // namespace

void PrivacyInfos::listDatabaseKinds(CategoryInfo &category, const QList<KindQuery> &queries, const QString &detailIcon,
                                     double DBRecoveTimer, const Progress &progress)
{
    Q_UNUSED(progress);
    SQLiteUtil &db = SQLiteUtil::instance();
    // Each further statement on a held file would wait the busy timeout again.
    QSet<QString> held;
    for (const KindQuery &q : queries) {
        if (db.stopRequested())
            break;
        KindRecords records(q, detailIcon, DBRecoveTimer);
        bool read = false;
        bool busy = false;
        for (const QString &path : QStringList{q.path} + q.morePaths) {
            if (held.contains(path)) {
                busy = true;
                continue;
            }
            if (db.openDB(path, SQLiteUtil::Access::ReadOnly)) {
                records.read(path);
                read = db.closeDB(path, true) || read;
            }
            if (db.wasBusy()) {
                held.insert(path);
                busy = true;
            }
        }
        if (busy) {
            markHeldByBrowser(category, q.kind);
            if (!q.filesColumn.isEmpty())
                markHeldByBrowser(category, BowserList::DownloadFile);
        }
        // A kind read in part (one of its databases held) lists nothing:
        // the screen tells it is in use, and nothing of it is erased.
        if (!read || busy || db.wasStopped())
            continue;
        records.traces->finish();
        if (records.keepsRecordsUnmade())
            handRows(category, QExplicitlySharedDataPointer<const DetailRows>(records.traces.data()), q.kind);
        else
            handData(category, records.traces->make(0), 512 * records.traces->count(), q.kind);
        if (!q.filesColumn.isEmpty()) {
            auto [files, filesTotal] = downloadedFiles(records.rows, q);
            handData(category, files, filesTotal, BowserList::DownloadFile);
        }
    }
}

std::optional<QStringList> PrivacyInfos::listedRow(const DetailRows &rows, qsizetype i)
{
    const auto *traces = dynamic_cast<const TraceRows *>(&rows);
    const auto key = traces ? traces->rowKey(i) : std::nullopt;
    if (!key)
        return std::nullopt;
    return rowKeyValues(key->first, key->second);
}

void PrivacyInfos::eachListedRow(const DetailRows &rows, const ListedKey &each)
{
    if (const auto *traces = dynamic_cast<const TraceRows *>(&rows))
        traces->eachKey(each);
}

namespace {

// Groups carry no id of their own; these mark a group the browser held,
// when listed or when erased.
const QString kHeldByBrowser = QStringLiteral("held by the running browser");
const QString kRunningAtErase = QStringLiteral("held by the browser running at the erase");

} // namespace

bool PrivacyInfos::isHeldByBrowser(const DetailInfo &group)
{
    return group.id == kHeldByBrowser || group.id == kRunningAtErase;
}

void PrivacyInfos::markRunningAtErase(DetailInfo &group)
{
    group.id = kRunningAtErase;
}

bool PrivacyInfos::wasRunningAtErase(const DetailInfo &group)
{
    return group.id == kRunningAtErase;
}

void PrivacyInfos::markHeldByBrowser(CategoryInfo &category, BowserList kind)
{
    const QString title = rawValue(kind);
    for (const DetailInfoRef &group : std::as_const(category.details))
        if (group->title == title)
            group->id = kHeldByBrowser;
}

void PrivacyInfos::markAllHeldByBrowser(CategoryInfo &category)
{
    for (const DetailInfoRef &group : std::as_const(category.details)) {
        group->id = kHeldByBrowser;
        group->children.clear();
        group->unmadeChildren.reset();
        group->size = 0;
        group->childrenInfos.totalSize = 0;
        group->childrenInfos.totalNumber = 0;
    }
}

QString PrivacyInfos::downloadFolder()
{
    return Paths::current().path(Paths::Location::Downloads);
}

bool PrivacyInfos::chromeRunning()
{
    const QString support = chromeSupportPath();
    return !support.isEmpty() && TraceFiles::browserRunning(support + QStringLiteral("/SingletonLock"));
}

bool PrivacyInfos::firefoxRunning()
{
    const QString profile = getFireFoxPath();
    return !profile.isEmpty() && TraceFiles::browserRunning(profile + QStringLiteral("/lock"));
}

namespace {

// The kind's group in the category, its totals set for `count` items
// weighing `totalSize`; null when the category has no such group.
DetailInfo *handTotals(CategoryInfo &category, PrivacyInfos::BowserList kind, qsizetype count, qint64 totalSize)
{
    const QString title = PrivacyInfos::rawValue(kind);
    for (const DetailInfoRef &group : std::as_const(category.details)) {
        if (group->title != title)
            continue;
        group->childrenInfos.totalSize = totalSize;
        group->childrenInfos.totalNumber = count;
        group->size = totalSize;
        return group.get();
    }
    return nullptr;
}

} // namespace

void PrivacyInfos::handData(CategoryInfo &category, const QList<DetailInfoRef> &details, qint64 totalSize,
                            BowserList kind)
{
    if (DetailInfo *group = handTotals(category, kind, details.size(), totalSize)) {
        group->children = details;
        group->unmadeChildren.reset();
    }
}

void PrivacyInfos::handRows(CategoryInfo &category, const QExplicitlySharedDataPointer<const DetailRows> &rows,
                            BowserList kind)
{
    if (DetailInfo *group = handTotals(category, kind, rows->count(), 512 * rows->count())) {
        group->children.clear();
        group->unmadeChildren = rows->count() > 0 ? rows : QExplicitlySharedDataPointer<const DetailRows>();
    }
}

std::pair<QList<DetailInfoRef>, qint64> PrivacyInfos::storageEntries(const QString &folder, const QString &skipName,
                                                                     bool folderContents)
{
    QList<DetailInfoRef> list;
    qint64 total = 0;
    if (folder.isEmpty())
        return {list, total};
    const QString description = rawValue(BowserList::LocalStore);
    // A storage folder that is a link leads elsewhere: nothing there is the browser's.
    if (!TraceFiles::isRealFolder(folder))
        return {list, total};
    // Hidden entries are skipped, like the platform's enumerator does.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (!skipName.isEmpty() && name.contains(skipName))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const auto facts = TraceFiles::facts(path);
        if (!facts || !TraceFiles::isDeletable(path))
            continue;
        const qint64 size = facts->isDirectory ? (folderContents ? TraceFiles::folderSize(path) : 0) : facts->size;
        total += size;
        const qint64 findex = list.size();
        list.append(
            DetailInfo::make({.state = 0,
                              .findex = findex,
                              .title = name,
                              .icon = TraceFiles::effectiveIcon(path),
                              .size = size,
                              .kind = DetailKind::PrivacyDownloadFile,
                              .date = facts->modified.isValid() ? facts->modified : QDateTime::currentDateTimeUtc(),
                              .url = QUrl::fromLocalFile(path),
                              .description = description,
                              .childrenInfos = ChildrenInfos(findex, findex, 0, 0)}));
    }
    return {list, total};
}

// ---- locations ----

namespace {

// Which browser of the Chrome family is read: the first whose support
// folder exists (Google Chrome, then Chromium), else the first.
qsizetype chromeBrowser()
{
    const QStringList supports = Paths::current().paths(Paths::Location::ChromeSupport);
    for (qsizetype i = 0; i < supports.size(); ++i)
        if (QFileInfo(supports[i]).isDir())
            return i;
    return 0;
}

QString chromeProfile()
{
    const QStringList profiles = Paths::current().paths(Paths::Location::ChromeProfile);
    const qsizetype i = chromeBrowser();
    return i < profiles.size() ? profiles[i] : QString();
}

} // namespace

QString PrivacyInfos::chromeSupportPath()
{
    const QStringList supports = Paths::current().paths(Paths::Location::ChromeSupport);
    const qsizetype i = chromeBrowser();
    return i < supports.size() ? supports[i] : QString();
}

QString PrivacyInfos::chromeHistoryPath()
{
    return inFolder(chromeProfile(), QStringLiteral("History"));
}

QString PrivacyInfos::chromeCookiePath()
{
    const QStringList paths = chromeCookiePaths();
    return paths.isEmpty() ? QString() : paths.first();
}

QStringList PrivacyInfos::chromeCookiePaths()
{
    const QString profile = chromeProfile();
    if (profile.isEmpty())
        return {};
    // Since 2021 Chrome keeps them in "Network"; a profile moved from an older
    // version may hold both files.
    const QString network = inFolder(profile + QStringLiteral("/Network"), QStringLiteral("Cookies"));
    const QString old = inFolder(profile, QStringLiteral("cookies"));
    QStringList paths;
    for (const QString &path : {network, old})
        if (QFileInfo(path).isFile())
            paths.append(path);
    return paths.isEmpty() ? QStringList{network} : paths;
}

QString PrivacyInfos::chromeLoginPath()
{
    return inFolder(chromeProfile(), QStringLiteral("login Data"));
}

QString PrivacyInfos::chromeAutoPath()
{
    return inFolder(chromeProfile(), QStringLiteral("Web Data"));
}

QString PrivacyInfos::chromeLocalStorePath()
{
    return inFolder(chromeProfile(), QStringLiteral("Local Storage"));
}

QString PrivacyInfos::getFireFoxPath()
{
    const QString profiles = Paths::current().path(Paths::Location::FirefoxProfiles);
    if (profiles.isEmpty())
        return {};
    if (const QString chosen = iniDefaultProfile(profiles); !chosen.isEmpty())
        return chosen;
    // Without a profile named by Firefox's own files.
    QString result;
    // The directory's own order, as the platform's enumerator gives it; the last match wins.
    const QStringList names =
        QDir(profiles).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names)
        if (name.contains(QStringLiteral(".default")))
            result = profiles + QLatin1Char('/') + name;
    return result;
}

QString PrivacyInfos::firefoxHistoryPath()
{
    return inFolder(getFireFoxPath(), QStringLiteral("places.sqlite"));
}
QString PrivacyInfos::firefoxCookiesPath()
{
    return inFolder(getFireFoxPath(), QStringLiteral("cookies.sqlite"));
}
QString PrivacyInfos::firefoxAutoPath()
{
    return inFolder(getFireFoxPath(), QStringLiteral("formhistory.sqlite"));
}
QString PrivacyInfos::firefoxLoginPath()
{
    return inFolder(getFireFoxPath(), QStringLiteral("logins.json"));
}

QString PrivacyInfos::firefoxLocalStorePath()
{
    const QString profile = getFireFoxPath();
    return profile.isEmpty() ? QString() : profile + QStringLiteral("/storage/default");
}

QString PrivacyInfos::safariHistoryPath()
{
    return inFolder(Paths::current().path(Paths::Location::Safari), QStringLiteral("History.db"));
}

QString PrivacyInfos::safariDownloadPath()
{
    return inFolder(Paths::current().path(Paths::Location::Safari), QStringLiteral("Downloads.plist"));
}

QString PrivacyInfos::safariLocalStoreFolder()
{
    const QString safari = Paths::current().path(Paths::Location::Safari);
    return safari.isEmpty() ? QString() : safari + QStringLiteral("/LocalStorage");
}

QString PrivacyInfos::safariLocalStorePath()
{
    const QString folder = safariLocalStoreFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/StorageTracker.db");
}
