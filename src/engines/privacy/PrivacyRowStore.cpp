#include "engines/privacy/PrivacyRowStore.h"

#include "engines/privacy/SQLiteUtil.h"
#include "engines/privacy/TraceFiles.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace privacyrows {

QUrl webAddress(const QString &text)
{
    if (text.isEmpty())
        return scanrecords::emptyPathURL();
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : scanrecords::emptyPathURL();
}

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

std::optional<QStringList> rowKeyValues(const QString &key, const QString &database)
{
    auto values = key.startsWith(QLatin1Char('[')) ? PrivacyInfos::traceKeyValues(key)
                                                   : std::optional(key.split(QChar(char16_t(kRowKeySeparator))));
    if (values)
        values->prepend(database);
    return values;
}

namespace {

using BowserList = PrivacyInfos::BowserList;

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

} // namespace

// One kind's traces, read straight from its statement's rows: each with the
// title, address and date the screen shows and, as its id, the row's number
// and guard values (its database is the record's second id).
class KindRecords::Reader
{
public:
    Reader(const PrivacyInfos::KindQuery &q, const QString &detailIcon, double DBRecoveTimer)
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

KindRecords::KindRecords(const PrivacyInfos::KindQuery &q, const QString &detailIcon, double DBRecoveTimer)
    : d(std::make_unique<Reader>(q, detailIcon, DBRecoveTimer))
{}

KindRecords::~KindRecords() = default;

void KindRecords::read(const QString &path)
{
    d->read(path);
}

bool KindRecords::keepsRecordsUnmade() const
{
    return d->keepsRecordsUnmade();
}

QExplicitlySharedDataPointer<const DetailRows> KindRecords::finish()
{
    d->traces->finish();
    return QExplicitlySharedDataPointer<const DetailRows>(d->traces.data());
}

const QList<PrivacyInfos::Row> &KindRecords::rows() const
{
    return d->rows;
}

} // namespace privacyrows

std::optional<QStringList> PrivacyInfos::listedRow(const DetailRows &rows, qsizetype i)
{
    const auto *traces = dynamic_cast<const privacyrows::TraceRows *>(&rows);
    const auto key = traces ? traces->rowKey(i) : std::nullopt;
    if (!key)
        return std::nullopt;
    return privacyrows::rowKeyValues(key->first, key->second);
}

void PrivacyInfos::eachListedRow(const DetailRows &rows, const ListedKey &each)
{
    if (const auto *traces = dynamic_cast<const privacyrows::TraceRows *>(&rows))
        traces->eachKey(each);
}
