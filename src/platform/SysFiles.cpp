/*
 * Reads whole files in 4 KiB steps without asking for their size, and builds the line and number
 * readers on that one loop, with the reason for a failure kept per thread.
 */
#include "platform/SysFiles.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {
thread_local int t_lastError = -ENOENT;
}

std::optional<QByteArray> SysFiles::read(const QString &path, qsizetype limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        t_lastError = -errno;
        return std::nullopt;
    }
    QByteArray data;
    char buffer[4096];
    while (data.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            t_lastError = -errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        // The last chunk is clipped: with a limit of 5000, the second full read adds only 904
        // bytes.
        data.append(buffer, qMin<qsizetype>(n, limit - data.size()));
    }
    ::close(fd);
    return data;
}

std::optional<QString> SysFiles::readLine(const QString &path)
{
    const auto data = read(path, 64 * 1024);
    if (!data)
        return std::nullopt;
    const qsizetype end = data->indexOf('\n');
    // Without a newline, all the data read counts as the line.
    return QString::fromUtf8(end < 0 ? *data : data->left(end)).trimmed();
}

std::optional<qint64> SysFiles::readInteger(const QString &path)
{
    const auto line = readLine(path);
    if (!line)
        return std::nullopt;
    bool ok = false;
    const qint64 value = line->toLongLong(&ok);
    if (!ok) {
        t_lastError = -EINVAL;
        return std::nullopt;
    }
    return value;
}

// A success does not reset the value, so ask only straight after a reader returned nothing.
int SysFiles::lastError()
{
    return t_lastError;
}
