/*
 * Checks how language identifiers turn into .lproj folder names, which of those names may be
 * offered for removal under a user's settings, and how the applications folder is searched for
 * them. The table tests install a FixedLocaleProvider for their own scope and fill its fields
 * before asking the service. The walk tests build applications in a temporary macOS layout, start
 * the search through walk() and examine what its callbacks collected. The last test reaches the
 * same search through the system junk scan.
 */
#include "JunkFixtures.h"

#include "engines/scanners/LocalizationServices.h"
#include "engines/scanners/SystemJunkService.h"
#include "engines/uninstaller/UninstallService.h"

#include <QSet>

#include <sys/stat.h>

using namespace junkfixtures;
using testsupport::makeDir;
using testsupport::writeSized;

namespace {

// The folders are compared as a list, so both their order and their repeats count.
struct NamesCase {
    const char *identifier;
    QStringList folders;
};

class FolderNamesTest : public ::testing::TestWithParam<NamesCase>
{};

} // namespace

// The provider knows a plain name for "fr" and "tlh" only, so "xx" yields just its own folder. The
// locale is declared before the scope that refers to it and therefore outlives it.
TEST_P(FolderNamesTest, AnIdentifierGivesItsFolderNamesInOrder)
{
    FixedLocaleProvider locale;
    locale.posixNames = {{"fr", "French"}, {"tlh", "Klingon"}};
    ScopedLocaleProvider scope(locale);
    EXPECT_EQ(LocalizationServices::folderNames(GetParam().identifier), GetParam().folders);
}

// An identifier with an underscore gives itself, a hyphenated form, and itself again. "zh_Hans_CN"
// has both underscores replaced, whereas "en_US_POSIX" keeps the second and becomes "en-US_POSIX".
INSTANTIATE_TEST_SUITE_P(
    Identifiers, FolderNamesTest,
    ::testing::Values(NamesCase{"fr", {"fr.lproj", "French.lproj"}},
                      NamesCase{"zh_CN", {"zh_CN.lproj", "zh-CN.lproj", "zh_CN.lproj"}},
                      NamesCase{"tk_Cyrl", {"tk_Cyrl.lproj", "tk-Cyrl.lproj", "tk_Cyrl.lproj"}},
                      NamesCase{"zh_Hans_CN", {"zh_Hans_CN.lproj", "zh-Hans-CN.lproj", "zh_Hans_CN.lproj"}},
                      NamesCase{"en_US_POSIX", {"en_US_POSIX.lproj", "en-US_POSIX.lproj", "en_US_POSIX.lproj"}},
                      NamesCase{"tlh", {"tlh.lproj", "Klingon.lproj"}}, NamesCase{"xx", {"xx.lproj"}}));

namespace {

// The first three settings feed the locale provider. The offered and kept lists are samples to
// look up, not the complete answer.
struct KeepCase {
    const char *name;
    QStringList preferred;
    const char *identifier;
    const char *languageCode;
    QStringList offered;
    QStringList kept;
};

class KeepTest : public ::testing::TestWithParam<KeepCase>
{};

} // namespace

// The available languages and plain names are the same for each case, so only the user's settings
// decide the outcome.
TEST_P(KeepTest, TheUsersLanguagesAreKeptAndTheOthersOffered)
{
    FixedLocaleProvider locale;
    locale.preferred = GetParam().preferred;
    locale.identifier = GetParam().identifier;
    locale.languageCode = GetParam().languageCode;
    locale.available = {"en", "en_US", "en_GB", "fr", "de", "ja", "zh", "zh_CN", "zh_Hans", "zh_Hans_CN", "zh_Hant"};
    locale.posixNames = {{"en", "English"}, {"fr", "French"}, {"de", "German"}, {"ja", "Japanese"}, {"zh", "Chinese"}};
    ScopedLocaleProvider scope(locale);
    const QSet<QString> removable = LocalizationServices::removableFolderNames();
    for (const QString &name : GetParam().offered)
        EXPECT_TRUE(removable.contains(name)) << name.toStdString();
    for (const QString &name : GetParam().kept)
        EXPECT_FALSE(removable.contains(name)) << name.toStdString();
    // Base.lproj holds the interface files that an application's translations build on, so it
    // belongs to no single language and must stay.
    EXPECT_FALSE(removable.contains("Base.lproj"));
}

// English is kept in each case, even for a Chinese or German user or with no language code. Other
// regional forms are not: "en_GB" is offered while "en" stays. For "zh-Hans-CN" the shorter forms
// "zh_Hans" and "zh" are kept along with "zh_CN", but "zh_Hant" is offered. A second preferred
// language is kept like the first.
INSTANTIATE_TEST_SUITE_P(
    Settings, KeepTest,
    ::testing::Values(KeepCase{"English",
                               {"en-US"},
                               "en_US",
                               "en",
                               {"en_GB.lproj", "en-GB.lproj", "fr.lproj", "French.lproj", "ja.lproj", "zh_Hans.lproj"},
                               {"en.lproj", "English.lproj", "en_US.lproj", "en-US.lproj"}},
                      KeepCase{"ScriptQualifiedChinese",
                               {"zh-Hans-CN"},
                               "zh_CN",
                               "zh",
                               {"ja.lproj", "fr.lproj", "zh_Hant.lproj", "zh-Hant.lproj", "en_GB.lproj"},
                               {"zh.lproj", "Chinese.lproj", "zh_Hans.lproj", "zh-Hans.lproj", "zh_Hans_CN.lproj",
                                "zh-Hans-CN.lproj", "zh_CN.lproj", "zh-CN.lproj", "en.lproj", "English.lproj"}},
                      KeepCase{"SecondPreference",
                               {"de-DE", "fr"},
                               "de_DE",
                               "de",
                               {"ja.lproj", "en_GB.lproj"},
                               {"de.lproj", "German.lproj", "fr.lproj", "French.lproj", "en.lproj"}},
                      KeepCase{"NoLanguageCode", {}, "C", "", {"fr.lproj", "de.lproj"}, {"en.lproj", "English.lproj"}}),
    [](const auto &info) { return std::string(info.param.name); });

// "nb" is kept and "no" is not, but both give the plain name "Norwegian Bokmal". That shared
// folder must be withheld, since removing it for "no" would take it from "nb" too.
TEST(LocalizationServicesTable, ANameAKeptLanguageAlsoGivesIsNeverOffered)
{
    FixedLocaleProvider locale;
    locale.preferred = {"nb-NO"};
    locale.identifier = "nb_NO";
    locale.languageCode = "nb";
    // "no" is absent here, yet its folder is offered below: the service adds identifiers of its
    // own to the provider's.
    locale.available = {"nb", "nb_NO"};
    locale.posixNames = {{"nb", "Norwegian Bokmal"}, {"no", "Norwegian Bokmal"}};
    ScopedLocaleProvider scope(locale);
    const QSet<QString> removable = LocalizationServices::removableFolderNames();
    EXPECT_TRUE(removable.contains("no.lproj"));
    EXPECT_FALSE(removable.contains("Norwegian Bokmal.lproj"));
    // folders() still has the shared name, so the kept names are taken out only on the way to
    // removableFolderNames().
    EXPECT_TRUE(LocalizationServices::folders().contains("Norwegian Bokmal.lproj")) << "the unkept language's own list";
}

// Four identifiers come from the provider, but "ach" is already among the extra ones, so the list
// grows by three: 31 + 3 = 34.
TEST(LocalizationServicesTable, LanguagesAreTheKnownAndExtraIdentifiersSortedByName)
{
    FixedLocaleProvider locale;
    locale.available = {"fr", "de", "ach", "en"};
    locale.names = {{"fr", "french"}, {"de", "German"}};
    ScopedLocaleProvider scope(locale);
    const QList<Language> packs = LocalizationServices::getLanguagePacks();
    // each identifier once: "ach" is both known and an extra code
    EXPECT_EQ(packs.size(), LocalizationServices::WHILE_LIST().size() + 3);
    for (qsizetype i = 1; i < packs.size(); ++i)
        EXPECT_LE(packs[i - 1].displayName, packs[i].displayName);
    // Looks a pack up by its first folder, which is built from the identifier itself and so does
    // not depend on the display name. A missing pack comes back as a default Language.
    const auto find = [&](const QString &first) {
        for (const Language &l : packs)
            if (l.folders.first() == first)
                return l;
        return Language();
    };
    EXPECT_EQ(find("de.lproj").displayName, "German");
    EXPECT_EQ(find("tlh.lproj").displayName, "locale_tlh");
    EXPECT_TRUE(find("fr.lproj").enabled);
    const Language english = find("en.lproj");
    // Rules out the default Language first; its flag would say nothing about English.
    ASSERT_FALSE(english.folders.isEmpty());
    EXPECT_FALSE(english.enabled);
    // plain text order: upper case before lower case
    qsizetype german = -1, french = -1;
    for (qsizetype i = 0; i < packs.size(); ++i) {
        if (packs[i].displayName == "German")
            german = i;
        if (packs[i].displayName == "french")
            french = i;
    }
    // A missing "french" would leave -1 and fail here; the "German" pack was already confirmed
    // above.
    EXPECT_LT(german, french);
}

// Comparing addresses shows that both services use one list object, so an application added for
// the uninstaller is also left alone here. The sizes and end entries pin the content against
// accidental edits.
TEST(LocalizationServicesTable, TheBuiltInApplicationsAreTheUninstallersList)
{
    EXPECT_EQ(&LocalizationServices::BLACK_LIST(), &UninstallService::BLACK_LIST());
    EXPECT_EQ(UninstallService::BLACK_LIST().size(), 37);
    EXPECT_EQ(UninstallService::BLACK_LIST().first(), "Xcode.app");
    EXPECT_EQ(UninstallService::BLACK_LIST().last(), "Game Center.app");
    EXPECT_EQ(LocalizationServices::WHILE_LIST().size(), 31);
}

namespace {

// What one getLanguagesInfoList call reported.
struct LanguageWalk {
    std::vector<QString> progress;
    std::vector<float> percents;
    QList<DetailInfoRef> parents;
    FolderRef totals;
    int doneCalls = 0;
};

// Adds an applications folder to the macOS layout and a way to run one search over it to the end.
class LanguageWalkTest : public JunkHome
{
protected:
    // layOut() has to come before at(), which reads the paths it creates. It fills the available
    // languages but not the plain names, so those are set here for folders such as French.lproj to
    // be recognised.
    void SetUp() override
    {
        JunkHome::SetUp();
        layOut(Paths::Table::MacOS);
        locale.posixNames = {{"fr", "French"}, {"de", "German"}, {"ja", "Japanese"}};
        apps = at(Paths::Location::Applications);
        makeDir(apps);
    }

    // Starts a search and waits for its done callback before copying the result. The callbacks
    // share ownership of the collected data, so a late one still has somewhere to write if the
    // wait gives up. The default scan number is the one the stop test suspends.
    LanguageWalk walk(qint64 scanID = 5, std::function<void()> onFirstProgress = {})
    {
        auto seen = std::make_shared<LanguageWalk>();
        const QUrl root = folderURL(apps);
        LocalizationServices::getLanguagesInfoList(
            root, 0, JunkWalk_keys(), scanID,
            [seen, onFirstProgress](const QString &path, qint64 size) {
                EXPECT_EQ(size, 0);
                seen->progress.push_back(path);
            },
            [seen](float f) { seen->percents.push_back(f); },
            [seen, root](const FolderServices::RecordsByRoot &r, const FolderServices::TotalsByRoot &t) {
                // The answer is keyed by the very URL passed in, including the trailing slash that
                // folderURL adds.
                EXPECT_EQ(r.keys(), QList<QUrl>{root});
                seen->parents = r.value(root);
                seen->totals = t.value(root);
                seen->doneCalls += 1;
            });
        EXPECT_TRUE(testsupport::spinUntil([&] { return seen->doneCalls > 0; }));
        return *seen;
    }

    static URLResourceKeys JunkWalk_keys()
    {
        return {URLResourceKey::LocalizedName, URLResourceKey::FileSize,  URLResourceKey::EffectiveIcon,
                URLResourceKey::IsDirectory,   URLResourceKey::IsPackage, URLResourceKey::IsHidden};
    }

    QString apps;
};

// Sorted so that the order of folders on disk does not matter. The sort is by plain character
// value, which puts "French.lproj" before "de.lproj".
QStringList childNames(const DetailInfoRef &parent)
{
    QStringList names;
    for (const auto &c : parent->children)
        names.append(c->title);
    names.sort();
    return names;
}

} // namespace

// Matching folders are found at different depths, in a nested framework and even below a hidden
// folder. English and Base are passed over, and so is a plain file that merely bears a language
// folder's name.
TEST_F(LanguageWalkTest, ApplicationsWithUnusedLanguageFoldersBecomeParentsOfThoseFolders)
{
    const QString app = apps + "/Editor.app/Contents";
    writeSized(app + "/Resources/fr.lproj/Localizable.strings", 100);
    writeSized(app + "/Resources/French.lproj/old.strings", 10);
    writeSized(app + "/Resources/en.lproj/Localizable.strings", 100);
    writeSized(app + "/Resources/Base.lproj/Main.nib", 100);
    writeSized(app + "/Frameworks/Kit.framework/Resources/ja.lproj/k.strings", 30);
    writeSized(app + "/Resources/.hidden/de.lproj/h.strings", 5);
    writeSized(app + "/Resources/fr.lproj/de.lproj/inner.strings", 1000); // inside a matched folder
    writeSized(app + "/Resources/notes/de.lproj", 70);                    // a file named like one

    const LanguageWalk w = walk();
    ASSERT_EQ(w.parents.size(), 1);
    const DetailInfoRef &editor = w.parents.first();
    EXPECT_EQ(editor->title, "Editor.app");
    EXPECT_EQ(editor->kind, DetailKind::Package);
    EXPECT_FALSE(editor->canModify);
    EXPECT_EQ(editor->state, 0);
    EXPECT_EQ(childNames(editor), (QStringList{"French.lproj", "de.lproj", "fr.lproj", "ja.lproj"}));
    // The fr.lproj share is 100 + 1000, because the de.lproj inside it counts towards its size
    // instead of becoming a child. With 10, 30 and 5 for the others the total is 1145.
    EXPECT_EQ(editor->size, 1100 + 10 + 30 + 5);
    EXPECT_EQ(editor->childrenInfos.totalNumber, 4);
    for (qsizetype i = 0; i < editor->children.size(); ++i) {
        EXPECT_EQ(editor->children[i]->findex, i);
        EXPECT_FALSE(editor->children[i]->canModify);
        EXPECT_EQ(editor->children[i]->kind, DetailKind::Folder);
    }
    EXPECT_EQ(w.totals->folderSize, editor->size);
    EXPECT_EQ(w.totals->folderNumber, 4);
    EXPECT_EQ(w.totals->fileSize + w.totals->fileNumber, 0);
    // Progress gives the path as the machine would see it, without the temporary root in front.
    EXPECT_EQ(w.progress, std::vector<QString>{"/Applications/Editor.app"});
    ASSERT_EQ(w.percents.size(), 1u);
    EXPECT_FLOAT_EQ(w.percents[0], 1.0f);
}

// The built-in list is matched with regard to case, so "safari.app" is examined though
// "Safari.app" is not. The two are separate folders only on a case-sensitive file system. The
// Utilities folder is passed over as well, and neither skipped entry shows up in the progress.
TEST_F(LanguageWalkTest, BuiltInApplicationsAreNotExaminedButOtherCasingsAre)
{
    writeSized(apps + "/Safari.app/Contents/Resources/fr.lproj/a", 10);
    writeSized(apps + "/safari.app/Contents/Resources/fr.lproj/a", 10);
    writeSized(apps + "/Utilities/Tool.app/fr.lproj/a", 10);
    const LanguageWalk w = walk();
    ASSERT_EQ(w.parents.size(), 1);
    EXPECT_EQ(w.parents[0]->title, "safari.app");
    EXPECT_EQ(w.progress, std::vector<QString>{"/Applications/safari.app"});
}

// Half.app has two matching folders but only the one with content becomes a child, so its total
// number is 2 and its list holds 1. Empty.app gets no record and adds nothing to the totals: 2
// from Half.app and 1 from Group make 3 folders, with 9 + 4 = 13 bytes.
TEST_F(LanguageWalkTest, EmptyFoldersCountButMakeNoRecord)
{
    makeDir(apps + "/Empty.app/Contents/Resources/fr.lproj");
    makeDir(apps + "/Half.app/Resources/fr.lproj");
    writeSized(apps + "/Half.app/Resources/ja.lproj/x", 9);
    writeSized(apps + "/Group/Nested.app/Contents/de.lproj/x", 4);
    writeSized(apps + "/readme.txt", 3);
    const LanguageWalk w = walk();
    QMap<QString, DetailInfoRef> byTitle;
    for (const auto &p : w.parents)
        byTitle.insert(p->title, p);
    EXPECT_EQ(byTitle.keys(), (QStringList{"Group", "Half.app"}));
    EXPECT_EQ(byTitle["Half.app"]->children.size(), 1);
    EXPECT_EQ(byTitle["Half.app"]->childrenInfos.totalNumber, 2);
    // Group is an ordinary folder, yet its record has the package kind like that of an
    // application.
    EXPECT_EQ(byTitle["Group"]->kind, DetailKind::Package);
    EXPECT_EQ(w.totals->folderNumber, 3);
    EXPECT_EQ(w.totals->folderSize, 13);
    EXPECT_EQ(w.progress.size(), 4u) << "every examined entry, record or not";
    // Numbers follow the list of records, so an examined entry without a record leaves no gap.
    for (qsizetype i = 0; i < w.parents.size(); ++i)
        EXPECT_EQ(w.parents[i]->findex, i);
}

TEST_F(LanguageWalkTest, AnEmptyOrMissingRootGivesAnEmptyAnswerOnce)
{
    LanguageWalk w = walk();
    EXPECT_TRUE(w.parents.isEmpty());
    EXPECT_EQ(w.totals->folderSize + w.totals->folderNumber + w.totals->fileSize + w.totals->fileNumber, 0);
    ASSERT_EQ(w.percents.size(), 1u);
    // With no entries, a share worked out as one divided by their number would be infinite.
    EXPECT_TRUE(std::isfinite(w.percents[0]));
    apps = home("nowhere");
    w = walk();
    EXPECT_EQ(w.doneCalls, 1);
    EXPECT_TRUE(w.progress.empty());
}

// The stop is set before the search begins, so no application is even reported, but the done
// callback must still come. JunkHome resets the status in TearDown, which keeps the stop out of
// later tests.
TEST_F(LanguageWalkTest, AStopLeavesTheRestUnexamined)
{
    for (int i = 0; i < 5; ++i)
        writeSized(apps + QString("/App%1.app/fr.lproj/x").arg(i), 1);
    Service::ScanStatus::setValue(5, ScanState::suspend);
    const LanguageWalk w = walk();
    EXPECT_TRUE(w.parents.isEmpty());
    EXPECT_TRUE(w.progress.empty());
    EXPECT_EQ(w.doneCalls, 1);
}

// Root could read the folder despite its mode, hence the run inside withoutRoot. Locked.app still
// appears in the progress, which makes two entries against one record.
TEST_F(LanguageWalkTest, AnUnreadableApplicationGivesNoRecordButIsReported)
{
    writeSized(apps + "/Locked.app/fr.lproj/x", 5);
    writeSized(apps + "/Open.app/fr.lproj/x", 5);
    chmod(QFile::encodeName(apps + "/Locked.app").constData(), 0);
    withoutRoot(tmp.path(), [&] {
        const LanguageWalk w = walk();
        ASSERT_EQ(w.parents.size(), 1);
        EXPECT_EQ(w.parents[0]->title, "Open.app");
        EXPECT_EQ(w.progress.size(), 2u);
    });
    // Gives access back so that the temporary folder can be deleted. A failed assertion in the
    // body above leaves only the lambda, so this line is still reached.
    chmod(QFile::encodeName(apps + "/Locked.app").constData(), 0755);
}

// The link's target holds a folder that would make a record, so an empty answer means the link was
// not followed.
TEST_F(LanguageWalkTest, ALinkInTheApplicationsFolderIsNotFollowed)
{
    writeSized(home("Elsewhere.app/fr.lproj/x"), 5);
    ASSERT_TRUE(QFile::link(home("Elsewhere.app"), apps + "/Linked.app"));
    const LanguageWalk w = walk();
    EXPECT_TRUE(w.parents.isEmpty());
}

// The language category is second in the feature and so has index 1, where its records must be
// filed. Its check mark is on, yet the application's record starts with state 0.
TEST_F(LanguageWalkTest, TheSystemJunkLanguageCategoryFilesTheApplicationsUnderItsIndex)
{
    writeSized(apps + "/Editor.app/Contents/Resources/fr.lproj/a", 40);
    writeSized(home("Library/Caches/c/x"), 2);
    const FeatureInfo f =
        junkFeature(0, {{CategoryKind::Clean, 1, {home("Library/Caches")}}, {CategoryKind::Localization, 1, {apps}}});
    auto log = runScan([](auto &&...a) { SystemJunkService::scanSystemJunk(a...); }, f, "pro");
    ASSERT_EQ(log->doneCalls, 1);
    const auto &[records, totals] = log->results[1];
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]->state, 0) << "language records start unchecked";
    EXPECT_EQ(records[0]->children.size(), 1);
    EXPECT_EQ(totals->folderSize, 40);
    EXPECT_NEAR(log->shares(), 1.0f, 1e-5);
    const auto singles = log->of('s');
    ASSERT_EQ(singles.size(), 2u);
    // The two categories may report in either order, so the entry is picked by its index before
    // its bytes are compared.
    EXPECT_EQ(singles[0].a == 1 ? singles[0].b : singles[1].b, 40);
}
