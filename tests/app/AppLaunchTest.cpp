// The executable itself, started as from a terminal.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// No display of any kind: a terminal over ssh, a console, a script.
QProcessEnvironment withoutADisplay()
{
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
    ASSERT_TRUE(app.waitForFinished(30000));
    const QByteArray out = app.readAllStandardOutput();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAllStandardError().toStdString();
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(out.contains("Usage:")) << out.toStdString();
    EXPECT_TRUE(out.contains("--create-rar")) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Options, UsageWithoutADisplay, ::testing::Values("--help", "-h", "--help-all"),
                         [](const auto &info) {
                             std::string name;
                             for (const char *c = info.param; *c; ++c)
                                 if (*c != '-')
                                     name += *c;
                             return name;
                         });
