/*
 * Checks the list of remembered and nearby Wi-Fi networks against a fake wireless backend and a
 * store kept in a temporary folder. The first test feeds hand-made answers to the grouping
 * function; the others share a fixture that opens the list in history mode (kind 1) and hands it
 * an answer naming Home and Cafe. A typical test calls a row action, waits for the list's change
 * signal, then compares the shown row, the stored entry, the dialogs and the joins the backend
 * recorded. The fakes are static, so they are set before a screen is made and removed after it is
 * gone.
 */
#include "FakeWifi.h"
#include "ShellTestEnvironment.h"

#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "engines/wifi/WIFIService.h"
#include "engines/wifi/WiFiInfo.h"
#include "ui/kit/Button.h"
#include "ui/kit/TableView.h"
#include "ui/wifi/WIFIInfoDetailDD.h"
#include "ui/wifi/WIFIInfoViewController.h"
#include "ui/wifi/WIFIWindowEjectViewController.h"
#include "ui/wifi/WifiScenes.h"
#include "ui/wifi/WifiSystemCheck.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Row = WIFIInfos::Row;

// Builds an answer in the helper's form: a network name or an address mapped to a list of
// positions. Here the list holds one position per key, and keys with the same position belong
// together, so {"Home", 3} and an address at 3 describe one network.
Folders answer(std::initializer_list<std::pair<const char *, qint64>> entries)
{
    Folders folders;
    for (const auto &[key, position] : entries)
        folders.insert(QString::fromUtf8(key), {position});
    return folders;
}

TEST(KnownNetworkAnswer, GroupsNamesWithTheirAddresses)
{
    struct Case {
        const char *name;
        Folders folders;
        WIFIService::SsidMap expected;
    };
    // In the first case position 3 has the name Home and two addresses, and the result keeps the
    // one ending in 01. In the second, Lonely sits alone at position 1 and drops out, while Home
    // and its address meet at 2. In the last, Home has an empty position list, so the address at 5
    // finds no name and the result is empty.
    const QList<Case> cases{
        {"one network, two addresses",
         answer({{"Home", 3}, {"aa:bb:cc:dd:ee:01", 3}, {"aa:bb:cc:dd:ee:02", 3}}),
         {{"Home", "aa:bb:cc:dd:ee:01"}}},
        {"a name alone gives nothing",
         answer({{"Lonely", 1}, {"Home", 2}, {"aa:bb:cc:dd:ee:01", 2}}),
         {{"Home", "aa:bb:cc:dd:ee:01"}}},
        {"five colons are an address", answer({{"Cafe", 0}, {"1:2:3:4:5:6", 0}}), {{"Cafe", "1:2:3:4:5:6"}}},
        {"other colon counts are names",
         answer({{"a:b", 4}, {"11:22:33:44:55:66", 4}}),
         {{"a:b", "11:22:33:44:55:66"}}},
        {"empty answer", Folders(), {}},
        {"an empty value is skipped", Folders{{"Home", {}}, {"11:22:33:44:55:66", {5}}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WIFIInfoViewController::groupKnownNetworks(c.folders), c.expected) << c.name;
}

class KnownNetworks : public ::testing::Test
{
protected:
    // The order matters: the store's location and the fake sources are set before the controller
    // is made, its view is loaded before its data, and the answer comes last. Afterwards the list
    // holds Home and Cafe and is no longer loading, which is the state the tests start from.
    void SetUp() override
    {
        registerWifiScenes();
        PasswordContainer::setDefaultCostsForTesting(PasswordContainer::Costs{1, 8192, 1024});
        const QString templ = env.temp.filePath(QStringLiteral("WIFI.plist"));
        ASSERT_TRUE(testsupport::writePlist(templ, QVariantMap{{QStringLiteral("WIFI"), QVariantList()}}));
        WIFIService::setLocations(env.temp.filePath(QStringLiteral("app")), templ);
        backend = std::make_shared<FakeWifiBackend>();
        backend->states.append(FakeWifiBackend::station(QStringLiteral("wlan0"), QStringLiteral("Home")));
        backend->scans.insert(QStringLiteral("wlan0"),
                              {FakeWifiBackend::network("Home", "aa:bb:cc:dd:ee:01"),
                               FakeWifiBackend::network("Cafe", "aa:bb:cc:dd:ee:02")});
        WiFiInfo::setDefaultSources(backend, std::make_shared<FakeHostFiles>(env.temp.path()));
        screen = std::make_unique<WIFIInfoViewController>();
        screen->kind = 1;
        screen->resize(820, 480);
        screen->loadViewIfNeeded();
        screen->initData();
        screen->reloadTableView();
        // The helper's answer: two remembered networks.
        screen->finished(true, answer({{"Home", 0}, {"aa:bb:cc:dd:ee:01", 0}, {"Cafe", 1}, {"aa:bb:cc:dd:ee:02", 1}}),
                         -1);
    }
    // The screen goes first, while the fake sources it was built on are still set. The other calls
    // clear static overrides; left in place they would carry over to the next test in the same
    // process.
    void TearDown() override
    {
        screen.reset();
        WiFiInfo::setDefaultSources(nullptr, nullptr);
        PasswordContainer::setDefaultCostsForTesting(std::nullopt);
        WifiSystemCheck::setRestrictedForTesting(std::nullopt);
    }

    // Goes through the service and not the screen, so a value found here was saved and not merely
    // shown. A failed read is reported with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    QVariantList stored()
    {
        auto [dict, ok, message] = WIFIService::decrytWifiPlistInfo();
        EXPECT_TRUE(ok) << message.toStdString();
        return dict.value(QStringLiteral("WIFI")).toList();
    }
    QVariantMap storedEntry(const QString &ssid)
    {
        for (const QVariant &e : stored())
            if (e.toMap().value(QStringLiteral("SSID")).toString() == ssid)
                return e.toMap();
        return {};
    }
    // The row is shared with the screen, not copied: a password set through it is the one
    // connectToWiFiAction later joins with. An unlisted network gives null, and the tests
    // dereference the result directly, so the name has to be in the list.
    Row row(const QString &ssid)
    {
        for (const Row &r : screen->shownRows())
            if (r->ssid == ssid)
                return r;
        return nullptr;
    }
    // Counts networks from 0, the numbering the row actions take. The table has a heading above
    // them, so the matching table row is this index plus one: network 0 is table row 1.
    int index(const QString &ssid)
    {
        const QList<Row> rows = screen->shownRows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->ssid == ssid)
                return i;
        return -1;
    }
    // Meant to be called straight after an action. The spy is connected only here, so it sees
    // signals sent once wait runs the event loop; one sent during the action itself does not
    // count. Returns false after 5 seconds without a signal.
    bool waitForChange()
    {
        QSignalSpy changed(screen.get(), &WIFIInfoViewController::listChanged);
        return changed.wait(5000);
    }
    WIFISweepTableCellView *cell(int tableRow)
    {
        return qobject_cast<WIFISweepTableCellView *>(screen->detailDD->viewFor(screen->detailTableView, tableRow));
    }

    shelltest::ShellEnvironment env;
    std::shared_ptr<FakeWifiBackend> backend;
    std::unique_ptr<WIFIInfoViewController> screen;
};

TEST_F(KnownNetworks, TheAnswerFillsTheStoreAndTheTable)
{
    ASSERT_EQ(screen->shownRows().size(), 2);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(storedEntry(QStringLiteral("Cafe")).value(QStringLiteral("MacAddress")),
              QStringLiteral("aa:bb:cc:dd:ee:02"));
    EXPECT_EQ(screen->detailDD->numberOfRows(nullptr), 3);
    EXPECT_EQ(screen->detailDD->viewFor(screen->detailTableView, 3), nullptr);

    WIFISweepTableCellView *heading = cell(0);
    EXPECT_EQ(heading->row, -1);
    EXPECT_EQ(heading->titleTextField->text(), SwitchLanguageService::getLocalString(QStringLiteral("WiFi Name")));
    EXPECT_TRUE(heading->isShowPasswordBtn->isHidden());
    EXPECT_EQ(screen->detailDD->heightOfRow(nullptr, 0), 48);

    WIFISweepTableCellView *home = cell(index(QStringLiteral("Home")) + 1);
    EXPECT_EQ(home->titleTextField->text(), QStringLiteral("Home"));
    EXPECT_EQ(home->passwordTextField->text(), QStringLiteral("******"));
    EXPECT_FALSE(home->isShowPasswordBtn->isChecked());
}

TEST_F(KnownNetworks, ShowPasswordReadsTheSavedSecretOnceAndKeepsTheChoice)
{
    backend->secrets.insert(QStringLiteral("Home"), QStringLiteral("s3cret pass"));
    const int home = index(QStringLiteral("Home"));
    screen->showPasswordAction(home, 1);
    ASSERT_TRUE(waitForChange());
    EXPECT_EQ(row(QStringLiteral("Home"))->password, QStringLiteral("s3cret pass"));
    EXPECT_EQ(cell(home + 1)->passwordTextField->text(), QStringLiteral("s3cret pass"));
    EXPECT_EQ(storedEntry(QStringLiteral("Home")).value(QStringLiteral("Password")), QStringLiteral("s3cret pass"));
    EXPECT_TRUE(storedEntry(QStringLiteral("Home")).value(QStringLiteral("isShowPassword")).toBool());

    // Now stored: switching off needs no look-up and masks it.
    backend->secrets.clear();
    // The results are read straight after this call, without waiting, so switching off has to mask
    // the cell and save the choice before it returns.
    screen->showPasswordAction(home, 0);
    EXPECT_EQ(cell(home + 1)->passwordTextField->text(), QStringLiteral("******"));
    EXPECT_FALSE(storedEntry(QStringLiteral("Home")).value(QStringLiteral("isShowPassword")).toBool());
    EXPECT_TRUE(env.dialogs.isEmpty());
}

TEST_F(KnownNetworks, LookUpsWithoutASecretSayWhyAndChangeNothing)
{
    const QVariantList before = stored();
    struct Case {
        std::function<void(int)> act;
        QString title, text;
    };
    const QList<Case> cases{
        {[this](int r) { screen->showPasswordAction(r, 1); }, QStringLiteral("Error"),
         QStringLiteral("Get WiFi password failed")},
        {[this](int r) { screen->updatePasswordAction(r, QString()); }, QStringLiteral("Update Error"),
         QStringLiteral("The specified item could not be found in the keychain.")},
    };
    // The change signal comes even after a failed look-up, and the wait relies on that. Dialogs
    // are cleared in each round so that the count of one belongs to this action. Comparing the
    // whole stored list also catches a changed visibility flag or an extra entry.
    for (const Case &c : cases) {
        env.dialogs.clear();
        c.act(index(QStringLiteral("Cafe")));
        ASSERT_TRUE(waitForChange());
        ASSERT_EQ(env.dialogs.size(), 1);
        EXPECT_EQ(env.dialogs.first().title, SwitchLanguageService::getLocalString(c.title));
        EXPECT_EQ(env.dialogs.first().text, SwitchLanguageService::getLocalString(c.text));
        EXPECT_TRUE(row(QStringLiteral("Cafe"))->password.isEmpty());
        EXPECT_EQ(stored(), before);
    }
    // A row outside the list does nothing: no look-up, join or prompt starts.
    env.dialogs.clear();
    QSignalSpy changed(screen.get(), &WIFIInfoViewController::listChanged);
    const qsizetype joins = backend->joins.size();
    screen->showPasswordAction(7, 1);
    screen->updatePasswordAction(-1, QString());
    screen->connectToWiFiAction(9, 0);
    EXPECT_TRUE(env.dialogs.isEmpty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(backend->joins.size(), joins);
}

TEST_F(KnownNetworks, UpdatePasswordTakesTheNewSecretAndKeepsVisibility)
{
    backend->secrets.insert(QStringLiteral("Cafe"), QStringLiteral("new-one"));
    screen->updatePasswordAction(index(QStringLiteral("Cafe")), QString());
    ASSERT_TRUE(waitForChange());
    EXPECT_EQ(row(QStringLiteral("Cafe"))->password, QStringLiteral("new-one"));
    EXPECT_FALSE(row(QStringLiteral("Cafe"))->isShowPassword);
    EXPECT_EQ(storedEntry(QStringLiteral("Cafe")).value(QStringLiteral("Password")), QStringLiteral("new-one"));
}

TEST_F(KnownNetworks, ConnectJoinsWithTheStoredPasswordOffTheMainThread)
{
    // The password is put on the shown row alone, not into the store, so the join below shows that
    // the action takes it from the row. With no password there, the join prompt would open
    // instead.
    row(QStringLiteral("Cafe"))->password = QStringLiteral("pw1");
    screen->connectToWiFiAction(index(QStringLiteral("Cafe")), 0);
    ASSERT_TRUE(waitForChange());
    ASSERT_EQ(backend->joins.size(), 1);
    EXPECT_EQ(std::get<1>(backend->joins.first()), QStringLiteral("Cafe"));
    EXPECT_EQ(std::get<2>(backend->joins.first()), QStringLiteral("pw1"));

    WifiSystemCheck::setRestrictedForTesting(true);
    screen->connectToWiFiAction(index(QStringLiteral("Cafe")), 0);
    EXPECT_EQ(backend->joins.size(), 1);
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs.first().text,
              SwitchLanguageService::getLocalString(QStringLiteral("This feature cannot be used above macOS 10.14")));
}

TEST_F(KnownNetworks, TheJoinPromptJoinsItsOwnNetworkAndStoresThePassword)
{
    const QVariantMap cafeBefore = storedEntry(QStringLiteral("Cafe"));
    // No password: the prompt opens for the network.
    screen->connectToWiFiAction(index(QStringLiteral("Cafe")), 0);
    QPointer<WindowController> first = WIFIWindowController::windowController;
    ASSERT_TRUE(first);
    auto *prompt = qobject_cast<WIFIWindowEjectViewController *>(first->contentViewController());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->promptSsid(), QStringLiteral("Cafe"));
    EXPECT_EQ(prompt->enterPasswordTextField->echoMode(), QLineEdit::Password);

    // A second prompt for another network does not take the first one's place.
    screen->connectToWiFiAction(index(QStringLiteral("Home")), 0);
    // Home has no password either, so it gets a prompt too. The static window pointer and network
    // name now describe Home, while the first prompt keeps its own name, Cafe, and its join below
    // must use that one.
    ASSERT_NE(WIFIWindowController::windowController, first);
    EXPECT_EQ(WIFIWindowEjectViewController::ssid, QStringLiteral("Home"));

    backend->joinAnswers.insert(QStringLiteral("Cafe"), false);
    prompt->enterPasswordTextField->setText(QStringLiteral("wrong"));
    QSignalSpy ended(prompt, &WIFIWindowEjectViewController::joinEnded);
    prompt->okAction();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(ended.first().first().toBool());
    EXPECT_EQ(storedEntry(QStringLiteral("Cafe")), cafeBefore) << "a failed join stores nothing";
    EXPECT_EQ(std::get<1>(backend->joins.last()), QStringLiteral("Cafe"));
    EXPECT_TRUE(prompt->enterPasswordTextField->text().isEmpty()) << "the typed password is not kept";

    // The failed attempt left the row without a password, so connecting opens a prompt again
    // instead of joining at once.
    screen->connectToWiFiAction(index(QStringLiteral("Cafe")), 0);
    auto *again =
        qobject_cast<WIFIWindowEjectViewController *>(WIFIWindowController::windowController->contentViewController());
    backend->joinAnswers.insert(QStringLiteral("Cafe"), true);
    again->enterPasswordTextField->setText(QStringLiteral("right pw"));
    QSignalSpy joined(again, &WIFIWindowEjectViewController::joinEnded);
    again->okAction();
    ASSERT_TRUE(joined.wait(5000));
    EXPECT_TRUE(joined.first().first().toBool());
    const QVariantMap cafe = storedEntry(QStringLiteral("Cafe"));
    EXPECT_EQ(cafe.value(QStringLiteral("Password")), QStringLiteral("right pw"));
    EXPECT_EQ(cafe.value(QStringLiteral("MacAddress")), QStringLiteral("aa:bb:cc:dd:ee:02"))
        << "the address, not the password";
    EXPECT_EQ(row(QStringLiteral("Cafe"))->password, QStringLiteral("right pw"));
}

TEST_F(KnownNetworks, TheNearbyModeListsTheNetworksInRange)
{
    WIFIInfoViewController nearby;
    nearby.kind = 0;
    nearby.loadViewIfNeeded();
    QSignalSpy changed(&nearby, &WIFIInfoViewController::listChanged);
    nearby.initData();
    // The scan may finish inside initData or later. These two lines accept both: either the signal
    // has already come once, or the list is still loading and the signal is awaited.
    EXPECT_TRUE(nearby.isLoading() || changed.count() == 1);
    ASSERT_TRUE(changed.count() == 1 || changed.wait(5000));
    EXPECT_FALSE(nearby.isLoading());
    QStringList names;
    for (const Row &r : nearby.shownRows())
        names.append(r->ssid);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Home"), QStringLiteral("Cafe")}));
}

// Without NetworkManager both lists would open empty with no word: they
// say no Wi-Fi service was found. With it, an empty list says nothing.
TEST_F(KnownNetworks, WithoutTheWifiServiceTheListsSaySo)
{
    // A null `said` means the empty-list text must stay hidden; otherwise it is the exact text
    // expected. The two modes differ when there is a service but no device: the nearby list
    // reports it, the history list stays silent.
    struct Case {
        const char *name;
        int kind;
        bool service;
        bool device;
        const char *said; // none: nothing said
    };
    const char *const noService = "No Wi-Fi service was found: NetworkManager is not running.";
    const char *const noDevice =
        "No Wi-Fi device was found: this computer has no wireless adapter that NetworkManager manages.";
    const Case cases[] = {
        {"nearby, no service", 0, false, true, noService},
        {"history, no service", 1, false, true, noService},
        {"nearby, service, nothing in range", 0, true, true, nullptr},
        {"history, service, nothing known", 1, true, true, nullptr},
        {"nearby, service, no device", 0, true, false, noDevice},
        {"history, service, no device", 1, true, false, nullptr},
    };
    const QList<WifiInterfaceState> withDevice = backend->states;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend->service = c.service;
        backend->states = c.device ? withDevice : QList<WifiInterfaceState>();
        backend->scans.insert(QStringLiteral("wlan0"), {});
        WIFIInfoViewController list;
        list.kind = c.kind;
        list.resize(820, 480);
        list.loadViewIfNeeded();
        // isVisible is true for a child only when its parents are shown too, so without this call
        // the text would count as hidden in every case.
        list.show();
        QSignalSpy changed(&list, &WIFIInfoViewController::listChanged);
        list.initData();
        list.reloadTableView();
        if (c.kind != 0)
            list.finished(true, Folders(), -1); // the helper knows no network
        ASSERT_TRUE(changed.count() > 0 || changed.wait(5000));
        EXPECT_TRUE(list.shownRows().isEmpty());
        EXPECT_EQ(list.noService(), !c.service);
        EXPECT_EQ(list.emptyTextField->isVisible(), c.said != nullptr);
        if (c.said) {
            EXPECT_EQ(list.emptyTextField->text(), QString::fromUtf8(c.said));
        }
    }
}

} // namespace
