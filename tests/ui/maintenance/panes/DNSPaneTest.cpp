// The DNS pane: its layout, the last-flush date and the helper's answers.
#include "ui/maintenance/panes/MaintenanceDNSViewController.h"

#include "core/UserDefaults.h"
#include "privileged/DeleteFilesProgressProtocol.h"

#include "../../shell/ShellTestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QSignalSpy>
#include <QThread>

#include <thread>

namespace {

// Finds a label at any depth by its object name and gives null when there is none.
QLabel *field(QWidget *pane, const char *name)
{
    return pane->findChild<QLabel *>(QLatin1String(name));
}

// Feeds replies straight to the pane's receiver, with no helper involved. The environment is
// declared before the pane, so it is ready when the pane is built and outlives it.
class DNSPaneTest : public ::testing::Test
{
protected:
    void SetUp() override { pane.resize(760, 420); }
    void show()
    {
        pane.viewWillAppear();
        QCoreApplication::processEvents();
    }
    void drain()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    shelltest::ShellEnvironment env;
    MaintenanceDNSViewController pane;
};

struct StoredCase {
    const char *name;
    QVariant stored; // invalid: nothing stored
    const char *shown;
};

class DNSLastFlush : public DNSPaneTest, public ::testing::WithParamInterface<StoredCase>
{};

TEST_P(DNSLastFlush, ShowsTheStoredDateOrNoHistory)
{
    // An invalid variant is not written at all, so that case tests a missing key and not an empty
    // value.
    if (GetParam().stored.isValid())
        UserDefaults::standard()->setValue(MaintenanceDNSViewController::dateKey(), GetParam().stored);
    // Shown only after the value is stored, since the pane has to pick it up when it appears.
    show();
    ASSERT_TRUE(field(&pane, "lastFlushValue"));
    EXPECT_EQ(field(&pane, "lastFlushValue")->text(), QString::fromUtf8(GetParam().shown));
    // The value begins where its label ends: the label is 120 wide, so the next free column is x =
    // 120.
    EXPECT_EQ(field(&pane, "lastFlushValue")->x(), 120);
    EXPECT_EQ(field(&pane, "lastFlushLabel")->width(), 120);
}

// The text "yesterday" does not convert to a date, so it counts as no history instead of showing
// an empty or broken date.
INSTANTIATE_TEST_SUITE_P(Defaults, DNSLastFlush,
                         ::testing::Values(StoredCase{"Nothing", QVariant(), "No cleanup history"},
                                           StoredCase{"LocalDate", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)),
                                                      "2024-03-05 14:07:09"},
                                           StoredCase{"NotADate", QStringLiteral("yesterday"), "No cleanup history"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Shows and updates the pane three times over; a layout that added labels without removing the old
// ones would exceed the counts of three and two.
TEST_F(DNSPaneTest, RepeatedLayoutsKeepThreeRecommendationsAndTwoFlushFields)
{
    for (int i = 0; i < 3; ++i) {
        show();
        pane.updateView();
        drain();
    }
    EXPECT_EQ(pane.featureInfoCustomView->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).size(), 3);
    EXPECT_EQ(pane.cleanInfoCustomView->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).size(), 2);
    EXPECT_EQ(pane.featureInfoCustomView->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).first()->text(),
              QStringLiteral("(1) Inability to connect to some websites."));
}

TEST_F(DNSPaneTest, SuccessStoresTheDateThenShowsIt)
{
    show();
    QSignalSpy status(&pane, &MaintenanceDNSViewController::DNSupdateCleanSizeText);
    // Set back by one second, so that the comparison holds even if the stored time loses its
    // milliseconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The reply arrives on the connection's thread.
    std::thread([receiver = pane.receiver()] { receiver->finishedWithResult(true, {}, -1); }).join();
    // The thread has been joined, so the reply is already delivered. No alert may exist yet,
    // because the pane acts on it only when its own thread handles events in drain().
    EXPECT_TRUE(env.dialogs.isEmpty());
    drain();
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].title, QStringLiteral("Clean Successfully"));
    const QDateTime stored = UserDefaults::standard()->value(MaintenanceDNSViewController::dateKey()).toDateTime();
    EXPECT_GE(stored, before);
    // The label is compared with the stored date itself, so both must come from the same moment.
    EXPECT_EQ(field(&pane, "lastFlushValue")->text(), stored.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), QStringLiteral("Refresh DNS is complete!"));
}

// A failed flush must leave the last successful date alone, both in the defaults and on the label,
// while still raising the alert and the status text.
TEST_F(DNSPaneTest, FailureKeepsTheEarlierDate)
{
    const QDateTime earlier(QDate(2023, 1, 2), QTime(3, 4, 5));
    UserDefaults::standard()->setValue(MaintenanceDNSViewController::dateKey(), earlier);
    show();
    QSignalSpy status(&pane, &MaintenanceDNSViewController::DNSupdateCleanSizeText);
    pane.receiver()->finishedWithResult(false, {{QStringLiteral("Error"), {}}}, -1);
    drain();
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].title, QStringLiteral("Clean Error"));
    EXPECT_EQ(UserDefaults::standard()->value(MaintenanceDNSViewController::dateKey()).toDateTime(), earlier);
    EXPECT_EQ(field(&pane, "lastFlushValue")->text(), QStringLiteral("2023-01-02 03:04:05"));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), QStringLiteral("Refresh DNS is Failed!"));
}

TEST_F(DNSPaneTest, OtherRepliesAndAGonePaneChangeNothing)
{
    show();
    auto receiver = pane.receiver();
    // A progress reply is not an end result, so it raises no alert.
    receiver->processedWithUrl(QStringLiteral("/x"), 1, -1);
    drain();
    EXPECT_TRUE(env.dialogs.isEmpty());
    {
        auto *gone = new MaintenanceDNSViewController;
        // The test holds the receiver beyond the pane's deletion, as a connection with a request
        // still out would.
        auto late = gone->receiver();
        delete gone;
        late->finishedWithResult(true, {}, -1);
    }
    // Runs whatever the late reply may have queued; nothing of it may reach the deleted pane.
    drain();
    EXPECT_TRUE(env.dialogs.isEmpty());
    // Even a successful reply stores no date once its pane is gone.
    EXPECT_FALSE(UserDefaults::standard()->contains(MaintenanceDNSViewController::dateKey()));
}

} // namespace

namespace {

struct SilentCase {
    const char *name;
    bool installFailed; // else a finish without any row (refused, or no answer in time)
    const char *reason;
};

class DNSSilentFailure : public DNSPaneTest, public ::testing::WithParamInterface<SilentCase>
{};

// A failure that carries no word of its own still tells the user why.
TEST_P(DNSSilentFailure, IsToldWithItsReason)
{
    const SilentCase &c = GetParam();
    show();
    QSignalSpy status(&pane, &MaintenanceDNSViewController::DNSupdateCleanSizeText);
    // The two ways to fail without a message: the installation ends with an error code, or the
    // request finishes as failed with an empty result.
    if (c.installFailed)
        pane.receiver()->installFailWithError(QStringLiteral("1021"), -1);
    else
        pane.receiver()->finishedWithResult(false, {}, -1);
    drain();
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].title, QStringLiteral("Clean Error"));
    // The texts differ between the two cases, so the user can tell a helper that is not installed
    // from one that refuses or does not answer.
    EXPECT_EQ(env.dialogs[0].text, QString::fromUtf8(c.reason));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), QStringLiteral("Refresh DNS is Failed!"));
    EXPECT_FALSE(UserDefaults::standard()->contains(MaintenanceDNSViewController::dateKey()));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DNSSilentFailure,
    ::testing::Values(
        SilentCase{"InstallFailed", true,
                   "The DNS cache was not flushed: the helper tool is not installed (its installation was refused or "
                   "failed)."},
        SilentCase{"NoRow", false,
                   "The DNS cache was not flushed: you are not authorized, or the helper tool is not answering."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
