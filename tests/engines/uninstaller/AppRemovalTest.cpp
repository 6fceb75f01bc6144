// Removal through the installers: PackageKit as a stand-in service on a
// private bus (python-dbusmock with tests/fixtures/dbusmock/packagekit.py),
// flatpak as a script that records its argument vector.
#include "engines/uninstaller/AppRemoval.h"

#include "support/MockPackageKit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using testsupport::MockPackageKit;

namespace {

// Turns the callback-style removal into a plain return value by running the event loop until the
// callback has delivered its outcomes. No value means that 20 seconds passed without an answer,
// which differs from an answer with an empty list, so callers assert on the optional before they
// read it.
std::optional<QList<AppRemoval::Outcome>> removeAndWait(const QStringList &removals)
{
    std::optional<QList<AppRemoval::Outcome>> result;
    AppRemoval::remove(removals, [&](const QList<AppRemoval::Outcome> &outcomes) { result = outcomes; });
    if (!testsupport::spinUntil([&] { return result.has_value(); }, std::chrono::seconds(20)))
        return std::nullopt;
    return result;
}

// One row of the package tests. The lists asked, removed and messages run in parallel: entry i of
// each describes the same removal, so they need equal lengths. The list gone stands apart and
// holds bare package names, without the "package:" prefix, in the order of removal.
struct PackageCase {
    const char *name;
    QStringList asked;
    QList<bool> removed;
    QStringList messages; // what each failure's message holds
    QStringList gone;     // what the stand-in removed
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PackageCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const PackageCase &c, std::ostream *os)
{
    *os << c.name;
}

class PackageKitRemoval : public ::testing::TestWithParam<PackageCase>
{
protected:
    // The bus override outlives a single test. Resetting it here also covers tests that leave
    // early through a failed ASSERT.
    void TearDown() override { AppRemoval::setBusForTesting({}); }
};

TEST_P(PackageKitRemoval, RemovesThroughTheServiceOnly)
{
    MockPackageKit packagekit;
    QString why;
    if (!packagekit.start({QStringLiteral("vim"), QStringLiteral("gimp"), QStringLiteral("locked")},
                          {QStringLiteral("locked")}, &why))
        GTEST_SKIP() << why.toStdString();
    AppRemoval::setBusForTesting(packagekit.address());
    const PackageCase &c = GetParam();
    const auto outcomes = removeAndWait(c.asked);
    ASSERT_TRUE(outcomes);
    // Has to stop the test on a mismatch, because the loop below indexes the outcomes by the
    // positions of the request.
    ASSERT_EQ(outcomes->size(), c.asked.size());
    for (qsizetype i = 0; i < c.asked.size(); ++i) {
        EXPECT_EQ(outcomes->at(i).removal, c.asked.at(i));
        EXPECT_EQ(outcomes->at(i).removed, c.removed.at(i)) << c.asked.at(i).toStdString();
        EXPECT_TRUE(outcomes->at(i).message.contains(c.messages.at(i)))
            << outcomes->at(i).message.toStdString() << " / " << c.messages.at(i).toStdString();
    }
    const std::optional<QStringList> gone = packagekit.removed();
    EXPECT_EQ(gone, std::optional<QStringList>(c.gone)) << gone.value_or(QStringList{"<none>"}).join(",").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Packages, PackageKitRemoval,
    ::testing::Values(PackageCase{"Installed", {"package:vim"}, {true}, {""}, {"vim"}},
                      PackageCase{
                          "TwoInTurn", {"package:gimp", "package:vim"}, {true, true}, {"", ""}, {"gimp", "vim"}},
                      PackageCase{"NotInstalled", {"package:emacs"}, {false}, {"not installed"}, {}},
                      PackageCase{"RefusedByTheService",
                                  {"package:locked", "package:vim"},
                                  {false, true},
                                  {"cannot remove locked", ""},
                                  {"vim"}},
                      PackageCase{"NoKindOfRemoval", {"files"}, {false}, {""}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Without PackageKit the user is told which package to remove.
TEST(AppRemoval, WithoutPackageKitSaysWhichPackageToRemove)
{
    QTemporaryDir dir;
    // The temporary folder is new and empty, so no socket exists at this path and connecting to
    // the bus fails.
    AppRemoval::setBusForTesting(QStringLiteral("unix:path=") + dir.path() + QStringLiteral("/no-bus"));
    const auto outcomes = removeAndWait({QStringLiteral("package:vim")});
    // There is no fixture to reset the bus here, so it is done before the first ASSERT, which
    // could return early.
    AppRemoval::setBusForTesting({});
    ASSERT_TRUE(outcomes);
    ASSERT_EQ(outcomes->size(), 1);
    EXPECT_FALSE(outcomes->first().removed);
    EXPECT_EQ(outcomes->first().message, "Remove the package \"vim\" with the system's package manager.");
}

struct FlatpakCase {
    const char *name;
    const char *removal;
    // Written into the script as its exit status. The cases that must never start flatpak use 0,
    // so running it by mistake would look like a success.
    int exitCode;
    QStringList arguments; // none: flatpak never runs
    bool removed;
};

void PrintTo(const FlatpakCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlatpakRemoval : public ::testing::TestWithParam<FlatpakCase>
{
protected:
    void TearDown() override { AppRemoval::setFlatpakForTesting({}); }
};

TEST_P(FlatpakRemoval, RunsFlatpakWithAnArgumentVector)
{
    QTemporaryDir dir;
    const FlatpakCase &c = GetParam();
    const QString log = dir.filePath(QStringLiteral("arguments"));
    const QString program = dir.filePath(QStringLiteral("flatpak"));
    // Each argument goes on a line of its own, which shows where one ends and the next begins. The
    // log is opened anew for each argument, hence the appending. The first arg() fills %1 with the
    // log's path, the second %2 with the exit status.
    testsupport::writeFile(program,
                           QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                          "echo 'said by flatpak'\nexit %2\n")
                               .arg(log)
                               .arg(c.exitCode)
                               .toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AppRemoval::setFlatpakForTesting(program);
    const auto outcomes = removeAndWait({QString::fromUtf8(c.removal)});
    ASSERT_TRUE(outcomes);
    ASSERT_EQ(outcomes->size(), 1);
    EXPECT_EQ(outcomes->first().removed, c.removed);
    // For a rejected id the absent log is the proof that the script never ran, and there is
    // nothing further to read.
    if (c.arguments.isEmpty()) {
        EXPECT_FALSE(outcomes->first().message.isEmpty());
        EXPECT_FALSE(QFile::exists(log));
        return;
    }
    if (!c.removed) {
        EXPECT_EQ(outcomes->first().message, "said by flatpak");
    }
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The last argument ends with a newline too, so splitting leaves an empty final part that has
    // to be skipped.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts), c.arguments);
}

// A ":user" suffix selects --user and is cut from the id; without it the call uses --system. The
// "--" before the id ends the options. "Failed" passes the same arguments as "System", so only the
// exit status 1 turns its outcome to false.
INSTANTIATE_TEST_SUITE_P(
    Installations, FlatpakRemoval,
    ::testing::Values(FlatpakCase{"System",
                                  "flatpak:org.flat.Pak",
                                  0,
                                  {"uninstall", "--noninteractive", "--system", "--", "org.flat.Pak"},
                                  true},
                      FlatpakCase{"User",
                                  "flatpak:org.flat.Mine:user",
                                  0,
                                  {"uninstall", "--noninteractive", "--user", "--", "org.flat.Mine"},
                                  true},
                      FlatpakCase{"Failed",
                                  "flatpak:org.flat.Pak",
                                  1,
                                  {"uninstall", "--noninteractive", "--system", "--", "org.flat.Pak"},
                                  false},
                      // Never an option, nor anything but an application id.
                      FlatpakCase{"AnOption", "flatpak:--all", 0, {}, false},
                      FlatpakCase{"AnOptionOfTheUser", "flatpak:--all:user", 0, {}, false},
                      FlatpakCase{"NameWithAShellWord", "flatpak:org.x;rm -rf ~", 0, {}, false},
                      FlatpakCase{"TwoElements", "flatpak:org.flat", 0, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
