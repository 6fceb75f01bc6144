// Commands the helper runs with a requester's rights: the child has that
// user's identity and nothing of root's.
#include "helper/HelperCommand.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

struct RunAsCase {
    const char *name;
    uint uid;
    bool started;
    const char *output;
};

void PrintTo(const RunAsCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunAsUser : public ::testing::TestWithParam<RunAsCase>
{};

TEST_P(RunAsUser, ChildRunsWithThatUsersIdentity)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing identity needs root";
    QTemporaryDir dir;
    // Others must reach the script to run it as another user.
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
    const QString script = dir.path() + QStringLiteral("/whoami.sh");
    testsupport::writeFile(script, "#!/bin/sh\nid -u\nid -G\n");
    QFile::setPermissions(script,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
    const CommandResult result = HelperCommand::runAsUser(script, {}, GetParam().uid);
    EXPECT_EQ(result.started, GetParam().started) << result.error.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.output), QString::fromUtf8(GetParam().output));
}

// 65534 is Debian's "nobody" (group nogroup, 65534); 4000000 is nobody's number.
INSTANTIATE_TEST_SUITE_P(Users, RunAsUser,
                         ::testing::Values(RunAsCase{"Nobody", 65534, true, "65534\n65534\n"},
                                           RunAsCase{"Root", 0, true, "0\n0\n"},
                                           RunAsCase{"UnknownUser", 4000000, false, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
