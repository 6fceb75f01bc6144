// Unmounting through the desktop's disk service, against a mock udisks2 on
// a private bus that stands in for the system bus.
#include "platform/DiskService.h"

#include "PrivateSessionBus.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusMessage>

#include <optional>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManager = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kBlocks = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");

// Holds one mock bus for the whole suite rather than one per test, because the process keeps the
// system bus connection it first opened. A bus made anew for each test would leave that connection
// pointing at one already gone.
class DiskServiceBus : public ::testing::Test
{
protected:
    // Returning early, or a failing step in the chain below, leaves `up` false, and SetUp() then
    // skips each test instead of failing it.
    static void SetUpTestSuite()
    {
        bus = new PrivateSessionBus;
        if (!bus->isUp())
            return;
        // The process's system bus is this one from its first use on.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus->address().toUtf8());
        // sdz1 resolves to an object that unmounts; sdz2 to one the service
        // does not have (its unmount ends in an error); others to nothing.
        up = bus->mock(kService, kManager, QStringLiteral("org.freedesktop.UDisks2.Manager"))
            && bus->addMethod(kService, kManager, QStringLiteral("org.freedesktop.UDisks2.Manager"),
                              QStringLiteral("ResolveDevice"), QStringLiteral("a{sv}a{sv}"), QStringLiteral("ao"),
                              QStringLiteral("ret = {'/dev/sdz1': [dbus.ObjectPath('%1')], "
                                             "'/dev/sdz2': [dbus.ObjectPath('%2sdz2')]}.get(args[0]['path'], [])")
                                  .arg(kManager, kBlocks))
            && bus->addMethod(kService, kManager, QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                              QStringLiteral("Unmount"), QStringLiteral("a{sv}"), QString(), QString());
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }
    void SetUp() override
    {
        if (!up)
            GTEST_SKIP() << "no private bus or python3-dbusmock here";
    }

    static inline PrivateSessionBus *bus = nullptr;
    static inline bool up = false;
};

// `ok` is the expected outcome and also says whether the error text must be empty.
struct UnmountCase {
    const char *name;
    const char *device;
    bool ok;
};

void PrintTo(const UnmountCase &c, std::ostream *os)
{
    *os << c.name;
}

// The base already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DiskServiceUnmount : public DiskServiceBus, public ::testing::WithParamInterface<UnmountCase>
{};

TEST_P(DiskServiceUnmount, AnswersWithTheServicesOutcomeLater)
{
    // Empty until the callback runs, which keeps "no answer yet" apart from an answer of false.
    std::optional<bool> outcome;
    QString error;
    DiskService::unmount(QString::fromUtf8(GetParam().device), [&](bool ok, const QString &why) {
        outcome = ok;
        error = why;
    });
    // Holds because unmount() must return before it reports; the callback comes while spinUntil()
    // waits below.
    EXPECT_FALSE(outcome) << "never before the service answered";
    ASSERT_TRUE(testsupport::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, GetParam().ok) << error.toStdString();
    EXPECT_EQ(error.isEmpty(), GetParam().ok);
}

// The three cases end at different steps. sdz1 resolves to the manager's own object, where the
// mock also offers Unmount; sdz2 resolves, but the unmount call finds no such object; sdq9
// resolves to an empty list, so there is nothing to unmount and that too must be reported as a
// failure with a reason.
INSTANTIATE_TEST_SUITE_P(Devices, DiskServiceUnmount,
                         ::testing::Values(UnmountCase{"Unmounted", "/dev/sdz1", true},
                                           UnmountCase{"ServiceRefuses", "/dev/sdz2", false},
                                           UnmountCase{"UnknownDevice", "/dev/sdq9", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
