/*
 * Gathers raw bytes until a line feed completes a line, then decodes that line and files its value
 * by label. Bytes wait undecoded, so a UTF-8 character split between two chunks is whole again
 * before decoding. Call finish after the last append to read a line that had no line feed.
 */
#include "ui/wifi/SpeedTestOutput.h"

#include <QStringDecoder>

namespace {

// A later line replaces an earlier value of the same kind; an absent value erases nothing.
void merge(SpeedTestOutput::Values &into, const SpeedTestOutput::Values &from)
{
    if (from.download)
        into.download = from.download;
    if (from.upload)
        into.upload = from.upload;
    if (from.delay)
        into.delay = from.delay;
}

std::optional<QString> decoded(const QByteArray &line)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(line);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace

SpeedTestOutput::Values SpeedTestOutput::parseLine(const QString &line)
{
    Values values;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return values;
    const QString value = line.mid(colon + 1).trimmed();
    if (value.isEmpty())
        return values;
    // "Download: 93.1 Mbps" gives "93.1 Mbps". The speed labels are tested first, so "ms"
    // elsewhere in such a line does not make it a delay.
    if (line.contains(QLatin1String("Download:")))
        values.download = value;
    else if (line.contains(QLatin1String("Upload:")))
        values.upload = value;
    else if (line.contains(QLatin1String("ms")))
        values.delay = value;
    return values;
}

SpeedTestOutput::Values SpeedTestOutput::append(const QByteArray &chunk)
{
    Values values;
    m_pending += chunk;
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (const std::optional<QString> text = decoded(line))
            merge(values, parseLine(*text));
    }
    return values;
}

SpeedTestOutput::Values SpeedTestOutput::finish()
{
    Values values;
    if (const std::optional<QString> text = decoded(m_pending))
        values = parseLine(*text);
    m_pending.clear();
    return values;
}
