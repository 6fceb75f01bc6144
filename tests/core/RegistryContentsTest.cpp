// The shipped registries, checked against what the screens and scanners
// that read them rely on.
#include "core/AppModuleService.h"
#include "core/Modules.h"
#include "core/PropertyList.h"
#include "core/Service.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// One test parameter: the file-name prefix of an edition's registries and whether that edition is
// expected to carry the pro variant. The prefix is joined with "Feature" or "Modules" to reach a
// file, so it also serves as the readable test name at the end.
struct Edition {
    const char *fileName;
    bool pro;
};

// Reads one shipped property list from the source tree by its base name, so "ZentidyPro" +
// "Feature" opens ZentidyProFeature.plist. A file that can't be read records a failure but doesn't
// stop the test: the caller gets an invalid QVariant and goes on to parse that.
QVariant read(const QString &name)
{
    const auto v = PropertyList::readFile(QStringLiteral(ZENTIDY_SOURCE_DIR "/resources/bundle/") + name + ".plist");
    EXPECT_TRUE(v.has_value()) << name.toStdString();
    return v.value_or(QVariant());
}

// The order counts here, because titles are compared index by index with the features of the
// cleaning module. A feature moved in the registry has to be moved in these lists too.
const QStringList kProCleaning{"System Junk", "iPhoto Junk", "Email Junk",        "Similar Photo",
                               "iTunes Junk", "Trash Bins",  "Large & Old Files", "Duplicate Finder"};
const QStringList kRegularCleaning{"System Junk", "Similar Photo", "Large & Old Files", "Duplicate Finder"};
// This is the pro list; the regular editions' expectation is made from it by taking out "NTFS",
// which leaves seven tools in the same order.
const QStringList kProToolKit{"Uninstaller", "Maintenance", "Privacy",    "NTFS",
                              "FileManager", "Hide",        "Unarchiver", "WiFi"};

} // namespace

class RegistryContentsTest : public ::testing::TestWithParam<Edition>
{
protected:
    // Parses the edition's feature registry and reports a failed parse or dropped roots through
    // EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value. After
    // a failed parse the result is an empty list, so a test has to check the size before it
    // indexes a module.
    QList<ModuleInfoRef> load()
    {
        QString error;
        QStringList dropped;
        const auto modules = Modules::parse(read(QString::fromLatin1(GetParam().fileName) + "Feature"),
                                            QStringLiteral("/home/tester"), &error, &dropped);
        EXPECT_TRUE(modules.has_value()) << error.toStdString();
        EXPECT_TRUE(dropped.isEmpty()) << "every shipped root is a usable URL: " << dropped.join(", ").toStdString();
        return modules.value_or(QList<ModuleInfoRef>());
    }
};

TEST_P(RegistryContentsTest, ModulesComeStatusCleanToolKitInTheEditionsVariant)
{
    const auto modules = load();
    // The positions are read directly below, so a wrong count has to end the test here and not run
    // past the end of the list.
    ASSERT_EQ(modules.size(), 3);
    EXPECT_EQ(modules[0]->kind, ModuleKind::Status);
    EXPECT_EQ(modules[1]->kind, ModuleKind::SizeAndCapacity);
    EXPECT_EQ(modules[2]->kind, ModuleKind::Feature);
    for (const auto &m : modules)
        EXPECT_EQ(m->version, GetParam().pro ? QStringLiteral("pro") : QStringLiteral("regular"));
}

TEST_P(RegistryContentsTest, FeatureIdentifiersAreTheirPositionsAndTitlesKeyTheScreens)
{
    const auto modules = load();
    ASSERT_EQ(modules.size(), 3);
    const QStringList cleaning = GetParam().pro ? kProCleaning : kRegularCleaning;
    QStringList toolkit = kProToolKit;
    if (!GetParam().pro)
        toolkit.removeAll("NTFS");
    const auto &clean = modules[1]->featureInfo;
    ASSERT_EQ(clean.size(), cleaning.size());
    for (int i = 0; i < clean.size(); ++i) {
        // Identifiers start at 0 in the cleaning module: 0 to 7 for pro, 0 to 3 for the regular
        // editions. The finder is compared with the loop index, so a gap or a swapped pair fails
        // at its own position.
        EXPECT_EQ(clean[i].finder, i);
        EXPECT_EQ(clean[i].title, cleaning[i]);
    }
    const auto &tools = modules[2]->featureInfo;
    ASSERT_EQ(tools.size(), toolkit.size());
    for (int i = 0; i < tools.size(); ++i) {
        // With eight cleaning features the pro tools hold 8 to 15; with four, the regular
        // editions' seven tools hold 4 to 10. The same tool therefore has different identifiers in
        // different editions: "Uninstaller" is 8 in pro and 4 elsewhere.
        EXPECT_EQ(tools[i].finder, clean.size() + i) << "toolkit identifiers run on from the cleaning module";
        EXPECT_EQ(tools[i].title, toolkit[i]);
    }
}

TEST_P(RegistryContentsTest, CategoriesAreNumberedByPositionAndFitTheirScanners)
{
    const auto modules = load();
    ASSERT_EQ(modules.size(), 3);
    // Features are looked up by title from here on. QHash's non-const operator[] inserts a default
    // record for a title that isn't there, so a missing feature shows up as a failed size or kind
    // check and not as a crash at the look-up.
    QHash<QString, FeatureInfo> byTitle;
    for (const auto &m : modules)
        for (const FeatureInfo &f : m->featureInfo) {
            byTitle.insert(f.title, f);
            // The two lists run in parallel: entry i of one belongs to entry i of the other. Equal
            // sizes are required before the loop reads both with one index, and the Maintenance
            // checks further down also index categoryURL on the strength of this.
            ASSERT_EQ(f.categoryInfo.size(), f.categoryURL.size());
            for (int i = 0; i < f.categoryInfo.size(); ++i) {
                EXPECT_EQ(f.categoryInfo[i].finder, i) << f.title.toStdString();
                EXPECT_EQ(f.categoryURL[i].finder, i);
            }
        }

    // Walked categories of the junk features need at least one root to ever finish.
    for (const char *title : {"System Junk", "Email Junk", "iTunes Junk", "Trash Bins"}) {
        // The regular editions have no Email, iTunes or Trash feature. Skipping on contains() also
        // keeps operator[] from adding an empty record for them.
        if (!byTitle.contains(title))
            continue;
        for (const CategoryURL &c : byTitle[title].categoryURL)
            EXPECT_FALSE(c.url.isEmpty()) << title;
    }

    const FeatureInfo junk = byTitle["System Junk"];
    // Each comparison adds 0 or 1, so this counts the categories of that kind and would notice a
    // second one as well as a missing one.
    int localization = 0;
    for (const CategoryInfo &c : junk.categoryInfo)
        localization += c.type == CategoryKind::Localization;
    EXPECT_EQ(localization, GetParam().pro ? 1 : 0) << "only the pro scan computes language folders";

    const FeatureInfo large = byTitle["Large & Old Files"];
    ASSERT_EQ(large.categoryInfo.size(), 4);
    // Position and kind are tied here: the two size categories come first, then the two age
    // categories.
    EXPECT_EQ(large.categoryInfo[0].type, CategoryKind::LargeAndOldFilesLargeThan100);
    EXPECT_EQ(large.categoryInfo[1].type, CategoryKind::LargeAndOldFilesBetween5To100);
    EXPECT_EQ(large.categoryInfo[2].type, CategoryKind::LargeAndOldFilesOldThan1Year);
    EXPECT_EQ(large.categoryInfo[3].type, CategoryKind::LargeAndOldFilesOldThan30Days);

    const FeatureInfo dup = byTitle["Duplicate Finder"];
    EXPECT_EQ(dup.kind, FeatureKind::Duplicate);
    ASSERT_FALSE(dup.categoryInfo.isEmpty());
    EXPECT_EQ(dup.categoryInfo[0].title, QStringLiteral("All"));
    // Only "All" has a fixed place, at position 0. The other titles are gathered into a set, so
    // their order is free and further titles are allowed. The spellings have to match the registry
    // to the letter, "Picutre" included.
    QSet<QString> dupTitles;
    for (const CategoryInfo &c : dup.categoryInfo)
        dupTitles.insert(c.title);
    for (const char *t : {"File", "Picutre", "Medias", "Documents", "Other", "Folder"})
        EXPECT_TRUE(dupTitles.contains(t)) << t;
    EXPECT_EQ(byTitle["Similar Photo"].kind, FeatureKind::Similar);

    const FeatureInfo maintenance = byTitle["Maintenance"];
    // The workspace's panes rely on this order: list categories at 0 to 6,
    // then battery, keep-awake and DNS; every finder is its position.
    ASSERT_EQ(maintenance.categoryInfo.size(), 10);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(maintenance.categoryInfo[i].type, CategoryKind::Clean) << "list categories hold positions 0 to 6";
        EXPECT_FALSE(maintenance.categoryURL[i].url.isEmpty());
    }
    EXPECT_EQ(maintenance.categoryInfo[7].type, CategoryKind::Battery);
    EXPECT_EQ(maintenance.categoryInfo[8].type, CategoryKind::Sleep);
    EXPECT_EQ(maintenance.categoryInfo[9].type, CategoryKind::DNS);
    for (int i = 0; i < maintenance.categoryInfo.size(); ++i) {
        EXPECT_EQ(maintenance.categoryInfo[i].finder, i);
        EXPECT_EQ(maintenance.categoryURL[i].finder, i);
    }

    const FeatureInfo wifi = byTitle["WiFi"];
    ASSERT_EQ(wifi.categoryInfo.size(), 2);
    EXPECT_EQ(wifi.categoryInfo[0].type, CategoryKind::WIFISpeed);
    EXPECT_EQ(wifi.categoryInfo[1].type, CategoryKind::WIFISweep);

    if (GetParam().pro) {
        const FeatureInfo photos = byTitle["iPhoto Junk"];
        // Stops the test on any other count, because the next line reads the first category.
        ASSERT_EQ(photos.categoryInfo.size(), 1) << "every photo-cache category walks the same library";
        EXPECT_EQ(photos.categoryInfo[0].type, CategoryKind::PhotoCache);
        const FeatureInfo mail = byTitle["Email Junk"];
        EXPECT_EQ(mail.categoryInfo[0].type, CategoryKind::EmailAttachment);
    }
}

// The live system logs are never offered whole: the system-log roots on
// Linux are searched for rotated logs only.
TEST_P(RegistryContentsTest, SystemLogRootsOfferRotatedLogsOnly)
{
    // Counts the roots that were really checked. Without the count, a registry with no system-log
    // root, or one whose roots no longer turn into paths, would pass with nothing compared.
    int rotated = 0;
    for (const auto &m : load())
        for (const FeatureInfo &f : m->featureInfo)
            for (const CategoryURL &c : f.categoryURL)
                for (const urlInfo &root : c.url) {
                    // The URL is turned into a plain path first, so the prefix is compared with
                    // decoded text. Roots elsewhere are of no interest and may have any type.
                    if (!Service::handleURLToString(root.url).startsWith(QLatin1String("/var/log")))
                        continue;
                    EXPECT_EQ(root.type, QStringLiteral("RotatedLogs")) << f.title.toStdString();
                    rotated += 1;
                }
    EXPECT_EQ(rotated, 1);
}

TEST_P(RegistryContentsTest, TheFirstGenerationListReachesEveryPositionItsUsersWrite)
{
    QString error;
    const auto modules =
        AppModuleService::parseModules(read(QString::fromLatin1(GetParam().fileName) + "Modules"), &error);
    ASSERT_TRUE(modules.has_value()) << error.toStdString();
    // Positions 2, 3 and 10 are read below, so eleven modules are the least that will do; more are
    // accepted.
    ASSERT_GE(modules->size(), 11);
    QSet<QString> types;
    for (const Category &c : *modules->at(2).categories)
        types.insert(c.type);
    // Position 2 has to contain these two types and may hold others, while position 3 is compared
    // as a whole set, so an additional type there fails. Repeated types go unnoticed in both,
    // because a set keeps one of each.
    EXPECT_TRUE(types.contains("Photo") && types.contains("System_Cache"));
    types.clear();
    for (const Category &c : *modules->at(3).categories)
        types.insert(c.type);
    EXPECT_EQ(types, (QSet<QString>{"Mail", "iTunes", "Localization"}));
    EXPECT_FALSE(modules->at(10).categories->isEmpty());
}

// The generator turns the file name into the last part of the test's name, as in ZentidyPro. gtest
// needs these names to be unique and free of characters such as hyphens, which an added edition
// must respect.
INSTANTIATE_TEST_SUITE_P(Editions, RegistryContentsTest,
                         ::testing::Values(Edition{"ZentidyPro", true}, Edition{"Zentidy", false},
                                           Edition{"Sweepdale", false}, Edition{"SweepdaleVorn", false}),
                         [](const auto &info) { return std::string(info.param.fileName); });
