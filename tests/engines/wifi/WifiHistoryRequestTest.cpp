/*
 * Sends two helper requests with module index -1 through one shared XPCUtil and checks that each
 * receiver gets exactly one finish. A fake helper listens on a socket in a temporary directory and
 * records the operations it is sent.
 */
#include "engines/wifi/WIFIService.h"

#include "privileged/ClientTestSupport.h"
#include "privileged/HelperProtocol.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace clienttest;

// The known-network request shares module index -1 with other features;
// each answer still reaches the receiver of its own request.
TEST(WifiHistoryRequest, AnswersReachTheirOwnRequestAtASharedModuleIndex)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("helper.sock"));
    FakeHelper fake(socket, {QStringLiteral("1.1"), false, ErrorKind::Success});
    ASSERT_TRUE(fake.isListening());
    PrintedLines printed;
    auto xpc = XPCUtil::create(
        configuration(QStringLiteral("ZentidyPro"), socket, std::make_shared<FakeInstaller>(), printed));
    // getHistoryWIFI takes no connection argument, so it has to find this instance through the
    // process-wide one.
    XPCUtil::setMainForTesting(xpc);

    auto dns = std::make_shared<RecordingReceiver>();
    auto wifi = std::make_shared<RecordingReceiver>();
    xpc->operation({}, dns, HelperProtocol::code(OperationType::Dns), -1);
    WIFIService::getHistoryWIFI(wifi);

    ASSERT_TRUE(dns->waitForEnd());
    ASSERT_TRUE(wifi->waitForEnd());
    EXPECT_EQ(dns->finishes().size(), 1);
    EXPECT_EQ(wifi->finishes().size(), 1);
    ASSERT_TRUE(fake.waitForOperations(2));
    const auto operations = fake.operations();
    // Index 1 is the Wi-Fi request, because the DNS request was sent first.
    EXPECT_EQ(operations.at(1).type, 16);
    EXPECT_EQ(operations.at(1).moduleIndex, -1);
    EXPECT_TRUE(operations.at(1).folders.isEmpty());
    // Clears the process-wide pointer so that later tests do not pick up this instance.
    XPCUtil::setMainForTesting(nullptr);
}

} // namespace
