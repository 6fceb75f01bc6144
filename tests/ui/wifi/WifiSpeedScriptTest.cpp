/*
 * Runs the speed test script as a child process and checks what it prints, its exit code and its
 * error text. One test points it at a small Python HTTP server on the loopback interface, the
 * other at addresses that cannot work. Both go through one helper that sets the script's
 * environment, waits for it to end and hands back the captured results. Both need python3 and are
 * skipped without it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A server of the two routes the script uses; it prints its port, then
// serves until killed. /__up counts the bytes it read.
const char *kServer = R"(
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        n = int(self.path.split("bytes=")[1]) if "bytes=" in self.path else 0
        self.send_response(200); self.send_header("Content-Length", str(n)); self.end_headers()
        self.wfile.write(b"x" * n)
    def do_POST(self):
        n = int(self.headers.get("Content-Length", 0)); self.rfile.read(n)
        self.send_response(200); self.send_header("Content-Length", "0"); self.end_headers()
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

struct ScriptRun {
    // Stays -1 when the script fails to start or does not finish in time, which matches neither
    // the 0 nor the 1 that the tests expect.
    int exitCode = -1;
    QStringList lines;
    QString error;
};

ScriptRun runScript(const QString &url)
{
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Drops a value inherited from the caller's shell, so that a null url really means the
    // variable is unset.
    env.remove(QStringLiteral("ZENTIDY_SPEEDTEST_URL"));
    if (!url.isNull())
        env.insert(QStringLiteral("ZENTIDY_SPEEDTEST_URL"), url);
    env.insert(QStringLiteral("ZENTIDY_SPEEDTEST_SECONDS"), QStringLiteral("1"));
    env.insert(QStringLiteral("ZENTIDY_SPEEDTEST_DOWN_BYTES"), QStringLiteral("2000000"));
    env.insert(QStringLiteral("ZENTIDY_SPEEDTEST_UP_BYTES"), QStringLiteral("1000000"));
    env.insert(QStringLiteral("ZENTIDY_SPEEDTEST_TIMEOUT"), QStringLiteral("5"));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral(ZENTIDY_SPEEDTEST_SCRIPT), {});
    ScriptRun run;
    // Also returns false if the script could not be started; the QProcess destructor kills a
    // script that is still running.
    if (!script.waitForFinished(60000))
        return run;
    run.exitCode = script.exitCode();
    // The newline after the last line would otherwise add an empty entry, turning three lines into
    // four.
    run.lines = QString::fromUtf8(script.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.error = QString::fromUtf8(script.readAllStandardError());
    return run;
}

class SpeedScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            GTEST_SKIP() << "python3 is not installed";
    }
};

TEST_F(SpeedScript, PrintsTheDelayAndBothSpeedsOneLineEach)
{
    QProcess server;
    server.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kServer)});
    // The port is printed only after the socket is bound and listening, so once it can be read the
    // script can connect.
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const QString port = QString::fromUtf8(server.readLine()).trimmed();
    ASSERT_FALSE(port.isEmpty());

    const ScriptRun run = runScript(QStringLiteral("http://127.0.0.1:%1").arg(port));
    // serve_forever() does not return by itself, so the server is stopped here, before an ASSERT
    // below can leave the test.
    server.kill();
    server.waitForFinished();

    EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
    ASSERT_EQ(run.lines.size(), 3) << run.lines.join(QLatin1Char('|')).toStdString();
    const QList<QRegularExpression> shapes{QRegularExpression(QStringLiteral("^Ping: [0-9.]+ ms$")),
                                           QRegularExpression(QStringLiteral("^Download: [0-9.]+ Mbit/s$")),
                                           QRegularExpression(QStringLiteral("^Upload: [0-9.]+ Mbit/s$"))};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(shapes[i].match(run.lines[i]).hasMatch()) << run.lines[i].toStdString();
        // Something was measured: no speed of nothing.
        const double value = run.lines[i].section(QLatin1Char(' '), 1, 1).toDouble();
        EXPECT_GT(value, 0.0) << run.lines[i].toStdString();
    }
}

TEST_F(SpeedScript, FailsCleanlyWithoutAServerOrANetwork)
{
    // A port nothing listens on: take a free one and let it go.
    QProcess probe;
    probe.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import socket;s=socket.socket();s.bind(('127.0.0.1',0));"
                                "print(s.getsockname()[1])")});
    // The probe must have exited before its port is used, since its exit is what closes the
    // socket.
    ASSERT_TRUE(probe.waitForFinished(10000));
    const QString port = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();

    // The null QString leaves the URL variable unset; the others give a non-HTTP scheme and the
    // released port.
    for (const QString &url :
         {QString(), QStringLiteral("ftp://example"), QStringLiteral("http://127.0.0.1:%1").arg(port)}) {
        const ScriptRun run = runScript(url);
        EXPECT_EQ(run.exitCode, 1) << url.toStdString();
        EXPECT_TRUE(run.error.startsWith(QStringLiteral("Error: "))) << run.error.toStdString();
        EXPECT_FALSE(run.lines.join(QString()).contains(QStringLiteral("Download"))) << url.toStdString();
    }
}

} // namespace
