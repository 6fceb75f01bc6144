/*
 * Compares the sizes, nodes and reports that FolderInfo gives for small trees whose byte counts
 * are known. The walks return their result directly, while their progress callbacks arrive later
 * through the main queue, so a test has to let that queue run before it looks at what the
 * callbacks collected. The collecting vectors are locals captured by reference and must outlive
 * the queued calls, which is one more reason to settle before a test ends.
 */
#include "WalkerFixture.h"

#include "core/FolderInfo.h"

#include <QDir>
#include <QSet>

using testsupport::makeDir;
using testsupport::spinUntil;
using testsupport::writeSized;

namespace {

class FirstGenerationTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString p(const QString &relative) const { return tmp.path() + '/' + relative; }
    QString fileURL(const QString &relative) const { return QUrl::fromLocalFile(p(relative)).toString(); }

    QTemporaryDir tmp;
};

// Lets the main queue deliver what a walk posted.
void settle()
{
    // The condition is never true, so this waits out the full 30 ms. That also lets a test show
    // that no further report arrives.
    spinUntil([] { return false; }, std::chrono::milliseconds(30));
}

} // namespace

TEST_F(FirstGenerationTest, FolderSizesCountEverythingBelowAFolderOnly)
{
    writeSized(p("f/.hidden"), 7);
    writeSized(p("f/App.app/Contents/x"), 8);
    writeSized(p("plain"), 9);
    // 7 bytes in a hidden file and 8 inside a package make 15. A root that is a plain file gives 0
    // here, although it holds 9 bytes.
    EXPECT_EQ(FolderInfo::getFolderSize(dirURL(p("f"))), 15);
    EXPECT_EQ(FolderInfo::getFolderSize(QUrl::fromLocalFile(p("plain"))), 0);
    EXPECT_EQ(FolderInfo::getFolderSize(QUrl::fromLocalFile(p("missing"))), 0);

    std::optional<qint64> got;
    bool onMain = false;
    FolderInfo::asyncGetFolderSize(dirURL(p("f")), [&](qint64 size) {
        got = size;
        onMain = DispatchQueue::isMainThread();
    });
    // Nothing has run the main queue since the call, so an answer already present here would mean
    // that the callback ran inside the call itself.
    EXPECT_FALSE(got.has_value()) << "the answer comes later";
    ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 15);
    EXPECT_TRUE(onMain);
}

TEST_F(FirstGenerationTest, AFolderNodeListsItsChildrenWithTheirSizes)
{
    writeSized(p("root/ten"), 10);
    writeSized(p("root/.five"), 5);
    writeSized(p("root/sub/deep/a"), 60);
    writeSized(p("root/sub/b"), 40);
    std::vector<std::pair<QString, qint64>> reports;
    const auto record = [&](const QString &path, qint64 size) { reports.emplace_back(path, size); };

    // The 1 in the FolderUrl is the checked state, which is expected again on the children.
    const FolderInfoRef node = FolderInfo::folderInfo(FolderUrl(fileURL("root"), "Folder", 1), true, record);
    ASSERT_TRUE(node);
    ASSERT_EQ(node->children.size(), 3);
    QHash<QString, FolderInfoRef> byName;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(node->children[i]->findex, i);
        EXPECT_EQ(node->children[i]->checked, 1);
        byName.insert(node->children[i]->name, node->children[i]);
    }
    // 60 + 40 bytes below "sub" give 100, yet its node has no children of its own: one level is
    // listed and the rest is only summed. The root then has 10 + 5 + 100 = 115.
    EXPECT_EQ(byName["sub"]->size, 100);
    EXPECT_TRUE(byName["sub"]->children.isEmpty());
    EXPECT_EQ(node->size, 115);
    EXPECT_TRUE(node->isFolder);
    settle();
    // The whole walk makes one report, for the root and not for its children.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(p("root"), qint64(115)));

    EXPECT_EQ(FolderInfo::folderInfo(FolderUrl(fileURL("root")), false)->size, 0);
    EXPECT_EQ(FolderInfo::folderInfo(FolderUrl(fileURL("root/ten")))->size, 10);
    // A missing root gives a null node and no report, so the count below stays at 1 although the
    // callback was passed.
    EXPECT_FALSE(FolderInfo::folderInfo(FolderUrl(fileURL("nothing")), true, record));
    settle();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(FirstGenerationTest, RootListsAppendNodesByTheirTypeAndShareThePercentage)
{
    writeSized(p("a/x"), 1);
    writeSized(p("b/y"), 2);
    writeSized(p("b/z"), 3);
    writeSized(p("c"), 4);
    std::vector<float> shares;
    // The last root is "a" once more under another type. It gets a node of its own but adds
    // nothing to the total, which is 1 + 5 + 4 = 10 and not 11.
    const auto [list, total] = FolderInfo::folderInfoList(
        {FolderUrl(fileURL("a"), "Folder", 0), FolderUrl(fileURL("b"), "Children", 1),
         FolderUrl(fileURL("c"), "File", 0), FolderUrl(fileURL("a"), "FolderWithChildren", 0)},
        {}, [&](float s) { shares.push_back(s); });
    ASSERT_EQ(list.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list[i]->findex, i);
    EXPECT_EQ(list[1]->checked, 1);
    EXPECT_EQ(total, 1 + 5 + 4);
    settle();
    // Four roots give a quarter each. 0.25 has an exact binary form, so the floats can be compared
    // for equality.
    EXPECT_EQ(shares, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
    EXPECT_TRUE(FolderInfo::folderInfoList({}, {}, [&](float) { shares.push_back(9); }).first.isEmpty());
}

TEST_F(FirstGenerationTest, FilteredListsReportStepsAndCarryDeepBytesToTheNextReport)
{
    writeSized(p("r/one/two/three/four/five/deep"), 6);
    writeSized(p("r/one/near"), 2);
    writeSized(p("r/skipme/inside"), 1);
    writeSized(p("r/.hidden"), 1);
    std::vector<float> steps;
    std::vector<std::pair<QString, qint64>> reports;
    const ChildrenInfo result = FolderInfo::filesFromDirWithFilter(
        FolderUrl(fileURL("r"), "Folder", 1),
        [&](const QString &path, qint64 size) { reports.emplace_back(path, size); },
        [&](float s) { steps.push_back(s); },
        [](const URLResourceValues &v) {
            // This has to come before the directory test: "skipme" is a folder too and would
            // otherwise get SkipSelf, which drops the folder from the result but still walks into
            // it.
            if (v.localizedName() == QStringLiteral("skipme"))
                return FilterType::SkipChildren;
            return v.isDirectory().value_or(false) ? FilterType::SkipSelf : FilterType::NoSkip;
        });
    settle();
    QSet<QString> names;
    for (const auto &n : result.children)
        names.insert(n->name);
    EXPECT_EQ(names, (QSet<QString>{"skipme", "deep", "near"}));
    // "deep" has 6 bytes and "near" 2. The byte inside "skipme" is not counted, since its children
    // are skipped, and neither is the hidden file.
    EXPECT_EQ(result.totalSize, 8);
    EXPECT_EQ(steps, (std::vector<float>{1.0f / 3, 1.0f / 3, 1.0f / 3}));
    qint64 reported = 0;
    // "deep" lies at level 6, so its path must not appear, but its 6 bytes must still be in the
    // sum of 8.
    for (const auto &[path, size] : reports) {
        EXPECT_FALSE(path.endsWith("/deep")) << "items below level 4 report through the next report";
        reported += size;
    }
    EXPECT_EQ(reported, 8);

    makeDir(p("empty"));
    steps.clear();
    EXPECT_TRUE(FolderInfo::filesFromDirWithFilter(
                    FolderUrl(fileURL("empty")), {}, [&](float s) { steps.push_back(s); },
                    [](const URLResourceValues &) { return FilterType::NoSkip; })
                    .children.isEmpty());
    settle();
    // A folder without items still reports one full step, so a progress bar fed by these steps
    // reaches its end.
    EXPECT_EQ(steps, std::vector<float>{1.0f});
}

TEST_F(FirstGenerationTest, FilteredTreeWalksTakeTheTopmostAcceptedItems)
{
    writeSized(p("r/A/B/inner"), 30);
    writeSized(p("r/A/c"), 4);
    writeSized(p("r/Pkg.app/x.txt"), 1);
    QSet<QString> offered;
    // Folders are offered with a trailing slash and files without, which is why "B" is matched as
    // "/A/B/" and "c" as "/A/c".
    const FolderInfoRef node = FolderInfo::filterFolderInfo(FolderUrl(fileURL("r")), [&](const QUrl &url) {
        const QString path = url.toLocalFile();
        offered.insert(path.mid(p("r").size() + 1));
        return path.endsWith("/A/B/") || path.endsWith("/A/c");
    });
    ASSERT_TRUE(node);
    QHash<QString, qint64> children;
    for (const auto &c : node->children)
        children.insert(c->name, c->size);
    // "B" has its 30 bytes although "inner" was not offered to the filter: a taken folder is
    // measured whole. With "c" the node comes to 34.
    EXPECT_EQ(children, (QHash<QString, qint64>{{"B", 30}, {"c", 4}}));
    EXPECT_FALSE(offered.contains("A/B/inner")) << "nothing below a taken folder is offered";
    EXPECT_FALSE(offered.contains("Pkg.app/x.txt")) << "packages are not entered";
    EXPECT_EQ(node->size, 34);
}

TEST_F(FirstGenerationTest, UsageListsTopFoldersNotExcluded)
{
    writeSized(p("r/A/x"), 5);
    writeSized(p("r/B/y"), 6);
    writeSized(p("r/C"), 7);
    // Here true from the filter means leaving the folder out, which removes "B". "C" is missing
    // because it is a file.
    const auto usage = FolderInfo::getFolderUsageWithFilter(
        dirURL(p("r")), [](const QUrl &url) { return url.toLocalFile().endsWith("/B/"); });
    EXPECT_EQ(usage, (QHash<QString, qint64>{{p("r/A"), 5}}));
    // The sum below stays 18, so the 100 bytes of .DS_Store are left out by this way of measuring.
    writeSized(p("r/A/.DS_Store"), 100);
    EXPECT_EQ(FolderInfo::fastFolderSizeAtFSRef(p("r")), 5 + 6 + 7);
    EXPECT_EQ(FolderInfo::fastFolderSizeAtFSRef(p("missing")), 0);
}

TEST_F(FirstGenerationTest, DeletingRemovesWholeFoldersAndRefusesWhatIsNotThere)
{
    writeSized(p("gone/a/b"), 3);
    EXPECT_TRUE(FolderInfo::deleteFile(dirURL(p("gone"))));
    EXPECT_FALSE(QDir(p("gone")).exists());
    EXPECT_FALSE(FolderInfo::deleteFile(QUrl::fromLocalFile(p("never"))));
}
