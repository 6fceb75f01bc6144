/*
 * Tests how the installer runs the packaged install step through pkexec and turns its outcome into
 * a failure code. The fixture replaces pkexec with a script that logs its arguments and then
 * behaves as the test says, so nobody is prompted. Two further groups use the build tree: one
 * checks that the packaged files and version are in place, the other runs the real install step
 * with a temporary folder as its root.
 */
#include "helper/HelperHarness.h"
#include "privileged/PkexecHelperInstaller.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <thread>

namespace {

// The installed helper carries this name, and the unit files are this name plus .service or
// .socket.
const QString kLabel = QStringLiteral("com.quorvex.ZentidyPro.HelperTool");

// Packaged files in a temporary folder, and a pkexec that only records and exits.
class PkexecHelperInstallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_locations.script = path(QStringLiteral("share/install-helper"));
        m_locations.helperExecutable = path(QStringLiteral("bin/zentidy-helper"));
        m_locations.unitsFolder = path(QStringLiteral("share"));
        m_locations.identity = path(QStringLiteral("share/HelperTool-Info.plist"));
        m_locations.pkexec = path(QStringLiteral("fake/pkexec"));
        // The script and the helper are created here but pkexec is not. A test that needs it calls
        // fakePkexec first, and one that does not call it runs without pkexec.
        testsupport::writeFile(m_locations.script, "#!/bin/sh\n");
        testsupport::writeFile(m_locations.helperExecutable, "helper");
    }

    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString argumentLog() const { return path(QStringLiteral("pkexec-arguments")); }
    // A run of this script leaves its arguments in argumentLog(), so the absence of that file
    // shows that pkexec was not started.
    void fakePkexec(const QString &body) { helpertest::writeScript(m_locations.pkexec, argumentLog(), body); }

    QTemporaryDir m_dir;
    PkexecHelperInstaller::Locations m_locations;
};

struct ExitCase {
    const char *body;
    int failure;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in next to the fixture.
class PkexecExitTest : public PkexecHelperInstallerTest, public ::testing::WithParamInterface<ExitCase>
{};

TEST_P(PkexecExitTest, ExitStatusBecomesAFailureCode)
{
    fakePkexec(QString::fromUtf8(GetParam().body));
    PkexecHelperInstaller installer(m_locations);
    EXPECT_EQ(installer.installHelperTool(), GetParam().failure);
}

// pkexec itself exits with 126 when the prompt is dismissed and 127 when authorization is not
// obtained. A status such as 1 counts as a failed install. The killed shell has no exit status of
// its own and is reported as AuthorizationFailed.
INSTANTIATE_TEST_SUITE_P(Statuses, PkexecExitTest,
                         ::testing::Values(ExitCase{"exit 0", 0},
                                           ExitCase{"exit 126", HelperInstaller::AuthorizationCanceled},
                                           ExitCase{"exit 127", HelperInstaller::AuthorizationDenied},
                                           ExitCase{"exit 2", HelperInstaller::BundleMissing},
                                           ExitCase{"exit 3", HelperInstaller::InstallFailed},
                                           ExitCase{"exit 1", HelperInstaller::InstallFailed},
                                           ExitCase{"kill -9 $$", HelperInstaller::AuthorizationFailed}));

TEST_F(PkexecHelperInstallerTest, TheInstallStepGetsThePackagedFilesAsSeparateArguments)
{
    fakePkexec(QStringLiteral("exit 0"));
    PkexecHelperInstaller installer(m_locations);
    // The client installs from its connection's thread, which runs no event loop.
    int failure = -1;
    std::thread([&] { failure = installer.installHelperTool(); }).join();
    ASSERT_EQ(failure, 0);
    // The log holds one argument per line in the order given. No client location was set, so
    // --client names the running test executable by its canonical path.
    EXPECT_EQ(helpertest::readLines(argumentLog()),
              (QStringList{m_locations.script, QStringLiteral("--helper"), m_locations.helperExecutable,
                           QStringLiteral("--units"), m_locations.unitsFolder, QStringLiteral("--client"),
                           QFileInfo(helpertest::selfExecutable()).canonicalFilePath()}));
}

TEST_F(PkexecHelperInstallerTest, TheAskingApplicationIsNamedByItsCanonicalPath)
{
    fakePkexec(QStringLiteral("exit 0"));
    // A client reached through a link: the helper admits the real file.
    testsupport::makeDir(path(QStringLiteral("app/bin")));
    testsupport::writeFile(path(QStringLiteral("app/bin/zentidy")), "app");
    // The folder is linked and not the file: linked/zentidy resolves to app/bin/zentidy, so the
    // link has to be followed in the middle of the path.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("app/bin")), path(QStringLiteral("linked"))));
    m_locations.client = path(QStringLiteral("linked/zentidy"));
    PkexecHelperInstaller installer(m_locations);
    ASSERT_EQ(installer.installHelperTool(), 0);
    const QStringList arguments = helpertest::readLines(argumentLog());
    // Guards the subtraction below: with fewer than two arguments the start position would be
    // negative.
    ASSERT_GE(arguments.size(), 2);
    EXPECT_EQ(arguments.mid(arguments.size() - 2),
              (QStringList{QStringLiteral("--client"),
                           QFileInfo(path(QStringLiteral("app/bin/zentidy"))).canonicalFilePath()}));
}

TEST_F(PkexecHelperInstallerTest, MissingPackagedFilesFailWithoutAskingTheUser)
{
    // This pkexec would report success, so the BundleMissing below can only come from a check made
    // before it is run.
    fakePkexec(QStringLiteral("exit 0"));
    m_locations.script = path(QStringLiteral("share/none"));
    PkexecHelperInstaller installer(m_locations);
    EXPECT_EQ(installer.installHelperTool(), HelperInstaller::BundleMissing);
    EXPECT_FALSE(QFileInfo::exists(argumentLog()));
}

TEST_F(PkexecHelperInstallerTest, WithoutPkexecNobodyCanBeAsked)
{
    // fakePkexec was not called, so the configured pkexec path does not exist although the
    // packaged files do.
    PkexecHelperInstaller installer(m_locations);
    EXPECT_EQ(installer.installHelperTool(), HelperInstaller::InteractionNotAllowed);
}

// The application's terminal stays quiet: pkexec's words are diagnostics.
TEST_F(PkexecHelperInstallerTest, WhatPkexecSaysGoesToTheDebugLogOnly)
{
    // The first line goes to standard error and the second to standard output. Both must reach the
    // log with the pkexec prefix.
    fakePkexec(QStringLiteral("echo 'Error executing command as another user: Not authorized' >&2\n"
                              "echo 'This incident has been reported.'\nexit 127"));
    PkexecHelperInstaller installer(m_locations);
    testsupport::LogCapture log;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // GoogleTest captures the two streams at descriptor level, so output that a child process
    // wrote to inherited descriptors would be caught here too.
    EXPECT_EQ(installer.installHelperTool(), HelperInstaller::AuthorizationDenied);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const std::string lines = log.lines();
    EXPECT_NE(lines.find("pkexec: Error executing command as another user: Not authorized\n"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("pkexec: This incident has been reported.\n"), std::string::npos) << lines;
}

TEST_F(PkexecHelperInstallerTest, APromptLeftOpenTooLongFails)
{
    // The script sleeps for 5 seconds against a limit of 200 ms, so the installer has to give up
    // on its own.
    fakePkexec(QStringLiteral("sleep 5"));
    PkexecHelperInstaller installer(m_locations, std::chrono::milliseconds(200));
    EXPECT_EQ(installer.installHelperTool(), HelperInstaller::AuthorizationFailed);
}

// ZENTIDY_BUILD_BIN is defined by the build, and the test needs the helper and its packaged files
// to be built first.
TEST(PackagedHelperTest, TheBuildTreeCarriesTheHelperItsInstallStepAndVersion)
{
    PkexecHelperInstaller installer(PkexecHelperInstaller::packagedLocations(QStringLiteral(ZENTIDY_BUILD_BIN)));
    const auto &locations = installer.locations();
    EXPECT_TRUE(QFileInfo(locations.script).isExecutable()) << locations.script.toStdString();
    EXPECT_TRUE(QFileInfo(locations.helperExecutable).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(locations.unitsFolder + QLatin1Char('/') + kLabel + QStringLiteral(".service")));
    // A change of the packaged version has to be made here as well.
    EXPECT_EQ(installer.bundledHelperVersion(), QStringLiteral("1.1"));
}

TEST(PackagedHelperTest, AnUnreadableIdentityGivesNoVersion)
{
    PkexecHelperInstaller::Locations locations;
    locations.identity = QStringLiteral("/nonexistent/HelperTool-Info.plist");
    // An unreadable identity gives an empty version and not an error.
    EXPECT_TRUE(PkexecHelperInstaller(locations).bundledHelperVersion().isEmpty());
}

// The install step itself, kept inside a folder with --root (nothing of the system is touched).
class InstallStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_packaged = PkexecHelperInstaller::packagedLocations(QStringLiteral(ZENTIDY_BUILD_BIN));
    }
    // Returns the exit status of the install step and passes its error output on to the test's
    // own. EXPECT is used because the ASSERT macros return without a value, which this function
    // cannot do.
    int run(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(m_packaged.script, arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        return process.exitCode();
    }

    QTemporaryDir m_dir;
    PkexecHelperInstaller::Locations m_packaged;
};

TEST_F(InstallStepTest, PlacesTheHelperAndItsUnits)
{
    ASSERT_EQ(run({QStringLiteral("--helper"), m_packaged.helperExecutable, QStringLiteral("--units"),
                   m_packaged.unitsFolder, QStringLiteral("--root"), m_dir.path()}),
              0);
    // The helper is renamed on the way: zentidy-helper from the build becomes a file named by the
    // label.
    const QFileInfo helper(m_dir.path() + QStringLiteral("/usr/local/libexec/") + kLabel);
    EXPECT_TRUE(helper.isExecutable());
    EXPECT_EQ(helper.size(), QFileInfo(m_packaged.helperExecutable).size());
    for (const char *unit : {".service", ".socket"}) {
        const QFileInfo installed(m_dir.path() + QStringLiteral("/etc/systemd/system/") + kLabel
                                  + QString::fromLatin1(unit));
        EXPECT_TRUE(installed.isFile()) << unit;
        // systemd runs what these units say with root's rights, so other users must not be able to
        // write to them.
        EXPECT_FALSE(installed.permissions() & QFile::WriteOther);
    }
}

// Three refusals that all give status 2, which the installer above reports as BundleMissing: a
// units folder without units, a relative helper path and an unknown option.
TEST_F(InstallStepTest, RefusesMissingFilesAndRelativePaths)
{
    const QString empty = m_dir.path() + QStringLiteral("/empty");
    testsupport::makeDir(empty);
    EXPECT_EQ(run({QStringLiteral("--helper"), m_packaged.helperExecutable, QStringLiteral("--units"), empty,
                   QStringLiteral("--root"), m_dir.path()}),
              2);
    EXPECT_EQ(run({QStringLiteral("--helper"), QStringLiteral("bin/zentidy-helper"), QStringLiteral("--units"),
                   m_packaged.unitsFolder, QStringLiteral("--root"), m_dir.path()}),
              2);
    EXPECT_EQ(run({QStringLiteral("--bogus")}), 2);
    // The first two runs had this folder as their root, so the missing usr folder shows that the
    // checks come before anything is placed.
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/usr")));
}

} // namespace
