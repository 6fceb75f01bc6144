// The DNS pane's flush through the real helper process, with a stand-in
// resolvectl under the helper's root.
#include "ui/maintenance/panes/MaintenanceDNSViewController.h"

#include "core/UserDefaults.h"
#include "helper/HelperHarness.h"
#include "privileged/ClientTestSupport.h"
#include "privileged/XPCUtil.h"
#include "support/TestSupport.h"

#include "../../shell/ShellTestEnvironment.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// One run from the button to the alert: what the helper finds on its side, and what the pane must
// tell and store afterwards.
struct RoadCase {
    const char *name;
    const char *resolvectl; // script body
    bool resolvedRuns;
    const char *dialog;
    const char *reason; // the alert's text
    const char *status;
    bool dated;
    // Zero leaves the helper reachable. Any other value becomes the installer's result and also
    // sends the client to a socket path with no helper behind it.
    int installFailure = 0; // the helper is missing and its install ends so
};

class DNSPaneRoad : public ::testing::TestWithParam<RoadCase>
{
protected:
    // Drops the client made by the test, so that it does not stay the main one after the fixture's
    // members are gone.
    void TearDown() override { XPCUtil::setMainForTesting(nullptr); }

    shelltest::ShellEnvironment env;
    clienttest::PrintedLines printed;
    helpertest::HelperProcess helper;
};

TEST_P(DNSPaneRoad, FlushFromTheButtonToTheAlert)
{
    const RoadCase &c = GetParam();
    helpertest::writeScript(helper.root() + QStringLiteral("/usr/bin/resolvectl"),
                            helper.folder() + QStringLiteral("/resolvectl.log"), QString::fromUtf8(c.resolvectl));
    // The file is put under the helper's root, not the machine's. Without it the flush must fail
    // even though the script would exit with 0.
    if (c.resolvedRuns)
        testsupport::writeFile(helper.root() + QStringLiteral("/run/systemd/resolve/io.systemd.Resolve"), QByteArray());
    ASSERT_TRUE(helper.start());
    auto installer = std::make_shared<clienttest::FakeInstaller>();
    installer->result = c.installFailure;
    // The real helper is started in every case; an install failure is played only by pointing the
    // client at another path.
    const QString socket = c.installFailure ? helper.folder() + QStringLiteral("/no-helper.sock") : helper.socketPath();
    auto configuration = clienttest::configuration(QStringLiteral("ZentidyPro"), socket, installer, printed);
    XPCUtil::setMainForTesting(XPCUtil::create(configuration));

    MaintenanceDNSViewController pane;
    pane.resize(760, 420);
    pane.viewWillAppear();
    // The spy is attached before the flush, so that no status signal can be missed.
    QSignalSpy status(&pane, &MaintenanceDNSViewController::DNSupdateCleanSizeText);
    pane.flushDNSAction(nullptr);
    // Nothing changes on the pane while the request is out.
    EXPECT_TRUE(env.dialogs.isEmpty());
    // The answer comes from another process, so the test runs the event loop until an alert
    // appears, for ten seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !env.dialogs.isEmpty(); }, 10000));
    EXPECT_EQ(env.dialogs.first().title, QString::fromUtf8(c.dialog));
    EXPECT_EQ(env.dialogs.first().text, QString::fromUtf8(c.reason));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), QString::fromUtf8(c.status));
    // The date is stored on success only, and the label checked below must agree with what is
    // stored.
    EXPECT_EQ(UserDefaults::standard()->contains(MaintenanceDNSViewController::dateKey()), c.dated);
    const QString shown = pane.findChild<QLabel *>(QStringLiteral("lastFlushValue"))->text();
    EXPECT_EQ(shown == QStringLiteral("No cleanup history"), !c.dated) << shown.toStdString();
}

// A failing tool's own output becomes the alert's text ("busy"). Both install results, 1010 and
// 1021, lead to the same explanation, so the user sees one message whether the installation was
// refused or failed.
INSTANTIATE_TEST_SUITE_P(
    Helper, DNSPaneRoad,
    ::testing::Values(
        RoadCase{"Flushed", "exit 0", true, "Clean Successfully", "", "Refresh DNS is complete!", true},
        RoadCase{"ToolFails", "echo busy; exit 1", true, "Clean Error", "busy", "Refresh DNS is Failed!", false},
        RoadCase{"NoCacheRuns", "exit 0", false, "Clean Error", "No DNS cache runs on this machine",
                 "Refresh DNS is Failed!", false},
        RoadCase{
            "HelperNotInstalled", "exit 0", true, "Clean Error",
            "The DNS cache was not flushed: the helper tool is not installed (its installation was refused or failed).",
            "Refresh DNS is Failed!", false, 1010},
        RoadCase{
            "InstallCancelled", "exit 0", true, "Clean Error",
            "The DNS cache was not flushed: the helper tool is not installed (its installation was refused or failed).",
            "Refresh DNS is Failed!", false, 1021}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
