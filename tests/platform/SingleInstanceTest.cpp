/*
 * Checks how launches of one program agree on a single running copy through a local socket. The
 * first claim() in a runtime folder becomes Primary and listens; a later one connects, hands over
 * its files and becomes Secondary, and the first emits messageReceived. Both ends live in this
 * process, so launchAgain() puts the later one on a second thread while the test thread keeps the
 * listener served. The last tests cover which folder may hold the socket: one that belongs to this
 * user and is closed to others.
 */
#include "core/Service.h"
#include "platform/SingleInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// Runs a later launch on its own thread while this thread serves the first.
SingleInstance::Role launchAgain(const QString &runtime, const QStringList &files,
                                 std::optional<uid_t> trustedUid = std::nullopt, QString *error = nullptr)
{
    // The only variable both threads touch at the same time, hence atomic; role and error are
    // written by the second thread and read here only after join().
    std::atomic<bool> done{false};
    SingleInstance::Role role = SingleInstance::Role::Failed;
    std::thread second([&] {
        SingleInstance other(QStringLiteral("com.quorvex.ZentidyPro"), runtime);
        // Set before claim(), because the check of the listener's owner happens during the claim.
        if (trustedUid)
            other.setTrustedUidForTesting(*trustedUid);
        role = other.claim(files, 5000);
        if (error)
            *error = other.errorString();
        done = true;
    });
    // Blocking in join() straight away would leave the first instance unserved and the later
    // launch without an answer. If the ten seconds run out, join() still waits for the thread to
    // end.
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
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SingleInstanceTest, ALaterLaunchHandsOverItsFilesAsAbsolutePaths)
{
    QTemporaryDir runtime;
    SingleInstance first(QStringLiteral("com.quorvex.ZentidyPro"), runtime.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Role::Primary);
    // The spy has to be connected before the later launch, or it would miss the signal.
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    // One relative name with a blank and one absolute path: the first must be resolved against the
    // launching side's current folder, the second must arrive unchanged.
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
    // One message with an empty list is expected, not silence: that is how the running copy learns
    // it was launched again.
    ASSERT_TRUE(testsupport::spinUntil([&] { return received.count() == 1; }));
    EXPECT_TRUE(received.at(0).at(0).toStringList().isEmpty());
}

TEST(SingleInstanceTest, ASocketLeftByACrashedRunIsTakenOver)
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath("com.quorvex.ZentidyPro.instance");
    // A bound socket nobody listens on, as a killed run leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed, so the path copied in without its terminator still ends in a NUL.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);
    // Closing a bound socket does not remove its file. Without this check the test could pass on
    // an empty folder and prove nothing.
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
    // Three ways to be wrong: no JSON at all, an object whose "files" is a string instead of a
    // list, and a JSON array where an object is expected.
    for (const QByteArray &junk : {QByteArray("not json\n"), QByteArray("{\"files\":\"a\"}\n"), QByteArray("[1]\n")}) {
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(junk);
        socket.flush();
        // Gives the listener, which lives on this thread too, time to read the junk. Whether it
        // hangs up within the half second is not checked; only the signal count below matters.
        testsupport::spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; },
                               std::chrono::milliseconds(500));
    }
    EXPECT_EQ(received.count(), 0);
}

TEST(SingleInstanceTest, FilesAreNeverHandedToAListenerOfAnotherUser)
{
    QTemporaryDir runtime;
    SingleInstance listener(QStringLiteral("com.quorvex.ZentidyPro"), runtime.path());
    ASSERT_EQ(listener.claim({}), SingleInstance::Role::Primary);
    QSignalSpy received(&listener, &SingleInstance::messageReceived);

    // The listener runs as this user; the launch trusts only another uid, so
    // to it the listener is a stranger's.
    QString error;
    // The trusted uid is one above the real one, so the owner check must fail before any file name
    // is sent.
    EXPECT_EQ(launchAgain(runtime.path(), {"/home/victim/secret.rar"}, ::getuid() + 1, &error),
              SingleInstance::Role::Failed);
    EXPECT_FALSE(error.isEmpty());
    // Waits for something that must not come, so that a message arriving late would still be
    // counted.
    testsupport::spinUntil([&] { return received.count() > 0; }, std::chrono::milliseconds(200));
    EXPECT_EQ(received.count(), 0);
}

TEST(SingleInstanceTest, AFolderOthersCanEnterIsNotUsed)
{
    QTemporaryDir runtime;
    // The mode of a shared temporary folder: everyone may create files in it, with the sticky bit
    // set. QTemporaryDir itself makes the folder 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 01777), 0);
    SingleInstance first(QStringLiteral("com.quorvex.ZentidyPro"), runtime.path());
    EXPECT_EQ(first.claim({}, 500), SingleInstance::Role::Failed);
    EXPECT_FALSE(first.errorString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(first.socketPath()));
}

TEST(SingleInstanceTest, WithoutARuntimeFolderTheSocketGoesToAPrivateFolderOfOurOwn)
{
    QTemporaryDir home;
    // A runtime folder that is given comes back as it is; this one does not even exist on disk.
    EXPECT_EQ(SingleInstance::defaultRuntimeDir(home.filePath("run"), home.filePath("cache")), home.filePath("run"));
    // Qt gave no runtime folder: not the shared temporary folder, but one of ours.
    const QString dir = SingleInstance::defaultRuntimeDir(QString(), home.filePath("cache"));
    EXPECT_EQ(dir, home.filePath("cache/zentidy-runtime"));
    // Nothing created the cache folder beforehand, so this also shows that defaultRuntimeDir()
    // makes the folder and does not just name it.
    EXPECT_TRUE(SingleInstance::isPrivateFolder(dir));
}

TEST(SingleInstanceTest, ThePrivateFolderIsOnlyEverThisUsersOwn)
{
    QTemporaryDir base;
    const QString made = SingleInstance::privateFolderIn(base.filePath("cache"));
    ASSERT_FALSE(made.isEmpty());
    EXPECT_TRUE(SingleInstance::isPrivateFolder(made));

    // Loose modes left by someone's umask are tightened.
    ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0755), 0);
    // A second call on an existing folder returns the same path and repairs its mode, here from
    // 0755.
    EXPECT_EQ(SingleInstance::privateFolderIn(base.filePath("cache")), made);
    EXPECT_TRUE(SingleInstance::isPrivateFolder(made));

    // A link in its place is never followed.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir().mkpath(base.filePath("linked")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), base.filePath("linked/zentidy-runtime")));
    // The link's target is a private folder of this user, so only looking at the link itself can
    // give a refusal. An empty string is the refusal.
    EXPECT_TRUE(SingleInstance::privateFolderIn(base.filePath("linked")).isEmpty());
    EXPECT_FALSE(SingleInstance::isPrivateFolder(base.filePath("linked/zentidy-runtime")));
}

// The session's runtime folder ($XDG_RUNTIME_DIR) when it is private; else
// the user's own run folder when it is there and private; else a private
// folder of the user's cache.
TEST(SingleInstanceTest, TheFolderFollowsThePrivateRuntimeFolderOfTheSession)
{
    QTemporaryDir run, home, session, open;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // A guard, because a failing ASSERT returns early and would leave the changed variable to
    // later tests. A null value means it was unset, so it is removed again, not set to empty.
    const auto restore = qScopeGuard([&] {
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
    });
    ASSERT_EQ(::chmod(QFile::encodeName(session.path()).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0755), 0);
    const QString cache = home.filePath(".cache/zentidy-runtime");
    // Named after the numeric uid, as in run/1000. It does not exist yet, so the first half of the
    // test falls through to the cache.
    const QString mine = run.filePath(QString::number(::getuid()));

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session.path()));
    EXPECT_EQ(SingleInstance::runtimeDirForUser(run.path(), home.path()), session.path());
    // Refused in turn: a folder others can enter, a relative path, a missing folder and an empty
    // value. Each must lead to the cache folder.
    for (const QByteArray &refused : {QFile::encodeName(open.path()), QByteArray("relative/run"),
                                      QFile::encodeName(session.filePath("missing")), QByteArray()}) {
        SCOPED_TRACE(refused.toStdString());
        qputenv("XDG_RUNTIME_DIR", refused);
        EXPECT_EQ(SingleInstance::runtimeDirForUser(run.path(), home.path()), cache);
    }
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::runtimeDirForUser(run.path(), home.path()), cache);

    // With the user's own run folder in place, it wins over the cache, but still gives way to a
    // private session folder, as the last two checks show.
    ASSERT_EQ(::mkdir(QFile::encodeName(mine).constData(), 0700), 0);
    EXPECT_EQ(SingleInstance::runtimeDirForUser(run.path(), home.path()), mine);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    EXPECT_EQ(SingleInstance::runtimeDirForUser(run.path(), home.path()), mine);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session.path()));
    EXPECT_EQ(SingleInstance::runtimeDirForUser(run.path(), home.path()), session.path());
}

// A name that is not UTF-8 reaches the running copy by its bytes.
TEST(SingleInstanceTest, ANameThatIsNotUtf8IsHandedOverByItsBytes)
{
    QTemporaryDir runtime;
    SingleInstance first(QStringLiteral("com.quorvex.ZentidyPro"), runtime.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    // The byte E9 followed by a dot is not valid UTF-8, so a plain conversion to QString and back
    // would lose it.
    const QString name = Service::decodeFileName("/tmp/secret\xe9.rar");
    EXPECT_EQ(launchAgain(runtime.path(), {name, "/tmp/plain.rar"}), SingleInstance::Role::Secondary);
    ASSERT_TRUE(testsupport::spinUntil([&] { return received.count() == 1; }));
    const QStringList files = received.at(0).at(0).toStringList();
    ASSERT_EQ(files.size(), 2);
    // Compared as bytes, since the bytes are what opens the file on disk.
    EXPECT_EQ(Service::encodeFileName(files.at(0)), QByteArray("/tmp/secret\xe9.rar"));
    EXPECT_EQ(files.at(1), "/tmp/plain.rar");
}
