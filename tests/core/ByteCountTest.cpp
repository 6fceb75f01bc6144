/*
 * Pins the text made from byte counts, one table row per count. Units step by 1000; KB has no
 * decimals, MB at most one and the larger units at most two, with trailing zeros dropped.
 */
#include "core/ByteCount.h"

#include <gtest/gtest.h>

struct ByteCase {
    qint64 bytes;
    const char *text;
};

class ByteCountTest : public ::testing::TestWithParam<ByteCase>
{};

TEST_P(ByteCountTest, FormatsLikeTheFileViews)
{
    EXPECT_EQ(ByteCount::string(GetParam().bytes).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ByteCountTest,
                         ::testing::Values(ByteCase{0, "Zero KB"}, ByteCase{1, "1 byte"}, ByteCase{2, "2 bytes"},
                                           ByteCase{999, "999 bytes"}, ByteCase{1000, "1 KB"}, ByteCase{1499, "1 KB"},
                                           ByteCase{1500, "2 KB"}, ByteCase{999'499, "999 KB"},
                                           ByteCase{999'500, "1 MB"}, // rounds up into the next unit
                                           ByteCase{1'000'000, "1 MB"}, ByteCase{1'500'000, "1.5 MB"},
                                           ByteCase{1'234'567, "1.2 MB"}, ByteCase{1'250'000, "1.3 MB"},
                                           ByteCase{999'950'000, "1 GB"}, ByteCase{2'500'000'000, "2.5 GB"},
                                           ByteCase{2'050'000'000, "2.05 GB"}, ByteCase{1'234'567'890, "1.23 GB"},
                                           ByteCase{4'000'000'000'000, "4 TB"}, ByteCase{-1500, "-2 KB"},
                                           ByteCase{std::numeric_limits<qint64>::max(), "9.22 EB"},
                                           ByteCase{std::numeric_limits<qint64>::min(), "-9.22 EB"}));
