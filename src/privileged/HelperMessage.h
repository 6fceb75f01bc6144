#pragma once

#include "privileged/HelperProtocol.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

// The messages of the privileged link, one JSON object each (see
// docs/privileged-protocol.md). Decoding is strict about the call name and
// its scalar fields (a message that fails is a bad frame) but lenient about an
// operation's folders, which the helper answers with a false outcome instead.
namespace privileged {

// client -> helper
struct OperationWithFolders {
    qint64 requestId = 0;
    Folders folders;
    bool foldersValid = true; // false: "folders" was not a map of lists of integers
    qint64 type = 0;
    qint64 moduleIndex = 0;
    bool reply = true; // false: the request has no reply receiver
    // What some keys' deeds rest on ("conditions"; none for most requests).
    KeyConditions conditions;
};
struct GetVersion {
    qint64 requestId = 0;
};
struct Uninstall {};
struct ExitWithCode {
    qint64 code = 0;
};
struct ConnectWithEndpoint {
    qint64 requestId = 0;
};
using ClientMessage = std::variant<OperationWithFolders, GetVersion, Uninstall, ExitWithCode, ConnectWithEndpoint>;

// helper -> client
struct ProcessedWithUrl {
    qint64 requestId = 0;
    QString url;
    qint64 size = 0;
    qint64 moduleIndex = 0;
};
struct FinishedWithResult {
    qint64 requestId = 0;
    bool result = false;
    Folders folders;
    qint64 moduleIndex = 0;
    // The whole request failed for this one reason, told in a few bytes
    // (a refusal: ErrorKind::NotAuthorized); the rows are left to the
    // client, which knows its keys.
    std::optional<qint64> error;
};
struct GetVersionReply {
    qint64 requestId = 0;
    QString version;
};
struct ConnectWithEndpointReply {
    qint64 requestId = 0;
    QString endpoint;
};
using HelperReply = std::variant<ProcessedWithUrl, FinishedWithResult, GetVersionReply, ConnectWithEndpointReply>;

QJsonObject toJson(const ClientMessage &message);
QJsonObject toJson(const HelperReply &reply);
// The answer's whole frame, as MessageFraming::encode(toJson(...)) makes it
// (empty beyond the largest frame), written straight out: built as one JSON
// object first, a large answer took several times its size at once.
QByteArray frameOf(const FinishedWithResult &reply);
// The same for one item's progress: a large delete sends one per item, and
// the JSON objects took more of the helper's time than the item's checks.
QByteArray frameOf(const ProcessedWithUrl &reply);

std::optional<ClientMessage> clientMessageFromJson(const QJsonObject &object, QString *error = nullptr);
std::optional<HelperReply> helperReplyFromJson(const QJsonObject &object, QString *error = nullptr);

QJsonObject foldersToJson(const Folders &folders);
// None unless the value is an object whose every value is an array of integers.
std::optional<Folders> foldersFromJson(const QJsonValue &value);
// A JSON number without a fraction that fits 64 bits (numbers are doubles
// on the wire); none for anything else.
std::optional<qint64> integerOf(const QJsonValue &value);
// None unless the value is an object whose every value is an object.
std::optional<KeyConditions> conditionsFromJson(const QJsonValue &value);

// The rows of a request failed as a whole for `kind`: every key with the
// integers the operation reads of it (delete: two, three when there are
// more; shred: one; move: two; the others: all) followed by `kind`. None
// when a list is shorter than the operation reads.
Folders wholeRequestRows(const Folders &request, qint64 type, ErrorKind kind);

// The request id a reply answers (every reply carries one).
qint64 requestIdOf(const HelperReply &reply);

} // namespace privileged
