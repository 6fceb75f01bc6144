#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

// Another file system mounted at `target` for the life of the guard: a bind
// mount of `source` (the same device, told apart only as a mount of its
// own), or a small tmpfs when `source` is empty (another device). Root only,
// in the test process's own mount namespace (TestMain); mounted() is false
// where this machine does not allow it. Detached on the way out, so no test
// leaves a mount behind.
class Mounted
{
public:
    Mounted(const QString &source, const QString &target) : m_target(QFile::encodeName(target))
    {
        if (::geteuid() != 0 || qgetenv("ZENTIDY_TEST_PRIVATE_MOUNTS") != "1")
            return;
        m_ok = source.isEmpty()
            ? ::mount("zentidy-test", m_target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") == 0
            : ::mount(QFile::encodeName(source).constData(), m_target.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~Mounted() { release(); }
    Mounted(const Mounted &) = delete;
    Mounted &operator=(const Mounted &) = delete;

    bool mounted() const { return m_ok; }
    void release()
    {
        if (m_ok)
            ::umount2(m_target.constData(), MNT_DETACH);
        m_ok = false;
    }

private:
    QByteArray m_target;
    bool m_ok = false;
};
