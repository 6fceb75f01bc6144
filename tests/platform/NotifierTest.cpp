/*
 * Checks DBusNotifier against a notification server mocked on a test bus, so that what goes out
 * over D-Bus and what comes back can both be observed. The mock's methods are short Python
 * snippets that append to files in a temporary directory, and the tests read those files back to
 * learn which calls arrived. In the other direction, the mock is told to emit ActionInvoked, and
 * the tests look at the Qt signals that result. Replies and signals need a running event loop, so
 * each wait goes through QTest::qWaitFor.
 */
#include "platform/Notifier.h"

#include "PrivateSessionBus.h"

#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Serves as bus name and as interface name alike, which is why the mock calls below pass it twice.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Every test delivers this one notification, so a repeated delivery carries the same identifier
// and has to replace the earlier one.
const Notifier::Notification kTrash{QStringLiteral("New App move to Trash"), QStringLiteral("New App move to Trash"),
                                    QStringLiteral("Open our app to clean association file"), QStringLiteral("Clean"),
                                    QStringLiteral("Cancel")};

// Mocks a server that answers at once. A failed assertion in SetUp keeps the test body from
// running, so the tests can rely on the mock being there.
class DBusNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isUp());
        // The mocked object has to exist before methods can be added to it.
        ASSERT_TRUE(bus.mock(kService, kPath, kService));
        // The server numbers its notifications 7, 8, ... and writes down each call.
        ASSERT_TRUE(bus.addMethod(
            kService, kPath, kService, "Notify", "susssasa{sv}i", "u",
            QStringLiteral(
                "import os\n"
                "n = 7 + sum(1 for _ in open('%1')) if os.path.exists('%1') else 7\n"
                "open('%1', 'a').write('|'.join([str(args[1]), args[3], args[4], ','.join(args[5])]) + '\\n')\n"
                "ret = n")
                .arg(dir.filePath("calls"))));
        ASSERT_TRUE(
            bus.addMethod(kService, kPath, kService, "CloseNotification", "u", "",
                          QStringLiteral("open('%1', 'a').write(str(args[0]) + '\\n')").arg(dir.filePath("closed"))));
    }

    // Returns the lines a mock method has written so far. A file not yet created gives an empty
    // list, so a polling test simply sees that the call has not come yet.
    QStringList lines(const QString &name) const
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Has the mock send ActionInvoked as a server would when a button is pressed. The id must stay
    // a uint inside the variant to match the "u" of the signature "us".
    void emitAction(uint id, const QString &key)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("EmitSignal"));
        call << kService << QStringLiteral("ActionInvoked") << QStringLiteral("us")
             << QVariantList{QVariant::fromValue(id), key};
        ASSERT_EQ(bus.bus().call(call).type(), QDBusMessage::ReplyMessage);
    }

    // Declared before the bus and so destroyed after it: the folder the mock writes to outlasts
    // the bus.
    QTemporaryDir dir;
    PrivateSessionBus bus;
};

} // namespace

// The first Notify finds no calls file and is numbered 7. The second passes 7 as the id to
// replace, finds one line written and is numbered 7 + 1 = 8. That latest number is the one to be
// closed.
TEST_F(DBusNotifierTest, DeliversWithButtonsAndReplacesBySameIdentifier)
{
    DBusNotifier notifier(bus.bus());
    QSignalSpy delivered(&notifier, &Notifier::didDeliver);
    notifier.deliver(kTrash);
    notifier.deliver(kTrash); // before the server has numbered the first: waits for that number
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() >= 2; }, 10000));
    EXPECT_EQ(delivered.size(), 2);
    EXPECT_EQ(
        lines("calls"),
        (QStringList{
            "0|New App move to Trash|Open our app to clean association file|default,,action,Clean,other,Cancel",
            "7|New App move to Trash|Open our app to clean association file|default,,action,Clean,other,Cancel"}));

    notifier.removeAllDeliveredNotifications();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines("closed") == QStringList{"8"}; }, 10000));
}

TEST_F(DBusNotifierTest, ButtonsAndBodyReportTheirActivation)
{
    DBusNotifier notifier(bus.bus());
    QList<std::pair<QString, Notifier::Activation>> activations;
    QObject::connect(&notifier, &Notifier::didActivate, [&](const QString &id, Notifier::Activation a) {
        activations.append({id, a});
    });
    QSignalSpy delivered(&notifier, &Notifier::didDeliver);
    notifier.deliver(kTrash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 10000));
    emitAction(7, "action");
    emitAction(7, "other");
    emitAction(7, "default");
    emitAction(99, "action"); // another program's
    // Signals of one sender arrive in order: once this one is in, so would be the other program's.
    emitAction(7, "action");
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations.size() >= 4; }, 10000));
    // Fatal, because the at() calls below need all four entries.
    ASSERT_EQ(activations.size(), 4);
    EXPECT_EQ(activations.at(3).second, Notifier::Activation::ActionButtonClicked);
    EXPECT_EQ(activations.at(0), std::make_pair(kTrash.identifier, Notifier::Activation::ActionButtonClicked));
    EXPECT_EQ(activations.at(1).second, Notifier::Activation::OtherButtonClicked);
    EXPECT_EQ(activations.at(2).second, Notifier::Activation::ContentsClicked);
}

// The server answers only once the test opens the gate (a file): a caller
// that waited for the answer would never get to open it.
class SlowDBusNotifierTest : public DBusNotifierTest
{
protected:
    // Replaces the base set-up instead of extending it: this Notify is always numbered 7 and
    // writes no calls file. It polls 3000 times at 0.01 s, about 30 s, so a gate that stays shut
    // outlasts the 10 s waits of the tests.
    void SetUp() override
    {
        ASSERT_TRUE(bus.isUp());
        ASSERT_TRUE(bus.mock(kService, kPath, kService));
        ASSERT_TRUE(bus.addMethod(kService, kPath, kService, "Notify", "susssasa{sv}i", "u",
                                  QStringLiteral("import os, time\n"
                                                 "for _ in range(3000):\n"
                                                 "    if os.path.exists('%1'): break\n"
                                                 "    time.sleep(0.01)\n"
                                                 "ret = 7")
                                      .arg(dir.filePath("gate"))));
        ASSERT_TRUE(
            bus.addMethod(kService, kPath, kService, "CloseNotification", "u", "",
                          QStringLiteral("open('%1', 'a').write(str(args[0]) + '\\n')").arg(dir.filePath("closed"))));
    }

    // The file's existence is the signal, so it can stay empty. It is not removed again, and later
    // calls to Notify pass straight through.
    void openGate()
    {
        QFile gate(dir.filePath("gate"));
        ASSERT_TRUE(gate.open(QIODevice::WriteOnly));
    }
};

TEST_F(SlowDBusNotifierTest, DeliverReturnsBeforeTheServerAnswers)
{
    DBusNotifier notifier(bus.bus());
    QSignalSpy delivered(&notifier, &Notifier::didDeliver);
    notifier.deliver(kTrash);
    // No event loop has run since deliver, and the gate is still shut.
    EXPECT_TRUE(delivered.isEmpty());
    openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 10000));
    EXPECT_EQ(delivered.first().first().toString(), kTrash.identifier);

    notifier.removeAllDeliveredNotifications();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines("closed") == QStringList{"7"}; }, 10000));
}

// The withdrawn notification has no number to close until the server answers, so the close must
// follow the answer, without a didDeliver. Had the second delivery been sent and closed too,
// "closed" would hold 7 twice.
TEST_F(SlowDBusNotifierTest, WithdrawnWhileOnItsWayIsClosedWhenNumbered)
{
    DBusNotifier notifier(bus.bus());
    QSignalSpy delivered(&notifier, &Notifier::didDeliver);
    notifier.deliver(kTrash);
    notifier.deliver(kTrash); // waiting behind the first: withdrawn with it, never sent
    notifier.removeAllDeliveredNotifications();
    openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines("closed") == QStringList{"7"}; }, 10000));
    // Deliveries go one after another: once a later one is in, the withdrawn one had its turn.
    notifier.deliver(kTrash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 10000));
    EXPECT_EQ(delivered.size(), 1) << "only the later one is delivered";
    EXPECT_EQ(lines("closed"), QStringList{"7"});
}

// The bus runs but no mock takes the service name, so there is nobody to number or close a
// notification.
TEST(DBusNotifierWithoutServer, ShowsNothingAndDeliversNothing)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isUp());
    DBusNotifier notifier(bus.bus());
    QSignalSpy delivered(&notifier, &Notifier::didDeliver);
    notifier.deliver(kTrash);
    notifier.removeAllDeliveredNotifications();
    EXPECT_TRUE(delivered.isEmpty());
}
