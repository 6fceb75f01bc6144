/*
 * Fixes the frame format, a four-byte length followed by a JSON object, for the encoder and the
 * decoder. The expected frames come from a local frameOf that does not use the encoder, so a
 * mistake made there is not hidden by the comparison. The decoder is fed one byte at a time and
 * then given damaged frames, after which it has to stay in its failed state.
 */
#include "privileged/MessageFraming.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QtEndian>

namespace {

// Takes the payload as it is, valid JSON or not, which lets the bad cases below carry a correct
// length in front of unusable content.
QByteArray frameOf(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    return frame + payload;
}

} // namespace

TEST(MessageFraming, FrameIsBigEndianLengthThenCompactJson)
{
    const QByteArray frame = MessageFraming::encode({{QStringLiteral("call"), QStringLiteral("uninstall")}});
    // The payload is 20 bytes long, so the frame starts with 00 00 00 14.
    EXPECT_EQ(frame, frameOf(R"({"call":"uninstall"})"));
}

TEST(MessageFraming, DecoderReassemblesMessagesSplitAnywhere)
{
    const QJsonObject first{{QStringLiteral("call"), QStringLiteral("getVersion")}, {QStringLiteral("requestId"), 1}};
    const QJsonObject second{{QStringLiteral("url"), QStringLiteral("/ä b")}};
    const QByteArray stream = MessageFraming::encode(first) + MessageFraming::encode(second);
    FrameDecoder decoder;
    QList<QJsonObject> got;
    // Feeding single bytes splits the stream inside the length, inside the JSON and inside the
    // two-byte ä. The inner loop drains complete messages before the next byte arrives.
    for (char byte : stream) {
        decoder.feed(&byte, 1);
        QJsonObject message;
        while (decoder.next(&message) == FrameDecoder::Status::Message)
            got.append(message);
    }
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], first);
    EXPECT_EQ(got[1], second);
}

struct FrameCase {
    const char *name;
    QByteArray bytes;
};

void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadFrame : public ::testing::TestWithParam<FrameCase>
{};

// A well-formed frame fed afterwards changes nothing: once a frame is bad, the decoder does not
// try to find the start of another one.
TEST_P(BadFrame, IsFinal)
{
    FrameDecoder decoder;
    decoder.feed(GetParam().bytes);
    QJsonObject message;
    EXPECT_EQ(decoder.next(&message), FrameDecoder::Status::Bad);
    decoder.feed(MessageFraming::encode({{QStringLiteral("a"), 1}}));
    EXPECT_EQ(decoder.next(&message), FrameDecoder::Status::Bad);
}

// Oversized is four length bytes, 01000001, with no payload behind them: the length alone is
// enough to refuse. Empty announces zero bytes, which cannot hold an object.
INSTANTIATE_TEST_SUITE_P(Cases, BadFrame,
                         ::testing::Values(FrameCase{"NotJson", frameOf("not json")},
                                           FrameCase{"Array", frameOf("[1,2]")}, FrameCase{"Text", frameOf("\"text\"")},
                                           FrameCase{"NotUtf8", frameOf(QByteArray("{\"k\":\"\xff\"}"))},
                                           FrameCase{"Empty", QByteArray(4, '\0')},
                                           FrameCase{"Oversized", QByteArray::fromHex("01000001")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MessageFraming, OversizedMessageIsNotEncoded)
{
    // Each control character is written as six bytes ("\u0001").
    const QJsonObject huge{{QStringLiteral("x"), QString(MessageFraming::kMaxPayload / 5, QChar(1))}};
    // A fifth of the limit in characters, at six bytes each, comes to 1.2 times the limit.
    // Counting characters instead of written bytes would let this message through.
    EXPECT_TRUE(MessageFraming::encode(huge).isEmpty());
}
