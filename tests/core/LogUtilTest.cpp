/*
 * Pins the exact text that LogUtil's calls and Qt's own warnings leave in the debug log. The
 * LogUtil tests run each call through captured(), which returns what reached the log and fails if
 * anything was printed to standard output. The Qt test holds its own LogCapture, since it watches
 * standard error instead and mixes several writers in one log.
 */
#include "core/DebugLog.h"
#include "core/LogUtil.h"
#include "core/QtMessages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

struct LineCase {
    const char *fileName;
    const char *method;
    int line;
    const char *message;
    const char *expected;
};

class LogLineTest : public ::testing::TestWithParam<LineCase>
{};

// The debug log captured around one call; standard output stays quiet.
QString captured(const std::function<void()> &write)
{
    // Has to exist before write() runs, because the text is read back from this object afterwards.
    testsupport::LogCapture log;
    ::testing::internal::CaptureStdout();
    write();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    return QString::fromStdString(log.lines());
}

} // namespace

TEST_P(LogLineTest, WritesFileMethodLineAndMessage)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(LogUtil::formatLine(c.message, c.fileName, c.method, c.line), QString::fromUtf8(c.expected));
    EXPECT_EQ(captured([&] { LogUtil::log(c.message, c.fileName, c.method, c.line); }),
              QString::fromUtf8(c.expected) + QLatin1Char('\n'));
}

// The directory is cut off and each lower-case "swift" is removed, which leaves Main.swift as
// "Main." and swiftHelpers.swift as "Helpers."; Swift.swift keeps its capitalised part. The dot
// before the method is the one left over from the extension, so Makefile and relative.cpp run
// straight into the method name.
INSTANTIATE_TEST_SUITE_P(Lines, LogLineTest,
                         ::testing::Values(LineCase{"/src/app/Main.swift", "run()", 7, "x", "Main.run()[7]:x"},
                                           LineCase{"/src/swiftHelpers.swift", "go()", 1, "m", "Helpers.go()[1]:m"},
                                           LineCase{"/src/Swift.swift", "a()", 2, "m", "Swift.a()[2]:m"},
                                           LineCase{"/src/Makefile", "b()", 3, "m", "Makefileb()[3]:m"},
                                           LineCase{"relative.cpp", "c()", 0, "", "relative.cppc()[0]:"}),
                         [](const ::testing::TestParamInfo<LineCase> &info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(LogUtilTest, DebugAndInfoWriteTheSameLineAsLog)
{
    const QString a = captured([] { LogUtil::debug("m", "/x/A.swift", "f()", 9); });
    const QString b = captured([] { LogUtil::info("m", "/x/A.swift", "f()", 9); });
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, QStringLiteral("A.f()[9]:m\n"));
}

TEST(LogUtilTest, SystemStyleCallNamesItsOwnBranchLine)
{
    // Returns the number in brackets, which depends on the branch taken for the type. The pattern
    // also expects a literal %d: the argument 42 is not put into the text.
    auto lineOf = [](LogType type) {
        const QString out = captured([type] { LogUtil::os_log(QStringLiteral("%d items"), nullptr, type, 42); });
        const auto match =
            QRegularExpression(QStringLiteral("^LogUtil\\.cppos_log\\(_:dso:type:_:\\)\\[(\\d+)\\]:%d items\\n$"))
                .match(out);
        EXPECT_TRUE(match.hasMatch()) << out.toStdString();
        return match.captured(1).toInt();
    };
    const int info = lineOf(LogType::info);
    const int debug = lineOf(LogType::debug);
    const int error = lineOf(LogType::error);
    const int fault = lineOf(LogType::fault);
    EXPECT_EQ(error, fault);
    EXPECT_NE(info, debug);
    EXPECT_NE(info, error);
    EXPECT_NE(debug, error);
}

// Qt's own warnings land in the debug log, not on the terminal; the log's
// own lines are not wrapped again.
TEST(QtMessagesTest, QtsWarningsGoToTheDebugLogOnly)
{
    testsupport::LogCapture log;
    QtMessages::routeToDebugLog();
    ::testing::internal::CaptureStderr();
    qWarning("This plugin does not support raise()");
    // The category name is not carried into the log; both warnings come out with the same "Qt: "
    // prefix.
    QLoggingCategory platform("qt.qpa.xcb");
    qCWarning(platform) << "could not connect to display";
    DebugLog::line(QStringLiteral("our own line"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.lines(),
              "Qt: This plugin does not support raise()\n"
              "Qt: could not connect to display\n"
              "our own line\n");
}
