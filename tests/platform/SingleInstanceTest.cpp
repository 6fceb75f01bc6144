#include "platform/SingleInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Runs a later launch on its own thread while this thread serves the first.
SingleInstance::Role launchAgain(const QString &runtime, const QStringList &files)
{
    std::atomic<bool> done{false};
    SingleInstance::Role role = SingleInstance::Role::Failed;
    std::thread second([&] {
        SingleInstance other(QStringLiteral("com.quorvex.ZentidyPro"), runtime);
        role = other.claim(files, 5000);
        done = true;
    });
    testsupport::spinUntil([&] { return done.load(); }, std::chrono::seconds(10));
    second.join();
    return role;
}

} // namespace

TEST(SingleInstanceTest, TheFirstLaunchListensOnAPrivateSocket)
{
    QTemporaryDir runtime;
    SingleInstance first(QStringLiteral("com.quorvex.ZentidyPro"), runtime.path());
    EXPECT_EQ(first.claim({}), SingleInstance::Role::Primary);
    EXPECT_EQ(first.socketPath(), runtime.filePath("com.quorvex.ZentidyPro.instance"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(first.socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SingleInstanceTest, ALaterLaunchHandsOverItsFilesAsAbsolutePaths)
{
    QTemporaryDir runtime;
    SingleInstance first(QStringLiteral("com.quorvex.ZentidyPro"), runtime.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    EXPECT_EQ(launchAgain(runtime.path(), {"archive one.rar", "/tmp/b.7z"}), SingleInstance::Role::Secondary);
    ASSERT_TRUE(testsupport::spinUntil([&] { return received.count() == 1; }));
    const QStringList files = received.at(0).at(0).toStringList();
    EXPECT_EQ(files, QStringList({QDir::current().absoluteFilePath("archive one.rar"), "/tmp/b.7z"}));
}

TEST(SingleInstanceTest, ALaterLaunchWithoutFilesAsksForAReopen)
{
    QTemporaryDir runtime;
    SingleInstance first(QStringLiteral("com.quorvex.ZentidyPro"), runtime.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    EXPECT_EQ(launchAgain(runtime.path(), {}), SingleInstance::Role::Secondary);
    ASSERT_TRUE(testsupport::spinUntil([&] { return received.count() == 1; }));
    EXPECT_TRUE(received.at(0).at(0).toStringList().isEmpty());
}

TEST(SingleInstanceTest, ASocketLeftByACrashedRunIsTakenOver)
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath("com.quorvex.ZentidyPro.instance");
    // A bound socket nobody listens on, as a killed run leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    SingleInstance first(QStringLiteral("com.quorvex.ZentidyPro"), runtime.path());
    EXPECT_EQ(first.claim({}, 500), SingleInstance::Role::Primary);
}

TEST(SingleInstanceTest, MalformedRequestsAreIgnored)
{
    QTemporaryDir runtime;
    SingleInstance first(QStringLiteral("com.quorvex.ZentidyPro"), runtime.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    for (const QByteArray &junk : {QByteArray("not json\n"), QByteArray("{\"files\":\"a\"}\n"), QByteArray("[1]\n")}) {
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(junk);
        socket.flush();
        testsupport::spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; },
                               std::chrono::milliseconds(500));
    }
    EXPECT_EQ(received.count(), 0);
}
