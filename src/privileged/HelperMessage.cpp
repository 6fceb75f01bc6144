/*
 * Translates the messages between client and helper to and from JSON, and builds length-prefixed
 * frames for two of the replies. toJson writes a message as an object whose "call" names its kind;
 * the two FromJson functions pick the message type by that name and read its fields through a
 * Reader that remembers the first error. The frameOf functions write the same JSON straight into
 * bytes, so a change to those replies in toJson has to be checked against them. wholeRequestRows
 * builds result rows that give one code for every key of a request.
 */
#include "privileged/HelperMessage.h"

#include "privileged/MessageFraming.h"
#include "privileged/OperationFacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <algorithm>

namespace privileged {

namespace {

// Joins several lambdas into one overload set for std::visit. A message type added to a variant
// without a lambda for it then fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Shared by the writers and the readers below. frameOf for ProcessedWithUrl spells its keys out by
// hand, so a renamed key has to be changed there too.
const QString kCall = QStringLiteral("call");
const QString kRequestId = QStringLiteral("requestId");
const QString kFolders = QStringLiteral("folders");
const QString kConditions = QStringLiteral("conditions");
const QString kModuleIndex = QStringLiteral("moduleIndex");
const QString kError = QStringLiteral("error");

// Reads typed fields from one object. A bad field yields a zero, empty or false value and marks
// the reader failed, so a caller can read all fields in a row and check once at the end. The
// object is held by reference and must outlive the reader.
class Reader
{
public:
    Reader(const QJsonObject &object, QString *error) : m_object(object), m_error(error) {}

    qint64 integer(const QString &key)
    {
        const auto v = integerOf(m_object.value(key));
        if (!v)
            fail(QStringLiteral("\"%1\" is not an integer").arg(key));
        return v.value_or(0);
    }
    QString text(const QString &key)
    {
        const QJsonValue v = m_object.value(key);
        if (!v.isString())
            fail(QStringLiteral("\"%1\" is not a string").arg(key));
        return v.toString();
    }
    bool boolean(const QString &key)
    {
        const QJsonValue v = m_object.value(key);
        if (!v.isBool())
            fail(QStringLiteral("\"%1\" is not a boolean").arg(key));
        return v.toBool();
    }
    void fail(const QString &why)
    {
        // Only the first reason is kept; later ones do not overwrite it. A null error pointer is
        // accepted.
        if (m_ok && m_error)
            *m_error = why;
        m_ok = false;
    }
    bool ok() const { return m_ok; }

private:
    const QJsonObject &m_object;
    QString *m_error;
    bool m_ok = true;
};

// The last step of a parse: the value counts only if every read before it succeeded. A Reader call
// inside the value argument is covered too, as arguments are evaluated before the check runs.
template <class T>
std::optional<T> finish(Reader &reader, T value)
{
    if (!reader.ok())
        return std::nullopt;
    return value;
}

// A string as Qt's JSON writer spells it. A path holds nothing to escape and
// is copied as UTF-8; anything else is left to Qt's writer, one key at a
// time ("[\"key\"]" without its brackets).
void appendJsonString(QByteArray &out, const QString &text)
{
    // A quote, a backslash, a control character or a surrogate sends the whole string to Qt's
    // writer. Surrogates are tested one unit at a time, so even a well-formed pair takes that way.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u != u'"' && u != u'\\' && u != 0x7f && !QChar::isSurrogate(u);
    });
    if (plain) {
        out.append('"');
        out.append(text.toUtf8());
        out.append('"');
        return;
    }
    // For a"b Qt writes ["a\"b"]; skipping the first byte and the last leaves the quoted, escaped
    // string.
    const QByteArray written = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    out.append(written.constData() + 1, written.size() - 2);
}

} // namespace

QJsonObject foldersToJson(const Folders &folders)
{
    QJsonObject object;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        QJsonArray list;
        for (qint64 n : it.value())
            list.append(n);
        object.insert(it.key(), list);
    }
    return object;
}

// Builds the frame without a QJsonObject. The result is empty when the payload is over
// kMaxPayload, which a caller has to check for before sending.
QByteArray frameOf(const ProcessedWithUrl &reply)
{
    constexpr qsizetype kHeader = 4;
    // Qt's writer gives an object's keys in order of their names.
    QByteArray frame(kHeader, Qt::Uninitialized);
    // Three bytes is the most one UTF-16 unit takes in UTF-8. The size is only a hint: the array
    // still grows if more is needed.
    frame.reserve(kHeader + 96 + reply.url.size() * 3);
    frame.append("{\"call\":\"processedWithUrl\",\"moduleIndex\":");
    frame.append(QByteArray::number(reply.moduleIndex));
    frame.append(",\"requestId\":");
    frame.append(QByteArray::number(reply.requestId));
    frame.append(",\"size\":");
    frame.append(QByteArray::number(reply.size));
    frame.append(",\"url\":");
    appendJsonString(frame, reply.url);
    frame.append('}');
    if (frame.size() - kHeader > MessageFraming::kMaxPayload)
        return {};
    // The first four bytes stay unset until the length is known. It counts the payload alone: 300
    // bytes give 00 00 01 2C.
    qToBigEndian<quint32>(quint32(frame.size() - kHeader), frame.data());
    return frame;
}

// Writes the lists of numbers straight into the frame, with no QJsonArray built for them. Qt still
// writes the other fields, with empty folders, and the entries are then put between those two
// braces.
QByteArray frameOf(const FinishedWithResult &reply)
{
    constexpr qsizetype kHeader = 4;
    FinishedWithResult scalars = reply;
    scalars.folders.clear();
    // The fields as toJson writes them, the folders left empty to be filled in.
    const QByteArray outline = QJsonDocument(toJson(HelperReply{scalars})).toJson(QJsonDocument::Compact);
    const QByteArray emptyFolders = QByteArrayLiteral("\"folders\":{}");
    // Keys come in name order, so only "call" and the integer "error" can stand before "folders",
    // and the first match is the field itself. Were it not found, the general encoder does the
    // work.
    const qsizetype found = outline.indexOf(emptyFolders);
    if (found < 0)
        return MessageFraming::encode(toJson(HelperReply{reply}));
    // Index of the closing brace: the match is 12 bytes long, so this is found + 11. The outline
    // up to it goes in first, and the rest from it on follows the last entry.
    const qsizetype at = found + emptyFolders.size() - 1;
    qsizetype estimate = outline.size();
    for (auto it = reply.folders.cbegin(); it != reply.folders.cend(); ++it)
        estimate += it.key().size() + 8 + 8 * it.value().size();
    QByteArray frame(kHeader, Qt::Uninitialized);
    frame.reserve(kHeader + qMin<qsizetype>(estimate, MessageFraming::kMaxPayload) + 1);
    frame.append(outline.constData(), at);
    for (auto it = reply.folders.cbegin(); it != reply.folders.cend(); ++it) {
        if (it != reply.folders.cbegin())
            frame.append(',');
        appendJsonString(frame, it.key());
        frame.append(":[");
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            if (i > 0)
                frame.append(',');
            frame.append(QByteArray::number(it.value().at(i)));
        }
        frame.append(']');
        if (frame.size() - kHeader > MessageFraming::kMaxPayload)
            return {};
    }
    frame.append(outline.constData() + at, outline.size() - at);
    if (frame.size() - kHeader > MessageFraming::kMaxPayload)
        return {};
    qToBigEndian<quint32>(quint32(frame.size() - kHeader), frame.data());
    return frame;
}

namespace {

// A JSON object as a map of its keys to their values taken by `convert`;
// none when it is no object or a value does not convert.
template <typename Map, typename Convert>
std::optional<Map> mapOf(const QJsonValue &value, Convert convert)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Map map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        auto converted = convert(it.value());
        // One entry that does not convert discards the whole map, so a caller never gets part of
        // it.
        if (!converted)
            return std::nullopt;
        map.insert(it.key(), std::move(*converted));
    }
    return map;
}

} // namespace

std::optional<Folders> foldersFromJson(const QJsonValue &value)
{
    return mapOf<Folders>(value, [](const QJsonValue &entry) -> std::optional<QList<qint64>> {
        if (!entry.isArray())
            return std::nullopt;
        QList<qint64> list;
        for (const QJsonValue &n : entry.toArray()) {
            const auto v = integerOf(n);
            if (!v)
                return std::nullopt;
            list.append(*v);
        }
        return list;
    });
}

std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger returns its default when the number is not whole, so a 0 is ambiguous and is asked
    // for again with default 1. For 0 both calls give 0, and 0 is returned; for 1.5 they give 0
    // and 1, so the result is none.
    const qint64 a = value.toInteger(0);
    if (a == 0 && value.toInteger(1) != 0)
        return std::nullopt;
    return a;
}

std::optional<KeyConditions> conditionsFromJson(const QJsonValue &value)
{
    return mapOf<KeyConditions>(value, [](const QJsonValue &entry) -> std::optional<QJsonObject> {
        if (!entry.isObject())
            return std::nullopt;
        return entry.toObject();
    });
}

QJsonObject toJson(const ClientMessage &message)
{
    return std::visit(
        Overloaded{
            [](const OperationWithFolders &m) {
                QJsonObject object{{kCall, QStringLiteral("operationWithFolders")},
                                   {kRequestId, m.requestId},
                                   {kFolders, foldersToJson(m.folders)},
                                   {QStringLiteral("type"), m.type},
                                   {kModuleIndex, m.moduleIndex},
                                   {QStringLiteral("reply"), m.reply}};
                // Left out when empty; the reader takes a missing key as no conditions.
                if (!m.conditions.isEmpty()) {
                    QJsonObject conditions;
                    for (auto it = m.conditions.cbegin(); it != m.conditions.cend(); ++it)
                        conditions.insert(it.key(), it.value());
                    object.insert(kConditions, conditions);
                }
                return object;
            },
            [](const GetVersion &m) {
                return QJsonObject{{kCall, QStringLiteral("getVersion")}, {kRequestId, m.requestId}};
            },
            [](const Uninstall &) {
                return QJsonObject{{kCall, QStringLiteral("uninstall")}};
            },
            [](const ExitWithCode &m) {
                return QJsonObject{{kCall, QStringLiteral("exitWithCode")}, {QStringLiteral("code"), m.code}};
            },
            [](const ConnectWithEndpoint &m) {
                return QJsonObject{{kCall, QStringLiteral("connectWithEndpoint")}, {kRequestId, m.requestId}};
            },
        },
        message);
}

QJsonObject toJson(const HelperReply &reply)
{
    return std::visit(Overloaded{
                          [](const ProcessedWithUrl &m) {
                              return QJsonObject{{kCall, QStringLiteral("processedWithUrl")},
                                                 {kRequestId, m.requestId},
                                                 {QStringLiteral("url"), m.url},
                                                 {QStringLiteral("size"), m.size},
                                                 {kModuleIndex, m.moduleIndex}};
                          },
                          [](const FinishedWithResult &m) {
                              QJsonObject object{{kCall, QStringLiteral("finishedWithResult")},
                                                 {kRequestId, m.requestId},
                                                 {QStringLiteral("result"), m.result},
                                                 {kFolders, foldersToJson(m.folders)},
                                                 {kModuleIndex, m.moduleIndex}};
                              if (m.error)
                                  object.insert(kError, *m.error);
                              return object;
                          },
                          [](const GetVersionReply &m) {
                              return QJsonObject{{kCall, QStringLiteral("getVersionReply")},
                                                 {kRequestId, m.requestId},
                                                 {QStringLiteral("version"), m.version}};
                          },
                          [](const ConnectWithEndpointReply &m) {
                              return QJsonObject{{kCall, QStringLiteral("connectWithEndpointReply")},
                                                 {kRequestId, m.requestId},
                                                 {QStringLiteral("endpoint"), m.endpoint}};
                          },
                      },
                      reply);
}

std::optional<ClientMessage> clientMessageFromJson(const QJsonObject &object, QString *error)
{
    Reader r(object, error);
    const QString call = r.text(kCall);
    if (!r.ok())
        return std::nullopt;
    if (call == QLatin1String("operationWithFolders")) {
        OperationWithFolders m;
        m.requestId = r.integer(kRequestId);
        m.type = r.integer(QStringLiteral("type"));
        m.moduleIndex = r.integer(kModuleIndex);
        m.reply = r.boolean(QStringLiteral("reply"));
        // Unreadable or missing folders do not fail the parse: the message is still returned, with
        // its requestId and with foldersValid false. Whoever handles it has to check that flag
        // before using the folders, since they may be filled when only the conditions were bad.
        if (auto folders = foldersFromJson(object.value(kFolders)))
            m.folders = std::move(*folders);
        else
            m.foldersValid = false;
        // Conditions that cannot be read make the request one not to carry out.
        if (object.contains(kConditions)) {
            if (auto conditions = conditionsFromJson(object.value(kConditions)))
                m.conditions = std::move(*conditions);
            else
                m.foldersValid = false;
        }
        return finish<ClientMessage>(r, m);
    }
    if (call == QLatin1String("getVersion"))
        return finish<ClientMessage>(r, GetVersion{r.integer(kRequestId)});
    if (call == QLatin1String("uninstall"))
        return Uninstall{};
    if (call == QLatin1String("exitWithCode"))
        return finish<ClientMessage>(r, ExitWithCode{r.integer(QStringLiteral("code"))});
    if (call == QLatin1String("connectWithEndpoint"))
        return finish<ClientMessage>(r, ConnectWithEndpoint{r.integer(kRequestId)});
    r.fail(QStringLiteral("unknown call \"%1\"").arg(call));
    return std::nullopt;
}

std::optional<HelperReply> helperReplyFromJson(const QJsonObject &object, QString *error)
{
    Reader r(object, error);
    const QString call = r.text(kCall);
    if (!r.ok())
        return std::nullopt;
    if (call == QLatin1String("processedWithUrl")) {
        ProcessedWithUrl m;
        m.requestId = r.integer(kRequestId);
        m.url = r.text(QStringLiteral("url"));
        m.size = r.integer(QStringLiteral("size"));
        m.moduleIndex = r.integer(kModuleIndex);
        return finish<HelperReply>(r, m);
    }
    if (call == QLatin1String("finishedWithResult")) {
        FinishedWithResult m;
        m.requestId = r.integer(kRequestId);
        m.result = r.boolean(QStringLiteral("result"));
        m.moduleIndex = r.integer(kModuleIndex);
        // Unlike in a request, unreadable folders fail the whole reply.
        if (auto folders = foldersFromJson(object.value(kFolders)))
            m.folders = std::move(*folders);
        else
            r.fail(QStringLiteral("\"folders\" is not a map of lists of integers"));
        if (object.contains(kError))
            m.error = r.integer(kError);
        return finish<HelperReply>(r, m);
    }
    if (call == QLatin1String("getVersionReply")) {
        GetVersionReply m;
        m.requestId = r.integer(kRequestId);
        m.version = r.text(QStringLiteral("version"));
        return finish<HelperReply>(r, m);
    }
    if (call == QLatin1String("connectWithEndpointReply")) {
        ConnectWithEndpointReply m;
        m.requestId = r.integer(kRequestId);
        m.endpoint = r.text(QStringLiteral("endpoint"));
        return finish<HelperReply>(r, m);
    }
    r.fail(QStringLiteral("unknown call \"%1\"").arg(call));
    return std::nullopt;
}

// Answers a whole request with one outcome: each key gets its own numbers back, cut to the
// operation's row length, with the code for kind appended.
Folders wholeRequestRows(const Folders &request, qint64 type, ErrorKind kind)
{
    const OperationFacts *facts = factsOf(type);
    // For a type without facts, no list is too short and nothing is cut.
    const qsizetype least = facts ? facts->leastInts : 0;
    const qsizetype most = facts ? facts->rowInts : -1;
    Folders rows;
    for (auto it = request.cbegin(); it != request.cend(); ++it) {
        const QList<qint64> &list = it.value();
        // One list that is too short leaves the whole result empty, not just without that key.
        if (list.size() < least)
            return {};
        // With rowInts 2, a list {10, 20, 30} keeps {10, 20} and the row becomes {10, 20, code}; a
        // list of one number, where leastInts allows it, keeps that number.
        const qsizetype kept = most < 0 ? list.size() : qMin(list.size(), most);
        rows.insert(it.key(), list.first(kept) + QList<qint64>{HelperProtocol::code(kind)});
    }
    return rows;
}

// Works for every reply kind because each carries a requestId; a kind without one would not
// compile here.
qint64 requestIdOf(const HelperReply &reply)
{
    return std::visit([](const auto &m) { return m.requestId; }, reply);
}

} // namespace privileged
