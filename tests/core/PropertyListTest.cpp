/*
 * Checks that values survive the way through a property list file and back, and that broken input
 * gives no value at all instead of an empty one.
 */
#include "core/PropertyList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

TEST(PropertyList, RoundTripsEveryValueKindThroughAFile)
{
    QTemporaryDir dir;
    // Some values sit at the edges: 1 << 40 does not fit in 32 bits, and the data starts with a
    // zero byte, so its length of 3 is given explicitly.
    const QVariantMap original{
        {"text", QStringLiteral("Zentidy ✓")},
        {"number", qint64(-42)},
        {"big", qint64(1) << 40},
        {"real", 2.5},
        {"flag", true},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"date", QDateTime(QDate(2024, 2, 29), QTime(12, 30, 15), QTimeZone::utc())},
        {"list", QVariantList{qint64(1), QStringLiteral("two")}},
        {"nested", QVariantMap{{"k", QStringLiteral("v")}}},
    };
    const QString path = dir.filePath("a.plist");
    ASSERT_TRUE(testsupport::writePlist(path, original));
    const auto read = PropertyList::readFile(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->toMap(), original);
}

TEST(PropertyList, RejectsMissingEmptyAndGarbageInput)
{
    QTemporaryDir dir;
    EXPECT_FALSE(PropertyList::readFile(dir.filePath("absent.plist")).has_value());
    testsupport::writeFile(dir.filePath("empty.plist"), {});
    EXPECT_FALSE(PropertyList::readFile(dir.filePath("empty.plist")).has_value());
    // The text breaks off inside the dictionary; what was read up to there is not returned.
    EXPECT_FALSE(PropertyList::fromData("<plist><dict><key>a</key>").has_value());
}

TEST(PropertyList, ReadsBinaryLists)
{
    // bplist00 with a one-entry dictionary {"a": 1}
    const QByteArray binary = QByteArray::fromHex(
        "62706c6973743030d1010251611001080b0d00000000000001010000000000000003000000000000000000000000"
        "0000000f");
    // fromData gets no hint of the format; it takes binary input through the same call as XML.
    const auto read = PropertyList::fromData(binary);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->toMap().value("a").toLongLong(), 1);
}
