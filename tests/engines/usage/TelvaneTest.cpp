/*
 * Checks that usage events leave the caller's thread and carry the right name, attributes and
 * button titles. The fixture installs a client that blocks inside logCustomEvent until release is
 * called, so a test can see that the sender has returned while its event is still pending. After
 * the release a test spins until count shows the event and only then reads the recorded list. The
 * tests of the event names and titles need no client.
 */
#include "engines/usage/TelvaneController.h"
#include "engines/usage/TelvaneEvent.h"

#include "core/AppModuleService.h"
#include "engines/metrics/System.h"
#include "platform/UsageReporter.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace {

// A client that holds every call until the test lets it go.
class GatedClient : public UsageReportingClient
{
public:
    void start() override {}
    void logCustomEvent(const QString &name, const QVariantMap &attributes) override
    {
        std::unique_lock lock(mutex);
        // Waiting gives up the mutex, so count and release can take it in the meantime. A call
        // that comes after release finds open already true and passes straight through.
        cv.wait(lock, [this] { return open; });
        events.append({name, attributes});
        // Written under the same lock as the event, so once count returns 1 this value is set too.
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    qsizetype count()
    {
        std::lock_guard lock(mutex);
        return events.size();
    }

    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    // Starts as true, so an expectation of false can hold only after a call has been recorded from
    // another thread.
    bool onMainThread = true;
    QList<QPair<QString, QVariantMap>> events;
};

class TelvaneTest : public ::testing::Test
{
protected:
    void SetUp() override { UsageReporter::setClient(client); }
    void TearDown() override
    {
        // Opens the gate even when a test stopped at an assertion before doing so, so that no
        // sender stays blocked in the client.
        client->release();
        UsageReporter::setClient(nullptr);
        AppModuleService::resetModulesForTesting();
    }
    testsupport::TestBundle bundle;
    std::shared_ptr<GatedClient> client = std::make_shared<GatedClient>();
};

} // namespace

TEST_F(TelvaneTest, SendingReturnsAtOnceAndTheEventCarriesFourAttributes)
{
    TelvaneController::telvane(TelvaneEvent::menuButton, "System Junk");
    // The gate is still shut, so nothing can have been recorded. A sender that waited for the
    // client would never let the test get this far.
    EXPECT_EQ(client->count(), 0) << "the caller never waits for the client";
    client->release();
    ASSERT_TRUE(testsupport::spinUntil([&] { return client->count() == 1; }));
    const auto &[name, attributes] = client->events.first();
    EXPECT_EQ(name, "MenuButtonEvent");
    EXPECT_EQ(
        attributes,
        QVariantMap({{"model", System::model()}, {"version", "1.0.0"}, {"email", "None"}, {"title", "System Junk"}}));
    EXPECT_FALSE(client->onMainThread);
}

TEST_F(TelvaneTest, TheSecondSenderBehavesAlike)
{
    // Opened before sending, because this test is about the content of the event and not about the
    // waiting.
    client->release();
    TelvaneService::telvane(TelvaneEvent::searchButton, "");
    ASSERT_TRUE(testsupport::spinUntil([&] { return client->count() == 1; }));
    EXPECT_EQ(client->events.first().first, "SearchEvent");
    EXPECT_EQ(client->events.first().second.value("title"), "");
}

TEST_F(TelvaneTest, AVersionThatIsMissingOrNotATextIsReportedAsSuch)
{
    // The version key is absent here and holds a number in the second call. Both cases have to
    // give the same replacement text.
    bundle.setInfo({{"File Name", "ZentidyPro"}, {"Company", "quorvex"}});
    EXPECT_EQ(TelvaneController::attributes("t").value("version"), "Get no version information");
    bundle.setInfo({{"File Name", "ZentidyPro"}, {"Company", "quorvex"}, {"CFBundleShortVersionString", qint64(2)}});
    EXPECT_EQ(TelvaneController::attributes("t").value("version"), "Get no version information");
}

TEST(TelvaneEventTest, NamesAreTheReportedTexts)
{
    // The spelling is irregular and part of the expectation: two names have a hyphen after RE, and
    // the last three lack the word Button.
    EXPECT_EQ(TelvaneEvent::menuButton, "MenuButtonEvent");
    EXPECT_EQ(TelvaneEvent::scanButton, "ScanButtonEvent");
    EXPECT_EQ(TelvaneEvent::reviewButton, "RE-ViewButtonEvent");
    EXPECT_EQ(TelvaneEvent::rescanButton, "RE-ScanButtonEvent");
    EXPECT_EQ(TelvaneEvent::backButton, "BackButtonEvent");
    EXPECT_EQ(TelvaneEvent::cleanButton, "CleanButtonEvent");
    EXPECT_EQ(TelvaneEvent::categoryButton, "CategoryButtonEvent");
    EXPECT_EQ(TelvaneEvent::changePathButton, "ChangePathEvent");
    EXPECT_EQ(TelvaneEvent::languageButton, "LanguageEvent");
    EXPECT_EQ(TelvaneEvent::searchButton, "SearchEvent");
}

TEST(TelvaneEventTest, TitleBuildersAppendTheirSuffixes)
{
    // An empty title still gets the whole suffix, including its leading space.
    EXPECT_EQ(TelvaneEvent::getMenuButtonName(""), " Menu Button");
    EXPECT_EQ(TelvaneEvent::getCleanButtonName("Trash Bins"), "Trash Bins Clean Button");
    EXPECT_EQ(TelvaneEvent::getBackButtonName("A"), "A Back Button");
    EXPECT_EQ(TelvaneEvent::getScanButtonName("A"), "A Scan Button");
    EXPECT_EQ(TelvaneEvent::getReScanButtonName("A"), "A Rescan Button");
    EXPECT_EQ(TelvaneEvent::getLanguageButtonName("Deutsch"), "Deutsch ChangePath Button");
}

TEST(TelvaneEventTest, ModuleBuildersReadTheFirstGenerationList)
{
    testsupport::TestBundle bundle;
    // A reference to the service's own list, so the assignment below changes what the builders
    // read. The reset at the end undoes it for later tests.
    QList<Module> &modules = AppModuleService::appModules();
    Module junk;
    junk.title = "Junk";
    Category logs;
    logs.title = "Logs";
    junk.categories = QList<Category>{logs};
    Module plain;
    plain.title = "Plain";
    modules = {junk, plain};
    EXPECT_EQ(TelvaneEvent::getReviewButtonName(0), "Junk Review Button");
    EXPECT_EQ(TelvaneEvent::getChangePathButtonName(1), "Plain ChangePath Button");
    EXPECT_EQ(TelvaneEvent::getSearchButtonName(0), "Junk search Button");
    EXPECT_EQ(TelvaneEvent::getCategoryScanButtonName(0, 0), "Logs Category Button");
    // The second module has no categories, so index 5 finds nothing and the title falls back to
    // None.
    EXPECT_EQ(TelvaneEvent::getCategoryScanButtonName(1, 5), "None Category Button");
    AppModuleService::resetModulesForTesting();
}
