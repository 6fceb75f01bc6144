#pragma once

#include <QByteArray>
#include <QJsonObject>

// Frames of the privileged link: a 4-byte big-endian length, then that many
// bytes of one UTF-8 JSON object.
class MessageFraming
{
public:
    static constexpr qint64 kMaxPayload = 16 * 1024 * 1024;

    // Empty when the message would exceed the largest frame.
    static QByteArray encode(const QJsonObject &message);
};

// Cuts a byte stream into messages.
class FrameDecoder
{
public:
    enum class Status { NeedMore, Message, Bad };

    void feed(const char *data, qint64 size);
    void feed(const QByteArray &data) { feed(data.constData(), data.size()); }
    // Bad is final: the stream cannot be resynchronised.
    Status next(QJsonObject *message);
    // The payload size the decoder waits for, once the header is in.
    qint64 pendingPayload() const;

private:
    QByteArray m_buffer;
    bool m_bad = false;
};
