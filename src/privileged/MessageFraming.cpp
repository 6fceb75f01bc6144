/*
 * Turns JSON objects into length-prefixed frames and back. Received bytes collect in a buffer
 * until next() finds a whole frame there, so chunks may split or join frames anywhere.
 */
#include "privileged/MessageFraming.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

namespace {
constexpr int kHeader = 4;
}

QByteArray MessageFraming::encode(const QJsonObject &message)
{
    const QByteArray payload = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (payload.size() > kMaxPayload)
        return {};
    QByteArray frame(kHeader, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame.append(payload);
    return frame;
}

void FrameDecoder::feed(const char *data, qint64 size)
{
    if (!m_bad)
        m_buffer.append(data, size);
}

qint64 FrameDecoder::pendingPayload() const
{
    if (m_buffer.size() < kHeader)
        return -1;
    // Widened from 32 unsigned bits, so a huge length stays positive and cannot be mistaken for
    // the -1 of an incomplete header.
    return qFromBigEndian<quint32>(m_buffer.constData());
}

FrameDecoder::Status FrameDecoder::next(QJsonObject *message)
{
    if (m_bad)
        return Status::Bad;
    const qint64 length = pendingPayload();
    if (length < 0)
        return Status::NeedMore;
    // Checked before waiting for the payload, so an oversized length is refused without buffering
    // its bytes.
    if (length == 0 || length > MessageFraming::kMaxPayload) {
        m_bad = true;
        m_buffer.clear();
        return Status::Bad;
    }
    if (m_buffer.size() < kHeader + length)
        return Status::NeedMore;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(m_buffer.mid(kHeader, length), &error);
    // Takes out this frame only: with length 10, 14 bytes go and what follows is kept for the next
    // call.
    m_buffer.remove(0, kHeader + length);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        m_bad = true;
        m_buffer.clear();
        return Status::Bad;
    }
    *message = document.object();
    return Status::Message;
}
