/*
 * Checks how Modules::parse turns the nested registry dictionary of modules, features, categories
 * and roots into typed, sorted records, and how modelInfo() loads that registry from the bundle
 * and keeps it. The dictionary helpers each build one valid level; a test then changes or removes
 * a key and passes the result up through the enclosing levels. parseOk and onlyFeature serve input
 * that must be accepted, BrokenRegistryTest input that must be refused. The modelInfo() tests
 * depend on static state, so they set the bundle root and then reset AppModuleService and Modules
 * before loading.
 */
#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/CleanWindowControllerProtocol.h"
#include "core/FolderInfo.h"
#include "core/Modules.h"
#include "core/PropertyList.h"
#include "core/Service.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

namespace {

const QString kHome = QStringLiteral("/home/tester");

QVariantMap rootDict(const QString &url, const QString &type = QStringLiteral("Folder"))
{
    return {{"status", 1}, {"url", url}, {"type", type}};
}

// finder is the sort key and also ends the title, so 2 gives cat2. An empty urls leaves the key
// out, which the parser accepts as a category with no roots.
QVariantMap categoryDict(qint64 finder, const QString &type = QStringLiteral("Clean"), QVariantList urls = {})
{
    QVariantMap c{{"finder", finder}, {"status", 1},        {"title", QStringLiteral("cat%1").arg(finder)},
                  {"image", "img"},   {"description", "d"}, {"type", type}};
    if (!urls.isEmpty())
        c.insert("urls", urls);
    return c;
}

// An invalid type, the default, leaves the key out. It is a QVariant so that tests can also pass a
// type that is not a string, such as 5.
QVariantMap featureDict(qint64 finder, QVariantList categories = {}, const QVariant &type = {})
{
    QVariantMap f{{"finder", finder},   {"status", 1},
                  {"image", "i"},       {"title", QStringLiteral("f%1").arg(finder)},
                  {"description", "d"}, {"category", categories}};
    if (type.isValid())
        f.insert("type", type);
    return f;
}

QVariantMap moduleDict(qint64 finder, const QString &type, QVariantList features = {})
{
    return {{"finder", finder},   {"type", type},     {"title", "t"},      {"image", "i"},
            {"description", "d"}, {"version", "pro"}, {"module", features}};
}

// Parses with the fixed home kHome. A refusal is recorded as a test failure with the parser's
// message, and an empty list is returned in its place. dropped, if given, receives the roots that
// were left out.
QList<ModuleInfoRef> parseOk(const QVariantMap &root, QStringList *dropped = nullptr)
{
    QString error;
    const auto modules = Modules::parse(root, kHome, &error, dropped);
    EXPECT_TRUE(modules.has_value()) << error.toStdString();
    return modules.value_or(QList<ModuleInfoRef>());
}

// Wraps the feature in a single Cleaner module, parses that and unwraps the result. The counts are
// checked first so that [0] is not taken from an empty list.
FeatureInfo onlyFeature(const QVariantMap &feature)
{
    const auto modules = parseOk({{"m", moduleDict(1, "Cleaner", {feature})}});
    if (modules.size() != 1 || modules[0]->featureInfo.size() != 1) {
        ADD_FAILURE() << "expected one feature";
        return {};
    }
    return modules[0]->featureInfo[0];
}

} // namespace

TEST(RegistryTest, ModulesAreSortedByFinderWhateverTheirKeys)
{
    const auto modules =
        parseOk({{"z", moduleDict(3, "ToolKit")}, {"a", moduleDict(1, "Status")}, {"m", moduleDict(2, "Cleaner")}});
    ASSERT_EQ(modules.size(), 3);
    EXPECT_EQ(modules[0]->finder, 1);
    EXPECT_EQ(modules[1]->finder, 2);
    EXPECT_EQ(modules[2]->finder, 3);
    // The type word decides the kind: Status, Cleaner and ToolKit give Status, SizeAndCapacity and
    // Feature.
    EXPECT_EQ(modules[0]->kind, ModuleKind::Status);
    EXPECT_EQ(modules[1]->kind, ModuleKind::SizeAndCapacity);
    EXPECT_EQ(modules[2]->kind, ModuleKind::Feature);
    EXPECT_TRUE(modules[0]->featureInfo.isEmpty());
    EXPECT_TRUE(parseOk({}).isEmpty());
}

TEST(RegistryTest, KindWordsMapAsTheTablesSay)
{
    // Matching is case-sensitive: "cleaner" is not Cleaner, so the kind falls back to Status,
    // while typeID keeps the word as written.
    EXPECT_EQ(parseOk({{"m", moduleDict(0, "cleaner")}})[0]->kind, ModuleKind::Status);
    EXPECT_EQ(parseOk({{"m", moduleDict(0, "cleaner")}})[0]->typeID, QStringLiteral("cleaner"));
    EXPECT_EQ(onlyFeature(featureDict(0, {}, "Similar")).kind, FeatureKind::Similar);
    EXPECT_EQ(onlyFeature(featureDict(0, {}, "Duplicate")).kind, FeatureKind::Duplicate);
    EXPECT_EQ(onlyFeature(featureDict(0, {}, "Script")).kind, FeatureKind::Script);
    // A word without a kind of its own, a value that is not a string and a missing key all end as
    // Clean.
    EXPECT_EQ(onlyFeature(featureDict(0, {}, "LargeAndOldFiles")).kind, FeatureKind::Clean);
    EXPECT_EQ(onlyFeature(featureDict(0, {}, 5)).kind, FeatureKind::Clean);
    EXPECT_EQ(onlyFeature(featureDict(0)).kind, FeatureKind::Clean);

    const FeatureInfo f = onlyFeature(featureDict(0,
                                                  {categoryDict(0, "Default"), categoryDict(1, "OtherDiskTrashBins"),
                                                   categoryDict(2, "PhotoCache"), categoryDict(3, "WIFISweep")}));
    ASSERT_EQ(f.categoryInfo.size(), 4);
    EXPECT_EQ(f.categoryInfo[0].type, CategoryKind::Clean);
    EXPECT_EQ(f.categoryInfo[1].type, CategoryKind::Clean);
    EXPECT_EQ(f.categoryInfo[2].type, CategoryKind::PhotoCache);
    EXPECT_EQ(f.categoryInfo[3].type, CategoryKind::WIFISweep);
}

TEST(RegistryTest, CategoriesAreSortedByFinderInBothListsAndRootsKeepTheirOrder)
{
    QVariantMap c2 = categoryDict(2);
    // A status of 0 does not drop the category; it arrives in state as 0.
    c2.insert("status", 0);
    // The categories come in as 2, 0, 1 and must leave as 0, 1, 2 in categoryInfo and categoryURL
    // alike, so that one index means the same category in both. The roots come in as b, a, c and
    // keep that order.
    const FeatureInfo f = onlyFeature(featureDict(
        0,
        {c2, categoryDict(0, "Clean", {rootDict("file:///b/"), rootDict("file:///a/"), rootDict("file://~/c")}),
         categoryDict(1)}));
    ASSERT_EQ(f.categoryInfo.size(), 3);
    ASSERT_EQ(f.categoryURL.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.categoryInfo[i].finder, i);
        EXPECT_EQ(f.categoryURL[i].finder, i);
        EXPECT_EQ(f.categoryURL[i].icon, f.categoryInfo[i].image);
        EXPECT_TRUE(f.categoryInfo[i].details.isEmpty());
        EXPECT_EQ(f.categoryInfo[i].size, 0);
    }
    EXPECT_EQ(f.categoryInfo[2].state, 0);
    EXPECT_EQ(f.categoryInfo[1].state, 1);
    ASSERT_EQ(f.categoryURL[0].url.size(), 3);
    EXPECT_EQ(f.categoryURL[0].url[0].url, QUrl("file:///b/"));
    EXPECT_EQ(f.categoryURL[0].url[1].url, QUrl("file:///a/"));
    EXPECT_EQ(f.categoryURL[0].url[2].url, QUrl("file:///home/tester/c"));
    EXPECT_EQ(f.categoryURL[0].url[2].type, QStringLiteral("Folder"));
    EXPECT_TRUE(f.categoryURL[1].url.isEmpty());
}

TEST(RegistryTest, HomeExpansionReplacesEveryOccurrenceAndNothingElse)
{
    EXPECT_EQ(Modules::updateModuleURL("file://~/Library/Caches/", kHome), "file:///home/tester/Library/Caches/");
    EXPECT_EQ(Modules::updateModuleURL("file://~/a file://~/b", kHome), "file:///home/tester/a file:///home/tester/b");
    EXPECT_EQ(Modules::updateModuleURL("file:///abs/a%20b/", kHome), "file:///abs/a%20b/");
    EXPECT_EQ(Modules::updateModuleURL("file://~", kHome), "file://~");
    EXPECT_EQ(Modules::updateModuleURL("", kHome), "");
    // Homes may hold what a URL must escape; the expanded text still names them.
    const QString odd = Modules::updateModuleURL("file://~/x%20y/", "/home/Zoë 100%");
    // The home is percent-encoded as it goes in: ë becomes %C3%AB, the space %20 and the % sign
    // %25. The %20 already in the root is not encoded again, so decoding the result gives back
    // both parts.
    EXPECT_EQ(odd, "file:///home/Zo%C3%AB%20100%25/x%20y/");
    EXPECT_EQ(Service::handlleStringToString(odd), QStringLiteral("/home/Zoë 100%/x y/"));
}

TEST(RegistryTest, RootsThatNameNoAbsolutePathAreLeftOutNotTurnedIntoTheWorkingDirectory)
{
    QStringList dropped;
    const auto modules =
        parseOk({{"m",
                  moduleDict(0, "Cleaner",
                             {featureDict(0,
                                          {categoryDict(0, "Clean",
                                                        {rootDict("file:///with space/"), rootDict("file:///ok%20one/"),
                                                         rootDict("file://relative/x"), rootDict("file:///bad/%zz"),
                                                         rootDict(""), rootDict("file://")})})})}},
                &dropped);
    const QList<urlInfo> roots = modules[0]->featureInfo[0].categoryURL[0].url;
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(Service::handleURLToString(roots[0].url), QStringLiteral("/ok one/"));
    EXPECT_EQ(dropped.size(), 5);
}

// One registry that parse must refuse. name becomes part of the test name, so it has to be unique
// and made of letters, digits or underscores.
struct BrokenCase {
    const char *name;
    // A function, so the registry is built when the test runs rather than when the table is set
    // up.
    std::function<QVariant()> registry;
    // Text the error has to contain, which ties the refusal to the intended fault.
    const char *mentions;
};

class BrokenRegistryTest : public ::testing::TestWithParam<BrokenCase>
{};

TEST_P(BrokenRegistryTest, SchemaFaultsAreReportedNamingTheKey)
{
    QString error;
    EXPECT_FALSE(Modules::parse(GetParam().registry(), kHome, &error).has_value());
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().mentions))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenRegistryTest,
    ::testing::Values(
        BrokenCase{"RootNotADictionary", [] { return QVariant(QVariantList{}); }, "root"},
        BrokenCase{"ModuleNotADictionary",
                   [] {
                       return QVariant(QVariantMap{{"m", 3}});
                   },
                   "module \"m\""},
        BrokenCase{"MissingTitle",
                   [] {
                       QVariantMap m = moduleDict(0, "Cleaner");
                       m.remove("title");
                       return QVariant(QVariantMap{{"m", m}});
                   },
                   "\"title\""},
        BrokenCase{"ModuleNotAnArray",
                   [] {
                       QVariantMap m = moduleDict(0, "Cleaner");
                       m.insert("module", "x");
                       return QVariant(QVariantMap{{"m", m}});
                   },
                   "\"module\""},
        BrokenCase{"CategoryFinderAsString",
                   [] {
                       QVariantMap c = categoryDict(0);
                       // Nothing is converted: the string "0" is refused where the integer 0 is
                       // accepted.
                       c.insert("finder", "0");
                       return QVariant(QVariantMap{{"m", moduleDict(0, "Cleaner", {featureDict(0, {c})})}});
                   },
                   "\"finder\""},
        BrokenCase{"IntegerAsReal",
                   [] {
                       QVariantMap f = featureDict(0);
                       // 1.0 equals 1 but is held as a real, and an integer is required.
                       f.insert("status", 1.0);
                       return QVariant(QVariantMap{{"m", moduleDict(0, "Cleaner", {f})}});
                   },
                   "\"status\""},
        BrokenCase{"RootWithoutType",
                   [] {
                       QVariantMap r = rootDict("file:///a/");
                       // A root has no key of its own, so the error gives its position in urls,
                       // counted from 0.
                       r.remove("type");
                       return QVariant(QVariantMap{
                           {"m", moduleDict(0, "Cleaner", {featureDict(0, {categoryDict(0, "Clean", {r})})})}});
                   },
                   "root 0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RegistryTest, OptionalKeysOfTheWrongTypeAreIgnored)
{
    // category and urls may be missing, so a value of the wrong type counts as absent instead of
    // refusing the registry. The category keeps its entry in categoryURL, with no roots.
    QVariantMap f = featureDict(0);
    f.insert("category", "not an array");
    EXPECT_TRUE(onlyFeature(f).categoryInfo.isEmpty());
    QVariantMap c = categoryDict(0);
    c.insert("urls", 7);
    EXPECT_TRUE(onlyFeature(featureDict(0, {c})).categoryURL[0].url.isEmpty());
}

using RegistryDeathTest = ::testing::Test;

TEST(RegistryDeathTest, ABrokenResourceStopsTheProgramAtFirstUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(
        testsupport::writePlist(dir.filePath("Info.plist"), QVariantMap{{"File Name", "Tst"}, {"Company", "quorvex"}}));
    QVariantMap m = moduleDict(0, "Cleaner");
    m.remove("version");
    ASSERT_TRUE(testsupport::writePlist(dir.filePath("TstFeature.plist"), QVariantMap{{"m", m}}));
    // The block runs in a child process that must exit with code 1 and name the key on standard
    // error. The root and the resets change only that child, so nothing has to be restored here.
    EXPECT_EXIT(
        {
            Bundle::setMainRoot(dir.path());
            AppModuleService::resetForTesting();
            Modules::resetForTesting();
            Modules::modelInfo();
        },
        ::testing::ExitedWithCode(1), "version");
    EXPECT_EXIT(
        {
            Bundle::setMainRoot(dir.path() + "/missing");
            AppModuleService::resetForTesting();
            Modules::resetForTesting();
            Modules::modelInfo();
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(RegistryTest, ModelInfoLoadsTheEditionResourceOnceWithTheHomeExpanded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(
        testsupport::writePlist(dir.filePath("Info.plist"), QVariantMap{{"File Name", "Tst"}, {"Company", "quorvex"}}));
    ASSERT_TRUE(testsupport::writePlist(
        dir.filePath("TstFeature.plist"),
        QVariantMap{
            {"m",
             moduleDict(0, "Cleaner",
                        {featureDict(0, {categoryDict(0, "Clean", {rootDict("file://~/Library/Caches/")})})})}}));
    Bundle::setMainRoot(dir.path());
    // Both resets come after the root change and before the first modelInfo(); otherwise modules
    // kept from an earlier test could be returned.
    AppModuleService::resetForTesting();
    Modules::resetForTesting();
    FolderInfo::setUserHomeDirectoryProvider([] { return QStringLiteral("/home/some one"); });

    const auto first = Modules::modelInfo();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(Service::handleURLToString(first[0]->featureInfo[0].categoryURL[0].url[0].url),
              QStringLiteral("/home/some one/Library/Caches/"));
    // The file now holds an empty registry: a second read would give no modules, so one module at
    // the same address shows that the first result was kept.
    ASSERT_TRUE(testsupport::writePlist(dir.filePath("TstFeature.plist"), QVariantMap{}));
    const auto second = Modules::modelInfo();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].get(), first[0].get()) << "modules are shared, not reloaded";

    FolderInfo::setUserHomeDirectoryProvider({});
    Modules::resetForTesting();
    AppModuleService::resetForTesting();
    Bundle::setMainRoot(testsupport::fixture("bundle"));
}
