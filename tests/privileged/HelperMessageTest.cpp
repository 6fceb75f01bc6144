/*
 * Checks how the messages between client and helper are written as JSON and read back. Messages
 * are turned into objects and compared with literal JSON, or read back and compared field by
 * field. Parameterized suites separate two kinds of bad input: a malformed folders value leaves
 * the message readable but flagged, while other defects make the reader refuse the message and
 * give a reason. The remaining tests hold frameOf, which writes a reply straight into its frame,
 * to the same bytes that MessageFraming::encode produces from toJson, down to the empty result for
 * an oversized payload.
 */
#include "privileged/HelperMessage.h"
#include "privileged/MessageFraming.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace privileged;

namespace {

// Text that does not parse, or whose top level is not an object, yields an empty object and no
// error. A typo in an expected literal therefore shows up as a failed comparison.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(HelperMessage, OperationRoundTripKeepsEveryField)
{
    // The values are easy to tell apart: row lists of different lengths, negative numbers, a key
    // with a space and one with a percent escape. A swapped field or a decoded URL would not
    // compare equal.
    OperationWithFolders sent;
    sent.requestId = 9;
    sent.folders = {{QStringLiteral("/a b"), {1, 2, 3}}, {QStringLiteral("file:///x%20y"), {-2}}};
    sent.type = 129;
    sent.moduleIndex = -2;
    sent.reply = false;
    const auto back = clientMessageFromJson(toJson(ClientMessage{sent}));
    ASSERT_TRUE(back);
    // std::get throws if the variant holds another alternative, so this line also checks that the
    // call name led back to the right message type.
    const auto &m = std::get<OperationWithFolders>(*back);
    EXPECT_EQ(m.requestId, 9);
    EXPECT_EQ(m.folders, sent.folders);
    // Not set on the sent message above: the reader derives it from the shape of the folders
    // value.
    EXPECT_TRUE(m.foldersValid);
    EXPECT_EQ(m.type, 129);
    EXPECT_EQ(m.moduleIndex, -2);
    EXPECT_FALSE(m.reply);
}

TEST(HelperMessage, WireNamesAreTheDocumentedOnes)
{
    // QJsonObject comparison ignores the order of keys, so these literals fix the names, values
    // and presence of keys but not their order in the text.
    EXPECT_EQ(toJson(ClientMessage{GetVersion{4}}), parse(R"({"call":"getVersion","requestId":4})"));
    EXPECT_EQ(toJson(ClientMessage{Uninstall{}}), parse(R"({"call":"uninstall"})"));
    EXPECT_EQ(toJson(ClientMessage{ExitWithCode{3}}), parse(R"({"call":"exitWithCode","code":3})"));
    EXPECT_EQ(toJson(ClientMessage{ConnectWithEndpoint{5}}), parse(R"({"call":"connectWithEndpoint","requestId":5})"));
    EXPECT_EQ(toJson(HelperReply{ProcessedWithUrl{1, QStringLiteral("/f"), 12, 7}}),
              parse(R"({"call":"processedWithUrl","requestId":1,"url":"/f","size":12,"moduleIndex":7})"));
    // The last member, the error, is empty here, and the expected object has no key for it: an
    // unset error is left out and not written as null.
    EXPECT_EQ(
        toJson(HelperReply{FinishedWithResult{1, true, {{QStringLiteral("/f"), {0, 1, 1}}}, 7, {}}}),
        parse(R"({"call":"finishedWithResult","requestId":1,"result":true,"folders":{"/f":[0,1,1]},"moduleIndex":7})"));
    EXPECT_EQ(toJson(HelperReply{GetVersionReply{2, QStringLiteral("1.0")}}),
              parse(R"({"call":"getVersionReply","requestId":2,"version":"1.0"})"));
    EXPECT_EQ(toJson(HelperReply{ConnectWithEndpointReply{3, QStringLiteral("/run/x.sock")}}),
              parse(R"({"call":"connectWithEndpointReply","requestId":3,"endpoint":"/run/x.sock"})"));
}

TEST(HelperMessage, LargeIntegersSurviveTheTrip)
{
    // This is 4611686018427387905. A double has 53 significant bits and would round it to
    // 4611686018427387904, so the test fails if the size passes through a double on its way.
    const qint64 big = (qint64(1) << 62) + 1;
    const auto back = helperReplyFromJson(toJson(HelperReply{ProcessedWithUrl{1, QStringLiteral("/f"), big, -1}}));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::get<ProcessedWithUrl>(*back).size, big);
}

struct FoldersCase {
    const char *name;
    const char *json;
    bool valid;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the parameter type. Failures then show the case name and not the raw bytes of the struct.
void PrintTo(const FoldersCase &c, std::ostream *os)
{
    *os << c.name;
}

class FoldersShape : public ::testing::TestWithParam<FoldersCase>
{};

// The value under test is spliced in as the last member of an otherwise complete message, so
// nothing but its shape can change the outcome.
TEST_P(FoldersShape, OnlyMapsOfIntegerListsAreValid)
{
    const QByteArray text =
        QByteArray(R"({"call":"operationWithFolders","requestId":1,"type":1,"moduleIndex":0,"reply":true,"folders":)")
        + GetParam().json + "}";
    // The splice must give valid JSON in each case: text that failed to parse would become an
    // empty object without a call, and the next assertion would fail.
    const auto message = clientMessageFromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(message) << "a bad folders value is the operation's business, not a bad message";
    EXPECT_EQ(std::get<OperationWithFolders>(*message).foldersValid, GetParam().valid);
}

// An empty map and an empty list are valid. One wrong entry spoils the value: in [1,null] the 1
// does not help, and neither 1.5 nor "1" is converted to an integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldersShape,
    ::testing::Values(FoldersCase{"Empty", R"({})", true}, FoldersCase{"Integers", R"({"/a":[1,2]})", true},
                      FoldersCase{"EmptyList", R"({"/a":[]})", true}, FoldersCase{"Array", R"([])", false},
                      FoldersCase{"NumberValue", R"({"/a":1})", false},
                      FoldersCase{"Fraction", R"({"/a":[1.5]})", false}, FoldersCase{"Text", R"({"/a":["1"]})", false},
                      FoldersCase{"Null", R"(null)", false}, FoldersCase{"NullInList", R"({"/a":[1,null]})", false}),
    [](const auto &info) { return std::string(info.param.name); });

struct MessageCase {
    const char *name;
    const char *json;
};

void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadMessage : public ::testing::TestWithParam<MessageCase>
{};

// The reason has to be present, but its wording is left free.
TEST_P(BadMessage, IsRefusedWithAReason)
{
    QString why;
    EXPECT_FALSE(clientMessageFromJson(QJsonDocument::fromJson(GetParam().json).object(), &why));
    EXPECT_FALSE(why.isEmpty());
}

// Each object has a single defect. The reader does not convert the text "1" to a number, does not
// cut 1.5 down to 1, and does not assume a value for a missing reply flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMessage,
    ::testing::Values(
        MessageCase{"NoCall", R"({"requestId":1})"}, MessageCase{"UnknownCall", R"({"call":"format","requestId":1})"},
        MessageCase{"NoRequestId", R"({"call":"getVersion"})"},
        MessageCase{"TextRequestId", R"({"call":"getVersion","requestId":"1"})"},
        MessageCase{"FractionalCode", R"({"call":"exitWithCode","code":1.5})"},
        MessageCase{"NoReplyFlag",
                    R"({"call":"operationWithFolders","requestId":1,"type":1,"moduleIndex":0,"folders":{}})"},
        MessageCase{
            "TextType",
            R"({"call":"operationWithFolders","requestId":1,"type":"1","moduleIndex":0,"reply":true,"folders":{}})"}),
    [](const auto &info) { return std::string(info.param.name); });

struct AnswerCase {
    const char *name;
    FinishedWithResult reply;
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class WrittenAnswer : public ::testing::TestWithParam<AnswerCase>
{};

// The answer written straight into its frame is byte for byte the frame of
// its JSON object, whatever its keys hold.
TEST_P(WrittenAnswer, IsTheFrameOfItsJsonObject)
{
    const FinishedWithResult &reply = GetParam().reply;
    const QByteArray written = frameOf(reply);
    EXPECT_EQ(written, MessageFraming::encode(toJson(HelperReply{reply})));
    // Skips the four length bytes, leaving the JSON payload for an ordinary parser to read
    // independently of the frame comparison.
    const QByteArray payload = written.mid(4);
    const auto back = helperReplyFromJson(QJsonDocument::fromJson(payload).object());
    ASSERT_TRUE(back);
    const auto &m = std::get<FinishedWithResult>(*back);
    EXPECT_EQ(m.folders, reply.folders);
    EXPECT_EQ(m.error, reply.error);
}

// The key /"folders":{} repeats text that also belongs to the structure of the answer, so a writer
// that looked for that text to find its place would be caught. The refusal case is the one that
// carries an error.
INSTANTIATE_TEST_SUITE_P(
    Keys, WrittenAnswer,
    ::testing::Values(AnswerCase{"Empty", FinishedWithResult{3, true, {}, 0, {}}},
                      AnswerCase{"Plain", FinishedWithResult{7, false, {{QStringLiteral("/a/b"), {1, 2, 0}}}, 2, {}}},
                      AnswerCase{"QuotesBackslashesControls",
                                 FinishedWithResult{1,
                                                    true,
                                                    {{QStringLiteral("/q\"uo\\te"), {1}},
                                                     {QStringLiteral("/tab\there\nnew\x01"), {-9, 4611686018427387904}},
                                                     {QStringLiteral("/\"folders\":{}"), {}}},
                                                    -1,
                                                    {}}},
                      AnswerCase{
                          "NotAscii",
                          FinishedWithResult{2,
                                             true,
                                             {{QString::fromUtf8("/caf\xc3\xa9 \xe6\x96\x87 \xf0\x9f\x98\x80"), {5, 6}},
                                              {QStringLiteral("file:///x%20y"), {1, 2}}},
                                             0,
                                             {}}},
                      AnswerCase{"Refusal", FinishedWithResult{4, false, {}, 1, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

// An item's progress written straight into its frame is the frame of its
// JSON object too, whatever its path holds.
TEST_P(WrittenAnswer, ItsItemsProgressIsTheFrameOfItsJsonObject)
{
    const FinishedWithResult &reply = GetParam().reply;
    // Cases without folders, such as Empty and Refusal, run this loop zero times and pass without
    // comparing anything.
    for (auto it = reply.folders.cbegin(); it != reply.folders.cend(); ++it) {
        // The second number of the row serves as the size, or -7 when the row is shorter: {1, 2,
        // 0} gives 2, while {1} and the empty row give -7.
        const ProcessedWithUrl progress{reply.requestId, it.key(), it.value().value(1, -7), reply.moduleIndex};
        EXPECT_EQ(frameOf(progress), MessageFraming::encode(toJson(HelperReply{progress}))) << it.key().toStdString();
    }
}

TEST(HelperMessage, AWrittenAnswerBeyondTheLargestFrameIsNone)
{
    FinishedWithResult reply{1, true, {}, 0, {}};
    // Each x takes one byte, so the key alone fills the largest payload and the quotes, braces and
    // other fields push it over. Both writers must answer with an empty array and not a cut frame.
    reply.folders.insert(QString(int(MessageFraming::kMaxPayload), QLatin1Char('x')), {1});
    EXPECT_TRUE(frameOf(reply).isEmpty());
    EXPECT_TRUE(MessageFraming::encode(toJson(HelperReply{reply})).isEmpty());
    const ProcessedWithUrl progress{1, reply.folders.firstKey(), 1, 0};
    EXPECT_TRUE(frameOf(progress).isEmpty());
    EXPECT_TRUE(MessageFraming::encode(toJson(HelperReply{progress})).isEmpty());
}

// Strings no path is likely to hold still come out as Qt's writer spells them.
TEST(HelperMessage, AWrittenAnswerSpellsOddKeysAsQtDoes)
{
    // Half of a surrogate pair is not valid UTF-16 and has no proper UTF-8 form. The test fixes no
    // particular spelling for it, just that both writers agree.
    const QChar del(0x7f);
    const QChar loneHigh(0xd800);
    const QChar loneLow(0xdc00);
    // 0x1f is the last of the control characters that JSON requires to be escaped, and 0x7f lies
    // outside that range, so the two test both sides of the rule.
    for (const QString &key : {QStringLiteral("/del") + del, QStringLiteral("/lone") + loneHigh,
                               QStringLiteral("/low") + loneLow + QStringLiteral("x"), QString(QChar(0x1f)),
                               QStringLiteral("/\u2028\u00a0\ufeff")}) {
        const FinishedWithResult reply{1, true, {{key, {1, 2}}}, 0, {}};
        EXPECT_EQ(frameOf(reply), MessageFraming::encode(toJson(HelperReply{reply}))) << key.toStdString();
        const ProcessedWithUrl progress{1, key, 2, 3};
        EXPECT_EQ(frameOf(progress), MessageFraming::encode(toJson(HelperReply{progress}))) << key.toStdString();
    }
}
