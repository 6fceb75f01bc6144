/*
 * Checks how a published version document is fetched and judged against the running version. The
 * table of cases calls evaluate() directly, without a network; the other tests mostly go through
 * runCheck(), which starts check() against a loopback server and spins until the callback reports.
 * Whatever goes wrong, from a bad address to a body without end, has to arrive as one Failed
 * result and not as silence.
 */
#include "platform/UpdateChecker.h"

#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using Status = UpdateChecker::Result::Status;

namespace {

// One row of the table: the document, the running version, and the status and download address
// expected. An empty url means that no address may be passed on.
struct VerdictCase {
    const char *document;
    const char *current;
    Status status;
    const char *url;
};

class VerdictTest : public ::testing::TestWithParam<VerdictCase>
{};

// Runs one check to its end. The result stays empty if no answer comes within ten seconds, so
// callers assert has_value() before reading it.
std::optional<UpdateChecker::Result> runCheck(UpdateChecker &checker, const QUrl &url, const QString &current)
{
    std::optional<UpdateChecker::Result> result;
    int calls = 0;
    checker.check(url, current, [&](const UpdateChecker::Result &r) {
        result = r;
        ++calls;
    });
    testsupport::spinUntil([&] { return calls > 0; }, std::chrono::seconds(10));
    // Nothing more arrives afterwards.
    testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(50));
    // Zero calls pass here on purpose: the caller's has_value() check reports that case.
    EXPECT_LE(calls, 1);
    return result;
}

} // namespace

TEST_P(VerdictTest, ComparesTheDocumentsVersionWithTheRunningOne)
{
    const VerdictCase &c = GetParam();
    const auto r = UpdateChecker::evaluate(c.document, c.current);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.downloadURL.toString(), QString::fromUtf8(c.url));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, VerdictTest,
    ::testing::Values(
        VerdictCase{R"({"version":"1.2.0","url":"https://d.example/z.deb"})", "1.0.0", Status::UpdateAvailable,
                    "https://d.example/z.deb"},
        VerdictCase{R"({"version":"1.10"})", "1.9.3", Status::UpdateAvailable, ""},
        VerdictCase{R"({"version":"1.0.0"})", "1.0.0", Status::UpToDate, ""},
        VerdictCase{R"({"version":"0.9"})", "1.0.0", Status::UpToDate, ""},
        VerdictCase{R"x({"version":"2.0","url":"javascript:alert(1)"})x", "1.0", Status::UpdateAvailable, ""},
        VerdictCase{R"({"version":"2.0","url":"file:///etc/passwd"})", "1.0", Status::UpdateAvailable, ""},
        VerdictCase{R"({"url":"https://d.example/"})", "1.0", Status::Failed, ""},
        VerdictCase{R"({"version":"latest"})", "1.0", Status::Failed, ""},
        VerdictCase{"<html>not json</html>", "1.0", Status::Failed, ""},
        VerdictCase{R"(["1.0"])", "1.0", Status::Failed, ""},
        VerdictCase{R"({"version":"1.1"})", "", Status::Failed, ""},
        VerdictCase{R"({"version":"2.0.1-rc1"})", "2.0", Status::UpdateAvailable, ""},
        VerdictCase{R"({"version":"2.0\nInstall from evil.example"})", "1.0", Status::Failed, ""},
        VerdictCase{R"({"version":"2.0\u0007"})", "1.0", Status::Failed, ""},
        VerdictCase{R"({"version":"2.0 now"})", "1.0", Status::Failed, ""}),
    [](const ::testing::TestParamInfo<VerdictCase> &info) { return "case" + std::to_string(info.index); });

TEST(UpdateCheckerTest, AVersionTooLongToShowIsRefused)
{
    // The "2." takes two characters, so the whole version is exactly as long as the limit allows
    // and must still be accepted.
    const QByteArray longest(UpdateChecker::kMaxVersionLength - 2, '1');
    const auto fits = UpdateChecker::evaluate(R"({"version":"2.)" + longest + R"("})", "1.0");
    EXPECT_EQ(fits.status, Status::UpdateAvailable);
    EXPECT_EQ(fits.latestVersion.size(), UpdateChecker::kMaxVersionLength);

    const auto huge = UpdateChecker::evaluate(R"({"version":"2.0)" + QByteArray(60000, 'x') + R"("})", "1.0");
    EXPECT_EQ(huge.status, Status::Failed);
    // A refused version must not reach the caller, not even shortened.
    EXPECT_TRUE(huge.latestVersion.isEmpty());
}

TEST(UpdateCheckerTest, FetchesTheDocumentFromTheServer)
{
    testsupport::LoopbackHttpServer server;
    server.respond(200, R"({"version":"1.3.0","url":"https://d.example/zentidy-1.3.0.deb"})");
    UpdateChecker checker;
    const auto result = runCheck(checker, server.url("/zentidy/version.json"), "1.0.0");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, Status::UpdateAvailable);
    EXPECT_EQ(result->latestVersion, "1.3.0");
    // One check makes one request; a retry or a second fetch would show here.
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(server.lastRequestLine().startsWith("GET /zentidy/version.json"));
}

TEST(UpdateCheckerTest, AnAnswerOtherThanOkIsAFailure)
{
    testsupport::LoopbackHttpServer server;
    server.respond(404, "missing", "text/plain");
    UpdateChecker checker;
    const auto result = runCheck(checker, server.url("/v.json"), "1.0.0");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, Status::Failed);
}

TEST(UpdateCheckerTest, AnOversizedDocumentIsAFailure)
{
    testsupport::LoopbackHttpServer server;
    // Blanks before a value are legal JSON, so without the size cap this would parse and report
    // 9.0 as an update. Only the cap can make it fail.
    server.respond(200, QByteArray(UpdateChecker::kMaxDocumentBytes + 10, ' ') + R"({"version":"9.0"})");
    UpdateChecker checker;
    const auto result = runCheck(checker, server.url("/v.json"), "1.0.0");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, Status::Failed);
}

TEST(UpdateCheckerTest, NoServerIsAFailure)
{
    // A server is started just to obtain a port and is gone at the end of the block, so the check
    // meets a port where it no longer listens.
    quint16 port;
    {
        testsupport::LoopbackHttpServer closed;
        port = quint16(closed.url().port());
    }
    UpdateChecker checker;
    const auto result = runCheck(checker, QUrl(QStringLiteral("http://127.0.0.1:%1/v.json").arg(port)), "1.0.0");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, Status::Failed);
}

TEST(UpdateCheckerTest, OnlyWebAddressesAreFetched)
{
    UpdateChecker checker;
    // The first address has no scheme, the second names a local file and the third uses a scheme
    // other than http or https.
    for (const char *address : {"quorvexupdate_link", "file:///etc/hosts", "ftp://127.0.0.1/v.json"}) {
        int calls = 0;
        // Starts as something other than Failed, so the expected value can only come from the
        // callback.
        Status status = Status::UpToDate;
        checker.check(QUrl(QString::fromUtf8(address)), "1.0", [&](const UpdateChecker::Result &r) {
            ++calls;
            status = r.status;
        });
        // No event loop runs between check() and this line, so the callback must have been called
        // from within check().
        EXPECT_EQ(calls, 1) << address << ": answered at once, without a request";
        EXPECT_EQ(status, Status::Failed) << address;
    }
}

TEST(UpdateCheckerTest, ABodyTrickledForeverEndsAtTheTotalLimit)
{
    // A byte now and then keeps the transfer time-out from ever firing.
    testsupport::LoopbackHttpServer server;
    // The widening comes before the shift, as 1 << 40 does not fit an int. That much is never
    // sent, so the server does not end the body by itself.
    server.respondEndlessly(" ", 50, false, qint64(1) << 40);
    UpdateChecker checker;
    // Far below the ten seconds runCheck() waits, so an answer in time shows that this limit ended
    // the check.
    checker.setTotalLimitMs(400);
    const auto result = runCheck(checker, server.url("/v.json"), "1.0.0");
    ASSERT_TRUE(result.has_value()) << "the check never ended";
    EXPECT_EQ(result->status, Status::Failed);
    // A Failed result alone is not enough: the connection has to be closed too, not left
    // receiving.
    EXPECT_TRUE(testsupport::spinUntil([&] { return server.clientHungUp(); }));
}

TEST(UpdateCheckerTest, AnEndlessBodyIsCutOffSoonAfterTheCap)
{
    for (const bool chunked : {true, false}) {
        testsupport::LoopbackHttpServer server;
        // 256 MiB, which makes the bound below 16 MiB: room for the socket buffers, yet far less
        // than a client reading to the end would take.
        const qint64 limit = qint64(256) << 20;
        server.respondEndlessly(QByteArray(16 * 1024, ' '), 0, chunked, limit);
        UpdateChecker checker;
        const auto result = runCheck(checker, server.url("/v.json"), "1.0.0");
        ASSERT_TRUE(result.has_value()) << chunked;
        EXPECT_EQ(result->status, Status::Failed) << chunked;
        ASSERT_TRUE(testsupport::spinUntil([&] { return server.clientHungUp(); })) << chunked;
        // The client hung up while the server had sent the cap plus what
        // the loopback's socket buffers hold (a few MB), far from the limit.
        EXPECT_LT(server.bodyBytesSent(), limit / 16) << chunked << " " << server.bodyBytesSent();
    }
}
