/*
 * Holds the process-wide table of scan states and the conversions between URLs, path text and
 * file-system bytes. Writers change the table under its lock and bump a generation, by which a
 * Watch knows whether its remembered answer still holds. URL helpers share pathBytes, which undoes
 * the percent-encoding, and differ in what they do with bytes that are not UTF-8. Such bytes
 * travel in a QString as lone surrogates, and encodeFileName must turn them back before a file
 * call.
 */
#include "core/Service.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <mutex>

namespace {

struct Table {
    std::mutex mutex;
    QHash<qint64, int> entries;
    // Never emptied, not even for tests: a count read once is never read again.
    QHash<qint64, quint64> starts;
    // Bumped under the lock on every write, so readers can tell that nothing changed.
    std::atomic<quint64> generation{0};
};

Table &table()
{
    static Table *t = new Table; // never destroyed: walkers may still read at exit
    return *t;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An escape is this base plus the byte: 0xE9 becomes U+DCE9, and subtracting the base restores it.
// Bytes below 0x80 are plain ASCII, so escapes start at U+DC80.
constexpr char16_t kEscapeBase = 0xDC00;

bool isEscape(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// UTF-8 where the bytes are UTF-8, every other byte as its escape. With
// `escapesEncoded`, an escape already written as UTF-8 (as QUrl writes a
// lone surrogate: ED B2..B3 xx) is taken back as that escape.
QString decodeBytes(QByteArrayView in, bool escapesEncoded)
{
    QString out;
    out.reserve(in.size());
    const auto byte = [&](qsizetype i) { return uchar(in.at(i)); };
    qsizetype i = 0;
    while (i < in.size()) {
        const uchar b = byte(i);
        if (b < 0x80) {
            out.append(QChar(b));
            ++i;
            continue;
        }
        // Length stays 0 for a byte that cannot begin a sequence. The least code point rejects
        // overlong forms: E0 80 AF would decode to 0x2F, which is below 0x800.
        int length = 0;
        char32_t least = 0;
        if (b >= 0xC2 && b <= 0xDF)
            length = 2, least = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, least = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, least = 0x10000;
        char32_t cp = length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool ok = length > 0 && i + length <= in.size();
        for (int k = 1; ok && k < length; ++k) {
            const uchar c = byte(i + k);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        ok = ok && cp >= least && cp <= 0x10FFFF;
        // UTF-8 forbids surrogates, so they fail here unless they are encoded escapes: with
        // escapesEncoded, ED B3 A9 decodes to U+DCE9, which stands for the byte E9.
        const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        if (ok && surrogate && !(escapesEncoded && isEscape(char16_t(cp))))
            ok = false;
        // Only one byte is escaped before decoding resumes at the next, so C3 41 gives U+DCC3 and
        // then "A" instead of losing the letter.
        if (!ok) {
            out.append(QChar(char16_t(kEscapeBase + b)));
            ++i;
            continue;
        }
        if (cp > 0xFFFF) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += length;
    }
    return out;
}

} // namespace

QString Service::decodeFileName(const QByteArray &bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    // Encoded escapes are not taken back here: a name that really holds ED B3 A9 must become three
    // escapes to encode to the same bytes again.
    return decodeBytes(bytes, false);
}

QByteArray Service::encodeFileName(const QString &path)
{
    const auto escaped = [&](qsizetype i) {
        // A low surrogate that ends a pair is part of a character, not an escape.
        return isEscape(path.at(i).unicode()) && !(i > 0 && path.at(i - 1).isHighSurrogate());
    };
    qsizetype first = 0;
    while (first < path.size() && !escaped(first))
        ++first;
    if (first == path.size())
        return path.toUtf8();
    QByteArray out = path.left(first).toUtf8();
    qsizetype start = first;
    // Each escape ends a run of ordinary text, and the extra turn at size() writes the last run.
    // For "a", U+DCE9, "b" the output is 61 E9 62.
    for (qsizetype i = first; i <= path.size(); ++i) {
        if (i < path.size() && !escaped(i))
            continue;
        out += QStringView(path).mid(start, i - start).toUtf8();
        if (i < path.size())
            out.append(char(path.at(i).unicode() - kEscapeBase));
        start = i + 1;
    }
    return out;
}

std::optional<int> Service::ScanStatus::value(qint64 feature)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.constFind(feature);
    if (it == t.entries.constEnd())
        return std::nullopt;
    return *it;
}

void Service::ScanStatus::setValue(qint64 feature, int raw)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    t.entries.insert(feature, raw);
    // Counted under the same lock as the entry, and again for each repeated start.
    if (raw == rawValue(ScanState::start))
        ++t.starts[feature];
    t.generation.fetch_add(1, std::memory_order_release);
}

quint64 Service::ScanStatus::starts(qint64 feature)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    return t.starts.value(feature);
}

bool Service::ScanStatus::contains(qint64 feature)
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    return t.entries.contains(feature);
}

// The initial m_seen is all ones, so the first call goes to the table. The generation is read
// again under the lock, which writers also hold, so it matches the entry read with it. A feature
// without an entry is not suspended.
bool Service::ScanStatus::Watch::isSuspended()
{
    Table &t = table();
    if (t.generation.load(std::memory_order_acquire) == m_seen)
        return m_suspended;
    std::lock_guard lock(t.mutex);
    m_seen = t.generation.load(std::memory_order_relaxed);
    const auto it = t.entries.constFind(m_feature);
    m_suspended = it != t.entries.constEnd() && *it == rawValue(ScanState::suspend);
    return m_suspended;
}

void Service::ScanStatus::resetForTesting()
{
    Table &t = table();
    std::lock_guard lock(t.mutex);
    t.entries.clear();
    // Makes each Watch look again instead of keeping an answer from a removed entry.
    t.generation.fetch_add(1, std::memory_order_release);
}

QString Service::handleURLToString(const QUrl &url)
{
    // toEncoded gives plain ASCII, so Latin-1 loses nothing.
    return handlleStringToString(QString::fromLatin1(url.toEncoded()));
}

QString Service::handlleStringToString(const QString &url)
{
    const std::optional<QByteArray> bytes = pathBytes(url);
    if (!bytes || !QByteArrayView(*bytes).isValidUtf8())
        return {};
    return QString::fromUtf8(*bytes);
}

QString Service::localFilePath(const QUrl &url)
{
    const std::optional<QByteArray> bytes = pathBytes(QString::fromLatin1(url.toEncoded()));
    if (!bytes)
        return {};
    if (QByteArrayView(*bytes).isValidUtf8())
        return QString::fromUtf8(*bytes);
    // QUrl may have written a lone surrogate as encoded UTF-8, so here those sequences are read
    // back as escapes.
    return decodeBytes(*bytes, true);
}

// The path rule up to the bytes; none for a "%" without two hexadecimal digits.
std::optional<QByteArray> Service::pathBytes(const QString &url)
{
    QString text = url;
    text.remove(QStringLiteral("file://"));
    text.replace(QStringLiteral("%20"), QStringLiteral(" "));

    const QByteArray in = encodeFileName(text);
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end gives none.
        if (i + 2 >= in.size())
            return std::nullopt;
        const int hi = hexValue(in.at(i + 1));
        const int lo = hexValue(in.at(i + 2));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.append(char(hi * 16 + lo));
        // Skips the digits, so decoded output is not decoded again: "%2541" gives "%41", not "A".
        i += 2;
    }
    return out;
}
