/*
 * Checks how an extension module reports progress and turns records into display rows. Progress
 * goes through a running total fed one share at a time, and the helper at the top collects the
 * value returned after each share. The row tests build a record or category in memory, convert it
 * and compare the texts, so no files are needed on disk. Sizes are compared with ByteCount's own
 * output, which keeps these tests independent of its format.
 */
#include "engines/uninstaller/ExtensionRows.h"
#include "engines/uninstaller/ExtensionService.h"

#include "core/ByteCount.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<float> reports(const std::vector<float> &shares)
{
    // One total takes all the shares of a case, so each report depends on the shares added before
    // it.
    ExtensionService::PercentTotal total;
    std::vector<float> out;
    for (const float share : shares)
        out.push_back(total.add(share));
    return out;
}

} // namespace

TEST(ExtensionService, PercentReportsAreWholeSharesOverFive)
{
    struct Case {
        std::vector<float> shares;
        std::vector<float> expected;
    };
    // A report is the count of whole shares reached so far, divided by five. Three thirds give
    // sums of 0.33, 0.67 and 1.0, which report 0, 0 and 0.2.
    const Case cases[] = {
        {{1, 1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
        {{1.0f / 3, 1.0f / 3, 1.0f / 3}, {0.0f, 0.0f, 0.2f}},
        {{1, 1, 1, 1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f}}, // no upper bound
        {std::vector<float>(12, 1.0f / 12), std::vector<float>(12, 0.0f)},   // float shares stay short of 1.0
        {{}, {}},
    };
    for (const Case &c : cases) {
        const std::vector<float> got = reports(c.shares);
        // The assertion ends the test on a length mismatch, so the loop below cannot index past
        // the expected values.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << c.shares.size() << " shares, report " << i;
    }
    EXPECT_EQ(ExtensionService::moduleIndex, 10);
}

TEST(ExtensionRows, LongTextsAreCutAtFortyCodeUnits)
{
    const QString forty(40, QLatin1Char('n'));
    const QString fortyOne(41, QLatin1Char('n'));
    EXPECT_EQ(ExtensionRows::shortened(forty), forty);
    EXPECT_EQ(ExtensionRows::shortened(fortyOne), forty + QStringLiteral("..."));
    EXPECT_EQ(ExtensionRows::shortened(QString()), QString());

    const QString longName = fortyOne + QStringLiteral(".plugin");
    const FolderInfo record({.findex = 1,
                             .name = longName,
                             .size = 2048,
                             .date = QDateTime(QDate(2024, 3, 5), QTime(7, 9, 30)),
                             .url = QUrl::fromLocalFile(QStringLiteral("/Library/Extensions Display/") + longName)});
    const ExtensionRows::FileRow row = ExtensionRows::fileRow(record);
    EXPECT_EQ(row.name, forty + QStringLiteral("..."));
    EXPECT_EQ(row.toolTip, longName);
    // The cut applies to the whole path: the folder part takes 28 characters, which leaves room
    // for 12 of the name before the dots.
    EXPECT_EQ(row.path, QStringLiteral("/Library/Extensions Display/nnnnnnnnnnnn..."));
    EXPECT_EQ(row.size, ByteCount::string(2048));
    // The 30 seconds are dropped, not rounded up to 07:10.
    EXPECT_EQ(row.date, QStringLiteral("2024-03-05 07:09"));
    EXPECT_EQ(row.isHiddenOrShow, 0);

    const FolderInfo noPath({.url = QUrl(QStringLiteral("about:"))});
    EXPECT_EQ(ExtensionRows::fileRow(noPath).path, QString());
}

TEST(ExtensionRows, SwitchedOffWhenTheParentFolderNameHoldsDisplay)
{
    // A state of 0 means the parent folder name holds "Display" with that exact case, and 1 means
    // it does not. A trailing slash on the item does not turn the item into its own parent.
    const std::pair<const char *, int> cases[] = {
        {"/Library/Extensions Display/a.kext", 0},
        {"/Library/Extensions Displayed/a.kext", 0}, // containment, not an ending
        {"/Library/Extensions display/a.kext", 1},
        {"/Library/Extensions/a.kext", 1},
        {"/Library/Extensions Display/Sub/a.kext", 1}, // only the direct parent counts
        {"/Library/Extensions Display/a.kext/", 0},
    };
    for (const auto &[path, state] : cases)
        EXPECT_EQ(ExtensionRows::isHiddenOrShow(QUrl::fromLocalFile(QString::fromUtf8(path))), state) << path;
}

TEST(ExtensionRows, CategoryRowShowsOnlyTheSize)
{
    Category category;
    category.title = QStringLiteral("Kernel extensions");
    category.description = QStringLiteral("/Library/Extensions");
    category.size = 1500000;
    const ExtensionRows::CategoryRow row = ExtensionRows::categoryRow(category);
    EXPECT_TRUE(row.title.isEmpty());
    EXPECT_TRUE(row.description.isEmpty());
    EXPECT_EQ(row.size, ByteCount::string(1500000));
}
