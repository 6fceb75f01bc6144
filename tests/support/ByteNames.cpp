/*
 * Writes and reads whole files through plain POSIX calls on the path's raw bytes, so a name never
 * goes through a QString conversion.
 */
#include "support/ByteNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

void writeFileBytes(const QByteArray &path, const QByteArray &content)
{
    // For "/a/b/f" this is 4, so the loop makes "/a" and "/a/b". A failing mkdir is ignored, as
    // the parent may exist already; one still missing makes the open below fail.
    const qsizetype slash = path.lastIndexOf('/');
    // Each missing parent by its own bytes.
    for (qsizetype at = path.indexOf('/', 1); at > 0 && at <= slash; at = path.indexOf('/', at + 1))
        ::mkdir(path.left(at).constData(), 0755);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

QByteArray readFileBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray out;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    ::close(fd);
    return out;
}

} // namespace testsupport
