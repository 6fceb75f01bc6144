/*
 * Checks which links Workspace opens and how it shows a file in the desktop's file manager. Both
 * fixtures replace the opener by one that records URLs, so nothing is really opened, and the
 * reveal tests also point Workspace at a private bus. These replacements are set through static
 * functions and outlive a fixture, so TearDown() takes them back. selectFile() answers in two
 * steps: its return value says whether the request was taken, and the callback later says whether
 * something was shown.
 */
#include "platform/Workspace.h"

#include "PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

struct LinkCase {
    const char *text;
    bool opens;
};

class WebLinkTest : public ::testing::TestWithParam<LinkCase>
{
protected:
    void SetUp() override
    {
        // The opener captures this fixture, so it has to be cleared in TearDown() before the
        // fixture is destroyed.
        Workspace::setOpenerForTesting([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override { Workspace::setOpenerForTesting({}); }
    QList<QUrl> opened;
};

} // namespace

TEST_P(WebLinkTest, OnlyWebAndMailAddressesOpen)
{
    const LinkCase &c = GetParam();
    EXPECT_EQ(Workspace::openWebLink(QString::fromUtf8(c.text)), c.opens);
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
}

// Test names may hold only letters, digits and underscores, so the cases are named by index and
// not by their text. A row put in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Schemes, WebLinkTest,
    ::testing::Values(LinkCase{"https://www.quorvex.example/support", true}, LinkCase{"http://example.org/", true},
                      LinkCase{"mailto:feedback@quorvex.example", true}, LinkCase{"quorvexsupport_link", false},
                      LinkCase{"file:///etc/passwd", false}, LinkCase{"javascript:alert(1)", false},
                      LinkCase{"smb://server/share", false}, LinkCase{"https://", false}, LinkCase{"mailto:", false},
                      LinkCase{"", false}, LinkCase{"/usr/bin/xterm", false}, LinkCase{"https://exa mple.org/", false}),
    [](const ::testing::TestParamInfo<LinkCase> &info) { return "case" + std::to_string(info.index); });

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// A home with one file to show, the test's own bus, and what the desktop
// was asked to open.
class RevealTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
        // The space in the name makes the file's URL differ from its path, so a missing encoding
        // or decoding step would show.
        file = home.filePath("Documents/report 1.txt");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
        out.close();
        ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
        Workspace::setBusAddressForTesting(bus.address());
        Workspace::setOpenerForTesting([this](const QUrl &url) {
            opened << url;
            return openerAnswer;
        });
    }
    void TearDown() override
    {
        Workspace::setOpenerForTesting({});
        Workspace::setBusAddressForTesting({});
    }

    QTemporaryDir home;
    QString file;
    PrivateSessionBus bus;
    QList<QUrl> opened;
    // Read when the opener is called, so a test can change it between two calls.
    bool openerAnswer = true;
};

} // namespace

TEST_F(RevealTest, ASlowFileManagerDoesNotHoldTheInterface)
{
    ASSERT_TRUE(bus.mock(kFileManager, kFileManagerPath, kFileManager));
    const QString record = home.filePath("asked");
    // The file manager takes a second before it answers, and writes down
    // what it was asked to show.
    ASSERT_TRUE(
        bus.addMethod(kFileManager, kFileManagerPath, kFileManager, "ShowItems", "ass", "",
                      QStringLiteral("import time\ntime.sleep(1)\nopen('%1', 'w').write(args[0][0])").arg(record)));
    QStringList order;
    std::optional<bool> shown;
    // Queued before the call, but it needs a running event loop to fire. If selectFile() waited
    // for the file manager and called back before returning, "shown" would come first.
    QTimer::singleShot(0, [&] { order << "interface"; });
    EXPECT_TRUE(Workspace::selectFile(file, {}, [&](bool s) {
        shown = s;
        order << "shown";
    }));
    EXPECT_FALSE(shown.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 10000));
    EXPECT_TRUE(*shown);
    // The interface went on while the file manager was busy.
    EXPECT_EQ(order, (QStringList{"interface", "shown"}));
    QFile asked(record);
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
    EXPECT_EQ(QUrl(QString::fromUtf8(asked.readAll())).toLocalFile(), QFileInfo(file).absoluteFilePath());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RevealTest, WithNoFileManagerTheHoldingFolderOpens)
{
    struct Case {
        bool folderOpens;
    };
    // Nothing is mocked on the bus here, so the folder holding the file goes to the opener, and
    // the opener's answer becomes the callback's. selectFile() returns true in both rounds. The
    // record is cleared so that the second round counts its own URL.
    for (const Case c : {Case{true}, Case{false}}) {
        opened.clear();
        openerAnswer = c.folderOpens;
        std::optional<bool> shown;
        EXPECT_TRUE(Workspace::selectFile(file, {}, [&](bool s) { shown = s; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 10000));
        EXPECT_EQ(*shown, c.folderOpens);
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(home.filePath("Documents"))});
    }
}

TEST_F(RevealTest, APathThatNamesNothingFailsAtOnce)
{
    bool told = false;
    for (const QString &path : {QString(), home.filePath("missing.txt")})
        EXPECT_FALSE(Workspace::selectFile(path, {}, [&](bool) { told = true; }));
    // Gives a wrongly queued callback the chance to run before told is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
    EXPECT_TRUE(opened.isEmpty());
}
