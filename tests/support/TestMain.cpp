#include "core/DispatchQueue.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <filesystem>

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef ZENTIDY_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

namespace fs = std::filesystem;

// Removes by the file system's bytes, opening folders a test closed:
// QTemporaryDir cannot remove names that are not UTF-8.
void removeTree(const fs::path &path)
{
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error))) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            removeTree(it->path());
    }
    fs::remove(path, error);
}

// Every temporary file of one test process lives in one folder of its own,
// gone when the process ends, whatever a test left in it. A death test's
// child shares its parent's.
class TemporaryRoot
{
public:
    TemporaryRoot()
    {
        if (qEnvironmentVariableIsSet("ZENTIDY_TEST_TMPROOT"))
            return;
        QByteArray base = qgetenv("TMPDIR");
        if (base.isEmpty())
            base = "/tmp";
        QByteArray name = base + "/zentidy-tests-XXXXXX";
        if (!::mkdtemp(name.data()))
            return;
        // As open as the folder it stands for: tests run children as other users.
        ::chmod(name.constData(), 01777);
        m_root = name;
        qputenv("TMPDIR", m_root);
        qputenv("ZENTIDY_TEST_TMPROOT", m_root);
    }
    ~TemporaryRoot()
    {
        if (!m_root.isEmpty())
            removeTree(fs::path(m_root.toStdString()));
    }
    TemporaryRoot(const TemporaryRoot &) = delete;
    TemporaryRoot &operator=(const TemporaryRoot &) = delete;

private:
    QByteArray m_root;
};

// Root's tests mount file systems; they do so in a mount namespace of this
// process alone, made before any thread starts (a process with threads
// cannot leave its namespace), so nothing a test mounts is seen outside it
// or outlives it. Mounted and MountSet mount only once this is done.
void enterPrivateMountNamespace()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("ZENTIDY_TEST_PRIVATE_MOUNTS"))
        return;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    qputenv("ZENTIDY_TEST_PRIVATE_MOUNTS", "1");
}

} // namespace

int main(int argc, char **argv)
{
    enterPrivateMountNamespace();
    // Test discovery runs this binary at build time, where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const TemporaryRoot temporaryRoot;
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork a process that has worker threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int result = 0;
    {
        TestApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        // A test's background work must not outlive the process's statics.
        result = DispatchQueue::endProgram(result, std::chrono::seconds(20));
    }
    return result;
}
