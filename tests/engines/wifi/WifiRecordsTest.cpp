/*
 * Checks the row containers of the Wi-Fi lists: what a new container holds, and that it shares its
 * rows with the caller instead of copying them.
 */
#include "engines/wifi/WIFIInfos.h"

#include <gtest/gtest.h>

namespace {

TEST(WifiRecords, EmptyContainerHasTheTwoHeaders)
{
    const WIFIInfos infos({});
    EXPECT_TRUE(infos.wifiCategory.isEmpty());
    EXPECT_TRUE(infos.plistCategory.isEmpty());
    EXPECT_TRUE(infos.nearybyWIFICategory.isEmpty());
    EXPECT_TRUE(infos.historyWIFICategory.isEmpty());
    EXPECT_TRUE(infos.sameCateogry.isEmpty());
    // A failed ASSERT ends the test here, before the loop indexes the two header rows.
    ASSERT_EQ(infos.headWIFICateogry.size(), 2);
    const char *titles[] = {"Nearby WiFi", "History WiFi"};
    for (int i = 0; i < 2; ++i) {
        const auto &row = infos.headWIFICateogry[i];
        EXPECT_EQ(row->ssid, QString::fromUtf8(titles[i]));
        EXPECT_EQ(row->kind, WIFIInfos::wifiCateogry::Header);
        EXPECT_TRUE(row->password.isEmpty());
        EXPECT_TRUE(row->macAddress.isEmpty());
        EXPECT_FALSE(row->isConnect);
    }
}

TEST(WifiRecords, ContainerSharesTheGivenRows)
{
    auto row = std::make_shared<WIFIInfos::wifiCateogry>(QStringLiteral("Home"), QStringLiteral("pw"), true,
                                                         QStringLiteral("aa:bb:cc:dd:ee:ff"), 1);
    EXPECT_FALSE(row->isConnect);
    // Copying the list copies shared pointers, so the password set through the container below
    // also changes the row seen through list.
    QList<WIFIInfos::Row> list{row};
    WIFIInfos infos(list);
    infos.wifiCategory.first()->password = QStringLiteral("changed");
    EXPECT_EQ(list.first()->password, QStringLiteral("changed"));
}

} // namespace
