// The executable itself, started as from a terminal.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// No display of any kind: a terminal over ssh, a console, a script.
QProcessEnvironment withoutADisplay()
{
    // This copies the test's own environment and then removes the variables. QT_QPA_PLATFORM has
    // to go too, or a test run started with the offscreen platform would hand it on to the
    // program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QLatin1String(name));
    return environment;
}

class UsageWithoutADisplay : public ::testing::TestWithParam<const char *>
{};

} // namespace

TEST_P(UsageWithoutADisplay, IsPrintedAndTheLaunchEndsWell)
{
    QProcess app;
    app.setProcessEnvironment(withoutADisplay());
    app.start(QStringLiteral(ZENTIDY_APP_PATH), {QLatin1String(GetParam())});
    // The wait also fails when the program could not be started. The assertion ends the test
    // there, since output and exit code mean nothing before the process has ended.
    ASSERT_TRUE(app.waitForFinished(30000));
    const QByteArray out = app.readAllStandardOutput();
    // The exit code is only meaningful after a normal exit, so a crash is told apart first, with
    // stderr as the message.
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAllStandardError().toStdString();
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(out.contains("Usage:")) << out.toStdString();
    EXPECT_TRUE(out.contains("--create-rar")) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Options, UsageWithoutADisplay, ::testing::Values("--help", "-h", "--help-all"),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the dashes are dropped: "--help-all" becomes "helpall".
                             // The results must also stay distinct among the options.
                             std::string name;
                             for (const char *c = info.param; *c; ++c)
                                 if (*c != '-')
                                     name += *c;
                             return name;
                         });

namespace {

// One refused launch: `label` becomes the test's name and `said` is a piece of text that stderr
// must contain.
struct RefusedCase {
    const char *label;
    bool display; // the offscreen platform stands for one
    QStringList arguments;
    const char *said;
};

class RefusedLaunch : public ::testing::TestWithParam<RefusedCase>
{};

} // namespace

// What cannot start is said on stderr and the launch ends with 1, never in
// an abort inside Qt; an unknown option reads the same with a display or
// without.
TEST_P(RefusedLaunch, SaysWhyAndEnds)
{
    const RefusedCase &c = GetParam();
    QProcessEnvironment environment = withoutADisplay();
    // withoutADisplay() has removed the platform variable, so it is put back only for the rows
    // that want a display.
    if (c.display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(ZENTIDY_APP_PATH), c.arguments);
    ASSERT_TRUE(app.waitForFinished(30000));
    const QByteArray err = app.readAllStandardError();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(app.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
}

// The "-style Fusion" row expects the complaint to name x, so Qt's own option and its value must
// be passed over first. The last two rows have nothing unknown in their arguments and therefore
// get as far as the display check.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedLaunch,
    ::testing::Values(RefusedCase{"UnknownOptionWithoutADisplay", false, {"--bogus"}, "Unknown option 'bogus'"},
                      RefusedCase{"UnknownOptionWithADisplay", true, {"--bogus"}, "Unknown option 'bogus'"},
                      RefusedCase{"UnknownAfterQtsOwn", false, {"-style", "Fusion", "-x"}, "Unknown option 'x'"},
                      RefusedCase{"KnownOptionWithoutADisplay", false, {"--create-rar", "/nonexistent"}, "no display"},
                      RefusedCase{"PlainLaunchWithoutADisplay", false, {}, "no display"}),
    [](const auto &info) { return std::string(info.param.label); });
