/*
 * Checks the speed page, from its text rules up to whole runs of a speed test. Two plain tests
 * cover the signal verdict and the reading of tool output in pieces. The others use a fixture with
 * a fake backend, a folder holding a wireless status file, and small shell scripts run as the
 * speed tool. The lines a script prints end up in the page's labels, and its end is announced by a
 * signal that the tests wait for. Detail values come from workers, so reading them from the page
 * needs a running event loop.
 */
#include "FakeWifi.h"
#include "ShellTestEnvironment.h"

#include "engines/wifi/WiFiInfo.h"
#include "ui/wifi/SpeedTestOutput.h"
#include "ui/wifi/WIFINetworkSpeedViewController.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Values = SpeedTestOutput::Values;

TEST(WifiSignal, VerdictByStrictBounds)
{
    // Above -80 is Good, above -150 is Not Good, and -150 or lower is Bad, so the bounds
    // themselves fall to the worse side: -79 is Good, -80 is not. The text must be a whole number;
    // "+12" is accepted and keeps its sign, while "-7.5", an empty text and no value at all give
    // Unknown.
    const QList<std::pair<std::optional<QString>, QString>> cases{
        {QStringLiteral("-79"), QStringLiteral("-79 (Good)")},
        {QStringLiteral("0"), QStringLiteral("0 (Good)")},
        {QStringLiteral("-80"), QStringLiteral("-80 (Not Good)")},
        {QStringLiteral("-149"), QStringLiteral("-149 (Not Good)")},
        {QStringLiteral("-150"), QStringLiteral("-150 (Bad)")},
        {QStringLiteral("+12"), QStringLiteral("+12 (Good)")},
        {QStringLiteral("-7.5"), QStringLiteral("Unknown")},
        {QStringLiteral("strong"), QStringLiteral("Unknown")},
        {QStringLiteral(""), QStringLiteral("Unknown")},
        {std::nullopt, QStringLiteral("Unknown")},
    };
    for (const auto &[signal, expected] : cases)
        EXPECT_EQ(WIFINetworkSpeedViewController::signalText(signal), expected)
            << signal.value_or("none").toStdString();
}

TEST(SpeedTestOutput, LinesAreTakenWholeAndByTheirLabel)
{
    struct Case {
        QList<QByteArray> chunks;
        std::optional<QString> download, upload, delay;
    };
    // In the cut case the three pieces join to "Download: 50 Mbit/s"; read one by one they would
    // lose the label or turn 50 into 5. A label with nothing but blanks after its colon sets no
    // field. A line with bytes that are not valid UTF-8 is dropped, and the Upload line after it
    // is still read.
    const QList<Case> cases{
        {{"Download: 93.1 Mbit/s\n"}, QStringLiteral("93.1 Mbit/s"), {}, {}},
        {{"Upload: 20 Mbit/s\n"}, {}, QStringLiteral("20 Mbit/s"), {}},
        {{"Ping: 12.5 ms\n"}, {}, {}, QStringLiteral("12.5 ms")},
        // A line cut across pieces waits for its end.
        {{"Down", "load: 5", "0 Mbit/s\n"}, QStringLiteral("50 Mbit/s"), {}, {}},
        // Several lines in one piece each go to their own field.
        {{"Ping: 9 ms\nDownload: 70 Mbit/s\nUpload: 30 Mbit/s\n"},
         QStringLiteral("70 Mbit/s"),
         QStringLiteral("30 Mbit/s"),
         QStringLiteral("9 ms")},
        {{"ms without colon\n", "Download:\n", "Download:   \n"}, {}, {}, {}},
        {{"Download: \xff\xfe Mbit/s\n", "Upload: 1 Mbit/s\n"}, {}, QStringLiteral("1 Mbit/s"), {}},
        // The last line without a line end still counts at the end.
        {{"Upload: 7 Mbit/s"}, {}, QStringLiteral("7 Mbit/s"), {}},
    };
    for (const Case &c : cases) {
        SpeedTestOutput output;
        Values got;
        // One piece may complete some fields and not others, so the results are gathered field by
        // field; plain assignment would wipe a value from an earlier piece with an empty one.
        auto merge = [&got](const Values &v) {
            if (v.download)
                got.download = v.download;
            if (v.upload)
                got.upload = v.upload;
            if (v.delay)
                got.delay = v.delay;
        };
        for (const QByteArray &chunk : c.chunks)
            merge(output.append(chunk));
        // This has to come after the last piece: it hands out a final line that had no line end,
        // such as "Upload: 7 Mbit/s".
        merge(output.finish());
        const std::string name = c.chunks.join("|").toStdString();
        EXPECT_EQ(got.download, c.download) << name;
        EXPECT_EQ(got.upload, c.upload) << name;
        EXPECT_EQ(got.delay, c.delay) << name;
    }
}

class SpeedPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        backend = std::make_shared<FakeWifiBackend>();
        auto station = FakeWifiBackend::station(QStringLiteral("wlan0"), QStringLiteral("Cafe"));
        backend->states.append(station);
        const QString root = dir.filePath(QStringLiteral("root"));
        QDir().mkpath(root + QStringLiteral("/proc/net"));
        QFile wireless(root + QStringLiteral("/proc/net/wireless"));
        ASSERT_TRUE(wireless.open(QIODevice::WriteOnly));
        // The page's signal value comes from this file: the level column reads "-61." and the page
        // shows "-61 (Good)". The file is closed before the sources are set, so its text is on
        // disk by the time it is read.
        wireless.write("Inter-| sta-|   Quality        |\n face | tus | link level noise |\n"
                       " wlan0: 0000   54.  -61.  -256        0      0      0      0      0        0\n");
        wireless.close();
        files = std::make_shared<FakeHostFiles>(root);
        WiFiInfo::setDefaultSources(backend, files);
    }
    // TearDown runs even when an ASSERT ends a test body early, so clearing the static program and
    // time limit here keeps them from reaching the next test.
    void TearDown() override
    {
        WiFiInfo::setDefaultSources(nullptr, nullptr);
        WIFINetworkSpeedViewController::setSpeedTestProgramForTesting(std::nullopt);
        WIFINetworkSpeedViewController::setSpeedTestTimeLimitForTesting(std::nullopt);
    }

    // The counter gives each script a name of its own, speedtest-1, then speedtest-2, so one test
    // can have several at once. The body follows the shell line, and closing the file flushes it
    // before it can be run.
    QString writeProgram(const QByteArray &body)
    {
        const QString path = dir.filePath(QStringLiteral("speedtest-%1").arg(++programs));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    static bool waitUntil(const std::function<bool()> &done, int ms = 10000)
    {
        const QDeadlineTimer deadline(ms);
        // Each pass handles waiting events, which is how results from workers reach the page. The
        // condition is asked once more after the loop, so a change made in the last pass still
        // counts, and a timeout returns false.
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    shelltest::ShellEnvironment env;
    QTemporaryDir dir;
    std::shared_ptr<FakeWifiBackend> backend;
    std::shared_ptr<FakeHostFiles> files;
    QStringList alerts() const
    {
        QStringList out;
        for (const auto &d : env.dialogs)
            out.append(d.title + QStringLiteral(" / ") + d.text);
        return out;
    }
    int programs = 0;
};

TEST_F(SpeedPage, ShowsTheNetworkAndFillsTheDetailsInTheBackground)
{
    WIFINetworkSpeedViewController page;
    page.resize(700, 420);
    page.show();
    EXPECT_EQ(page.wifiNameTextField->text(), QStringLiteral("Cafe"));
    for (QLabel *field : {page.downloadTextField.data(), page.uploadTextField.data(), page.delayTextField.data()})
        EXPECT_EQ(field->text(), QStringLiteral("----"));

    auto value = [&page](const QString &title) {
        auto *label = page.wifiInfoCustomView->findChild<QLabel *>(QStringLiteral("value:") + title);
        return label ? label->text() : QStringLiteral("<none>");
    };
    // Each value is read on a worker of its own and arrives when it is ready.
    auto filled = [&value](const QString &title) {
        waitUntil([&] { return !value(title).isEmpty(); });
        return value(title);
    };
    EXPECT_EQ(filled(QStringLiteral("Signal")), QStringLiteral("-61 (Good)"));
    EXPECT_EQ(filled(QStringLiteral("Mac Address")), QStringLiteral("11:22:33:44:55:66"));
    // No address on the interface: what needs one says so.
    EXPECT_EQ(filled(QStringLiteral("IP")), QStringLiteral("Unknown"));
    EXPECT_EQ(filled(QStringLiteral("Connecting Device")), QStringLiteral("0"));

    // The top pair is IP and Signal, the bottom pair Gateway and Mac Address.
    auto caption = [&page](const QString &title) {
        return page.wifiInfoCustomView->findChild<QLabel *>(QStringLiteral("caption:") + title)->geometry();
    };
    EXPECT_EQ(caption(QStringLiteral("IP")).y(), 0);
    EXPECT_EQ(caption(QStringLiteral("IP")).x(), 0);
    EXPECT_GT(caption(QStringLiteral("Signal")).x(), 0);
    EXPECT_EQ(caption(QStringLiteral("Signal")).y(), 0);
    EXPECT_EQ(caption(QStringLiteral("Gateway")).y(), 84);
    EXPECT_EQ(caption(QStringLiteral("Mac Address")).y(), 84);
}

TEST_F(SpeedPage, WithoutWifiEveryDetailSaysUnknown)
{
    backend->states.clear();
    for (const QString &title : {QStringLiteral("IP"), QStringLiteral("Signal"), QStringLiteral("Subnet Mask"),
                                 QStringLiteral("Gateway"), QStringLiteral("Mac Address"), QStringLiteral("Other")})
        EXPECT_EQ(WIFINetworkSpeedViewController::getInfo(title), QStringLiteral("Unknown")) << title.toStdString();
    EXPECT_EQ(WIFINetworkSpeedViewController::getInfo(QStringLiteral("Connecting Device")), QStringLiteral("0"));
    EXPECT_FALSE(WiFiInfo::getWIFIName().has_value());
}

// Without a Wi-Fi device every detail reads "Unknown": one line under them
// says what is missing and why; with a device it is not there.
struct NoWifiCase {
    const char *name;
    bool service;
    bool device;
    QString line; // empty: no line
};

class SpeedPageWithoutWifi : public SpeedPage, public ::testing::WithParamInterface<NoWifiCase>
{};

TEST_P(SpeedPageWithoutWifi, SaysWhyTheDetailsAreUnknown)
{
    const NoWifiCase &c = GetParam();
    // The backend is changed before the page is created, so the page meets this state from the
    // start. The line must be visible exactly when the case has a text, and must begin no higher
    // than the bottom of the download figure.
    backend->service = c.service;
    if (!c.device)
        backend->states.clear();
    WIFINetworkSpeedViewController page;
    page.resize(700, 420);
    page.show();
    ASSERT_TRUE(page.noWifiTextField);
    EXPECT_EQ(page.noWifiTextField->isVisible(), !c.line.isEmpty());
    if (!c.line.isEmpty()) {
        EXPECT_EQ(page.noWifiTextField->text(), c.line);
        EXPECT_GE(page.noWifiTextField->y(), page.downloadTextField->geometry().bottom());
    }
}

// The last argument puts each case's name into the full test name, where GoogleTest allows only
// letters, digits and underscores, so these names have no spaces. They also have to differ from
// one another.
INSTANTIATE_TEST_SUITE_P(Cases, SpeedPageWithoutWifi,
                         ::testing::Values(NoWifiCase{"WithADevice", true, true, {}},
                                           NoWifiCase{"WithoutADevice", true, false, WiFiInfo::noDeviceText()},
                                           NoWifiCase{"WithoutTheService", false, false, WiFiInfo::noServiceText()}),
                         [](const ::testing::TestParamInfo<NoWifiCase> &info) { return std::string(info.param.name); });

TEST_F(SpeedPage, OneRefreshTimerWhileShownNoneWhenHidden)
{
    WIFINetworkSpeedViewController page;
    page.show();
    page.SwitchLanguage();
    page.SwitchLanguage();
    ASSERT_TRUE(page.timer);
    EXPECT_TRUE(page.timer->isActive());
    EXPECT_EQ(page.timer->interval(), 300000);
    QCoreApplication::processEvents();
    // 300000 ms is five minutes. If showing the page or switching the language left an extra
    // refresh timer running, the sum would exceed 1; filtering by interval keeps unrelated timers
    // out of the count.
    int active = 0;
    for (QTimer *t : page.findChildren<QTimer *>())
        active += t->isActive() && t->interval() == 300000;
    EXPECT_EQ(active, 1);
    page.hide();
    EXPECT_FALSE(page.timer->isActive());
}

TEST_F(SpeedPage, ATestFillsTheValuesAndRunsOneAtATime)
{
    WIFINetworkSpeedViewController::setSpeedTestProgramForTesting(
        writeProgram("echo 'Ping: 11.0 ms'\nsleep 0.2\necho 'Download: 80.5 Mbit/s'\necho 'Upload: 20.25 Mbit/s'\n"));
    WIFINetworkSpeedViewController page;
    page.show();
    QSignalSpy ended(&page, &WIFINetworkSpeedViewController::speedTestEnded);
    page.testSpeed();
    EXPECT_TRUE(page.isTesting());
    page.testSpeed(); // ignored while one runs
    ASSERT_TRUE(ended.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(page.isTesting());
    EXPECT_EQ(page.delayTextField->text(), QStringLiteral("11.0 ms"));
    EXPECT_EQ(page.downloadTextField->text(), QStringLiteral("80.5 Mbit/s"));
    EXPECT_EQ(page.uploadTextField->text(), QStringLiteral("20.25 Mbit/s"));
    EXPECT_TRUE(alerts().isEmpty());
    // Shown again, the values stay.
    page.hide();
    page.show();
    EXPECT_EQ(page.downloadTextField->text(), QStringLiteral("80.5 Mbit/s"));
}

// Every figure is whole inside its label at the sizes the window gives
// the page: "94.27 Mbit/s" never reads "4.27".
TEST_F(SpeedPage, EveryFigureFitsItsLabel)
{
    const auto fits = [](const QLabel *label) {
        return QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width();
    };
    // The right column of the window at its least (900 wide) and wider.
    for (const QSize size : {QSize(620, 420), QSize(760, 520), QSize(1000, 600)}) {
        SCOPED_TRACE(size.width());
        WIFINetworkSpeedViewController page;
        page.resize(size);
        page.show();
        page.showValues({.download = QStringLiteral("94.27 Mbit/s"),
                         .upload = QStringLiteral("931.05 Mbit/s"),
                         .delay = QStringLiteral("18.4 ms")});
        for (QLabel *field : {page.downloadTextField.data(), page.uploadTextField.data(), page.delayTextField.data()}) {
            EXPECT_TRUE(fits(field)) << field->text().toStdString() << " in " << field->contentsRect().width();
            // Never onto the column beside it.
            EXPECT_LE(field->geometry().right(), page.width());
        }
        // From left to right the order is delay, download, upload. The strict comparison means
        // that neighbouring fields share no pixel column.
        EXPECT_LT(page.delayTextField->geometry().right(), page.downloadTextField->geometry().left());
        EXPECT_LT(page.downloadTextField->geometry().right(), page.uploadTextField->geometry().left());

        // The details arrive from workers, and an empty label fits at any width, so the check
        // waits until each label has text. Measured earlier, it would pass without testing
        // anything.
        ASSERT_TRUE(waitUntil([&] {
            const auto values = page.wifiInfoCustomView->findChildren<QLabel *>();
            return std::all_of(values.begin(), values.end(), [](QLabel *l) { return !l->text().isEmpty(); });
        }));
        for (const QString &title : page.wifiInfo) {
            auto *caption = page.wifiInfoCustomView->findChild<QLabel *>(QStringLiteral("caption:") + title);
            auto *value = page.wifiInfoCustomView->findChild<QLabel *>(QStringLiteral("value:") + title);
            ASSERT_TRUE(caption && value) << title.toStdString();
            EXPECT_TRUE(fits(caption)) << caption->text().toStdString();
            EXPECT_TRUE(fits(value)) << value->text().toStdString();
            EXPECT_LE(caption->geometry().right(), value->geometry().left()) << title.toStdString();
        }
    }
}

TEST_F(SpeedPage, ATestPastItsTimeLimitIsStoppedAndSaysSo)
{
    // exec replaces the shell with sleep, so the process that gets stopped is the sleep itself and
    // no child is left behind. The limit of 1.5 s leaves time for the Ping line to arrive first.
    // The 20 s wait below is shorter than the 30 s sleep, so a normal end of the script cannot
    // satisfy it.
    WIFINetworkSpeedViewController::setSpeedTestProgramForTesting(writeProgram("echo 'Ping: 5 ms'\nexec sleep 30\n"));
    WIFINetworkSpeedViewController::setSpeedTestTimeLimitForTesting(std::chrono::milliseconds(1500));
    WIFINetworkSpeedViewController page;
    page.show();
    QSignalSpy ended(&page, &WIFINetworkSpeedViewController::speedTestEnded);
    page.testSpeed();
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_FALSE(page.isTesting());
    EXPECT_EQ(page.delayTextField->text(), QStringLiteral("5 ms"));
    EXPECT_EQ(page.downloadTextField->text(), QStringLiteral("----"));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first(), QStringLiteral("Error / The speed test took too long and was stopped."));
}

TEST_F(SpeedPage, AMissingOrFailingToolGivesThePageBackAndSaysSo)
{
    // The first path does not exist, so nothing starts; the second script starts, writes to
    // standard error and exits with 1. The two failures get different messages.
    const QList<std::pair<QString, QString>> cases{
        {dir.filePath(QStringLiteral("missing")), QStringLiteral("The speed test could not be started.")},
        {writeProgram("echo 'Error: no route' >&2\nexit 1\n"),
         QStringLiteral("The speed test could not reach its server. Check the network connection.")},
    };
    for (const auto &[program, message] : cases) {
        env.dialogs.clear();
        WIFINetworkSpeedViewController::setSpeedTestProgramForTesting(program);
        WIFINetworkSpeedViewController page;
        page.show();
        QSignalSpy ended(&page, &WIFINetworkSpeedViewController::speedTestEnded);
        page.testSpeed();
        // A program that cannot be started may end the test inside testSpeed, before wait is
        // reached, so a signal already counted is accepted too.
        ASSERT_TRUE(ended.count() == 1 || ended.wait(10000)) << program.toStdString();
        EXPECT_FALSE(page.isTesting());
        EXPECT_EQ(page.downloadTextField->text(), QStringLiteral("----"));
        EXPECT_EQ(alerts(), QStringList{QStringLiteral("Error / ") + message}) << program.toStdString();
    }
}

} // namespace
