/*
 * Walks a frame's bytes from left to right to find its top-level members and count its values,
 * then builds a small JSON object from a few of them. shapeOf records offsets, not copies of the
 * values, so envelopeOf must be given the same bytes the shape was made from. A walk that stops
 * early returns the members found so far with `object` still false.
 */
#include "helper/FrameSkimmer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <set>

namespace frameskimmer {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text of a JSON string (its quotes included) as bytes; escapes are
// decoded, whatever spelling a name takes.
QByteArray nameOf(const char *p, qsizetype size)
{
    if (!QByteArrayView(p, size).contains('\\'))
        return QByteArray(p + 1, size - 2);
    // The parser takes a whole document, so the string is wrapped in an array. One that does not
    // parse gives an empty name.
    const QJsonDocument document = QJsonDocument::fromJson("[" + QByteArray(p, size) + "]");
    return document.array().first().toString().toUtf8();
}

} // namespace

FrameShape shapeOf(const QByteArray &json)
{
    // Names longer than this are no field's: they are never decoded.
    constexpr qsizetype kLongestName = 64;
    FrameShape shape;
    const char *p = json.constData();
    const qsizetype n = json.size();
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < n && isSpace(p[i]))
            ++i;
    };
    // Past a string whose opening quote is at i; false when it never ends.
    const auto skipString = [&] {
        ++i;
        // A backslash takes the next byte with it, so an escaped quote does not end the string. A
        // backslash as the last byte puts i at n + 1, hence the test for i >= n below.
        while (i < n && p[i] != '"')
            i += p[i] == '\\' ? 2 : 1;
        if (i >= n)
            return false;
        ++i;
        return true;
    };
    // Past one value, counting what it holds; a map's keys counted when
    // `keys` is given. Only brackets and quotes are matched: whether it is
    // JSON is found out when (and if) it is taken apart.
    const auto skipValue = [&](qsizetype *keys) {
        // Braces and brackets share one depth, so their kinds are not compared. Map keys count as
        // values too: [1,{"a":2}] adds five, for the list, 1, the map, "a" and 2.
        int depth = 0;
        while (i < n) {
            const char c = p[i];
            if (c == '"') {
                ++shape.values;
                if (!skipString())
                    return false;
                // At depth 1 a string is directly in the outer map, and only a key has a colon
                // after it: {"a":"b"} gives one key.
                if (depth == 1 && keys) {
                    qsizetype colon = i;
                    while (colon < n && isSpace(p[colon]))
                        ++colon;
                    *keys += colon < n && p[colon] == ':' ? 1 : 0;
                }
            } else if (c == '{' || c == '[') {
                ++shape.values;
                ++depth;
                ++i;
            } else if (c == '}' || c == ']') {
                // Depth 0 here means no value came before this byte. i stays where it was, which
                // the caller sees as an empty value and refuses.
                if (depth == 0)
                    return true;
                --depth;
                ++i;
            } else if (c == ',' || c == ':' || isSpace(c)) {
                if (depth == 0)
                    return true;
                ++i;
            } else {
                ++shape.values;
                // A number or a bare word counts as one value, whatever its spelling. Its first
                // byte is none of the stops, so i moves on at least once.
                while (i < n && !isSpace(p[i]) && p[i] != ',' && p[i] != ']' && p[i] != '}' && p[i] != '"'
                       && p[i] != ':')
                    ++i;
            }
            if (depth == 0)
                return true;
        }
        return depth == 0;
    };
    skipSpace();
    if (i >= n || p[i] != '{')
        return shape;
    ++i;
    ++shape.values;
    for (;;) {
        skipSpace();
        if (i < n && p[i] == '}')
            break;
        if (i >= n || p[i] != '"')
            return shape;
        FrameShape::Member member;
        member.nameBegin = i;
        if (!skipString())
            return shape;
        ++shape.values;
        // The length is that of the raw spelling, and the 2 is for the quotes. A longer name stays
        // empty, but its member is still recorded.
        if (i - member.nameBegin <= kLongestName + 2)
            member.name = nameOf(p + member.nameBegin, i - member.nameBegin);
        skipSpace();
        if (i >= n || p[i] != ':')
            return shape;
        ++i;
        skipSpace();
        member.valueBegin = i;
        const bool folders = member.name == "folders";
        qsizetype keys = 0;
        // Keys are counted only when "folders" is a map; for another kind of value the count stays
        // 0.
        if (!skipValue(folders && i < n && p[i] == '{' ? &keys : nullptr) || i == member.valueBegin)
            return shape;
        member.valueEnd = i;
        if (folders) {
            // The begin offset starts at -1, so 0 or more means the name was met before. The
            // offsets and key count are then those of the last one.
            shape.foldersTwice = shape.foldersTwice || shape.foldersBegin >= 0;
            shape.foldersBegin = member.valueBegin;
            shape.foldersEnd = member.valueEnd;
            shape.foldersKeys = keys;
        }
        if (member.name == "conditions") {
            shape.conditionsTwice = shape.conditionsTwice || shape.conditionsBegin >= 0;
            shape.conditionsBegin = member.valueBegin;
            shape.conditionsEnd = member.valueEnd;
        }
        shape.members.push_back(std::move(member));
        skipSpace();
        if (i < n && p[i] == ',') {
            ++i;
            continue;
        }
        if (i < n && p[i] == '}')
            break;
        return shape;
    }
    // Only white space may follow the closing brace; other bytes leave `object` false.
    ++i;
    skipSpace();
    shape.object = i == n;
    return shape;
}

QByteArray envelopeOf(const QByteArray &json, const FrameShape &shape)
{
    static const std::set<QByteArray> kRouting{"call", "requestId", "type", "moduleIndex", "reply", "code"};
    constexpr qsizetype kLongestScalar = 256;
    QByteArray envelope = "{";
    for (const FrameShape::Member &m : shape.members) {
        if (!kRouting.count(m.name))
            continue;
        const char first = json.at(m.valueBegin);
        // The limit is on raw bytes, a string's quotes included. The first byte can be read
        // because shapeOf records no member with an empty value.
        const bool scalar = first != '{' && first != '[' && m.valueEnd - m.valueBegin <= kLongestScalar;
        if (envelope.size() > 1)
            envelope += ',';
        // The name needs no escaping, as it equals one of the plain words in kRouting.
        envelope += '"' + m.name + "\":";
        // Anything else there makes the field ill-typed, as it is.
        envelope += scalar ? json.mid(m.valueBegin, m.valueEnd - m.valueBegin) : QByteArray("null");
    }
    // The map's contents are left behind: {"type":3,"folders":{"/a":[1,2]}} becomes
    // {"type":3,"folders":{}}.
    if (shape.foldersBegin >= 0)
        envelope += envelope.size() > 1 ? ",\"folders\":{}" : "\"folders\":{}";
    return envelope + '}';
}

} // namespace frameskimmer
