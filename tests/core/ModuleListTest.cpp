/*
 * Exercises how AppModuleService loads a module list, expands its URLs, and keeps check states and
 * totals. The fixture builds a bundle in a temporary directory; a test that needs modules writes
 * TstModules.plist there before its first call to appModules(). Other tests hand values straight
 * to the parsing and URL functions. The bundle root, the home provider and the loaded modules are
 * reached through static calls and outlive a test, so SetUp and TearDown both set or reset them.
 */
#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/FolderInfo.h"
#include "core/PropertyList.h"
#include "core/Service.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

namespace {

// With withCategories false the key is absent altogether, which is a different input from an empty
// list.
QVariantMap module(QVariantList categories, bool withCategories = true)
{
    QVariantMap m{{"title", "m"},
                  {"image", "i"},
                  {"tab", "t"},
                  {"description", "d"},
                  {"features", QVariantList{QVariantMap{{"image", "fi"}, {"description", "fd"}}}}};
    if (withCategories)
        m.insert("categories", categories);
    return m;
}

QVariantMap category(QVariantMap extra = {})
{
    QVariantMap c{{"title", "c"}, {"image", "i"}, {"description", "d"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        c.insert(it.key(), it.value());
    return c;
}

class ModuleListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FolderInfo::setUserHomeDirectoryProvider([] { return QStringLiteral("/home/tester"); });
        ASSERT_TRUE(dir.isValid());
        // The "File Name" value is the prefix of the list's file name: Tst leads to
        // TstModules.plist.
        ASSERT_TRUE(testsupport::writePlist(dir.filePath("Info.plist"),
                                            QVariantMap{{"File Name", "Tst"}, {"Company", "quorvex"}}));
        Bundle::setMainRoot(dir.path());
        AppModuleService::resetForTesting();
        AppModuleService::resetModulesForTesting();
    }
    void TearDown() override
    {
        FolderInfo::setUserHomeDirectoryProvider({});
        AppModuleService::resetModulesForTesting();
        AppModuleService::resetForTesting();
        // dir is deleted with the fixture, so the root goes back to the shared bundle for later
        // tests.
        Bundle::setMainRoot(testsupport::fixture("bundle"));
    }
    void writeList(const QVariantList &list)
    {
        ASSERT_TRUE(testsupport::writePlist(dir.filePath("TstModules.plist"), list));
    }

    // checked is 1 for checked, 0 for unchecked and -1 for a node whose children differ.
    FolderInfoRef node(qint64 size, qint64 checked, QList<FolderInfoRef> children = {})
    {
        FolderInfo::Init init;
        init.size = size;
        init.checked = checked;
        init.children = std::move(children);
        return FolderInfo::make(std::move(init));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ModuleListTest, AMinimalCategoryTakesItsDefaults)
{
    writeList({module({category()}), module({}, false)});
    const QList<Module> &modules = AppModuleService::appModules();
    ASSERT_EQ(modules.size(), 2);
    const Category &c = modules[0].categories->at(0);
    EXPECT_EQ(c.size, 0);
    EXPECT_EQ(c.type, QStringLiteral("Folder"));
    EXPECT_EQ(c.state, 0);
    EXPECT_TRUE(c.files.isEmpty());
    EXPECT_TRUE(c.url.url.isEmpty());
    EXPECT_EQ(c.url.type, QStringLiteral("Folder"));
    EXPECT_TRUE(c.urls.isEmpty());
    EXPECT_FALSE(c.finder.has_value());
    ASSERT_TRUE(modules[1].categories.has_value()) << "present, possibly empty, for every loaded module";
    EXPECT_TRUE(modules[1].categories->isEmpty());
    EXPECT_EQ(modules[0].features[0].description, QStringLiteral("fd"));
}

TEST_F(ModuleListTest, RootListsTakeStringsOrDictionariesButNotBoth)
{
    EXPECT_EQ(AppModuleService::updateModuleURL("file://~/a file://~/b"),
              "file:///home/tester/a file:///home/tester/b");
    // Without a slash after the tilde nothing is expanded.
    EXPECT_EQ(AppModuleService::updateModuleURL("file://~"), "file://~");

    const auto strings = AppModuleService::updateModuleURLsFormat(QVariantList{"file://~/Library/", "file:///abs/"});
    ASSERT_EQ(strings.size(), 2);
    EXPECT_EQ(strings[0].url, QStringLiteral("file:///home/tester/Library/"));
    EXPECT_EQ(strings[1].url, QStringLiteral("file:///abs/"));
    EXPECT_EQ(strings[1].type, QStringLiteral("Folder"));

    const auto dicts = AppModuleService::updateModuleURLsFormat(
        QVariantList{QVariantMap{{"url", "file://~/x/"}, {"type", "Children"}, {"checked", 1}}});
    ASSERT_EQ(dicts.size(), 1);
    EXPECT_EQ(dicts[0].type, QStringLiteral("Children"));
    EXPECT_EQ(dicts[0].checked, 1);

    // One dictionary among strings makes the whole result empty, not just shorter.
    EXPECT_TRUE(AppModuleService::updateModuleURLsFormat(
                    QVariantList{"file:///a/", QVariantMap{{"url", "u"}, {"type", "t"}, {"checked", 0}}})
                    .isEmpty());
    EXPECT_TRUE(AppModuleService::updateModuleURLFormat(5).url.isEmpty());
}

TEST_F(ModuleListTest, BrokenListsAreRejectedNamingTheFault)
{
    QString error;
    EXPECT_FALSE(AppModuleService::parseModules(QVariantMap{}, &error).has_value());
    QVariantMap noTab = module({});
    noTab.remove("tab");
    EXPECT_FALSE(AppModuleService::parseModules(QVariantList{noTab}, &error).has_value());
    EXPECT_TRUE(error.contains("tab"));
    // A url dictionary has to carry a type as well; leaving out url altogether is accepted, as the
    // minimal category shows.
    EXPECT_FALSE(
        AppModuleService::parseModules(QVariantList{module({category({{"url", QVariantMap{{"url", "x"}}}})})}, &error)
            .has_value());
    EXPECT_TRUE(error.contains("type"));
}

TEST_F(ModuleListTest, ChecksAndTotalsFollowTheTree)
{
    writeList({module({category({{"state", 1}}), category()})});
    // A reference into the service's own list, so files set here are what the totals and
    // updateState work on.
    Category &c = (*AppModuleService::appModules()[0].categories)[0];
    c.files = {node(2097152, 1), node(0, -1, {node(524288, 1), node(1000, 0)})};
    // Counted are the checked leaves of 2097152 and 524288 bytes: 2621440 bytes, or 2.5 when
    // divided by 1048576. The unchecked 1000 bytes are left out, and the parent does not add to
    // the number.
    auto mib = AppModuleService::calculateModuleSizeAndNumber(0);
    EXPECT_DOUBLE_EQ(mib.first, 2.5);
    EXPECT_EQ(mib.second, 2);
    EXPECT_EQ(Services::calculateModuleSizeAndNumber(0), std::make_pair(qint64(2621440), qint64(2)));

    (*AppModuleService::appModules()[0].categories)[1].files = {node(10, 1)};
    EXPECT_EQ(Services::calculateModuleSizeAndNumber(0).second, 2) << "an unchecked category adds nothing";

    // The arguments are state, module, category, file and child. Unchecking the only checked child
    // leaves files[1] with none, so it becomes 0; files[0] is still 1, so the category turns to
    // -1.
    AppModuleService::updateState(0, 0, 0, 1, 0);
    EXPECT_EQ(c.files[1]->children[0]->checked, 0);
    EXPECT_EQ(c.files[1]->checked, 0);
    EXPECT_EQ(c.state, -1);
    // A file index of -1 addresses the category itself.
    AppModuleService::updateState(1, 0, 0, -1, std::nullopt);
    EXPECT_EQ(c.state, 1);
    AppModuleService::updateState(1, 0, 1, -1, -1);
    EXPECT_EQ((*AppModuleService::appModules()[0].categories)[1].state, 1);
    AppModuleService::updateState(1, 9, 0, -1, -1); // no such module: nothing happens
    EXPECT_EQ(Services::calculateModuleSizeAndNumber(9), std::make_pair(qint64(0), qint64(0)));
}
