// Every feature of the cleaning page of every edition, as the shipped
// registry gives it, scanned from its window's button on a fixture home:
// each scan must reach its end state and the screen's completion display.
// Every scan root is moved under the test's temporary root first, so
// nothing outside it is read.
#include "JunkScreenFixture.h"

#include "core/AppModuleService.h"
#include "core/Modules.h"
#include "core/PropertyList.h"
#include "core/Service.h"
#include "engines/duplicates/DuplicateService.h"
#include "engines/similar/SimilarService.h"
#include "platform/PackageDatabase.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/MainWindowController.h"
#include "ui/clean/ScanViewController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/shell/SceneFactory.h"

#include <QDateTime>
#include <QImage>

using namespace junktest;

namespace {

// The name serves twice: as the folder of the edition's Info.plist and as the value
// AppModuleService must report once that list is installed.
struct Edition {
    const char *fileName;
};

class ShippedRegistry : public JunkScreenTest, public ::testing::WithParamInterface<Edition>
{
protected:
    void SetUp() override
    {
        // The base goes first because it creates the environment whose bundle is changed below and
        // the home folder that gets filled.
        JunkScreenTest::SetUp();
        const QString edition = QString::fromLatin1(GetParam().fileName);
        const auto info = PropertyList::readFile(
            testsupport::fixture(QStringLiteral("../../resources/editions/%1/Info.plist").arg(edition)));
        ASSERT_TRUE(info.has_value());
        env->bundle.setInfo(info->toMap());
        // The base has already reset the registry, but the bundle's information has changed since.
        // A second reset keeps a registry from before the change from being used.
        Modules::resetForTesting();
        ASSERT_EQ(AppModuleService::fileName(), edition);
        fillHome();
        // The duplicate scan path outlives the test, so the earlier value is kept for TearDown to
        // put back.
        duplicatePath = DuplicateService::scanPath();
        DuplicateService::setScanPath(home());
        SimilarService::setPath(home());
    }
    void TearDown() override
    {
        DuplicateService::setScanPath(duplicatePath);
        SimilarService::resetPathForTesting();
        // The services get their paths back while the fixture home still exists. The registry is
        // reset last, after the edition's bundle information is gone.
        JunkScreenTest::TearDown();
        Modules::resetForTesting();
    }

    // A little of what each scan looks for.
    void fillHome()
    {
        testsupport::writeSized(home(QStringLiteral(".cache/viewer/thumbs.db")), 12'000);
        testsupport::writeSized(trash(QStringLiteral("draft.txt")), 3'000);
        const QString old = home(QStringLiteral("Documents/thesis-2019.odt"));
        // Filed under "5 MB to 100 MB" (age is taken from the creation date, which a test cannot set).
        testsupport::writeSized(old, 6 * 1024 * 1024);
        // Equal names and sizes in two folders give the duplicate scan a pair; the two copies of
        // one picture below do the same for the similar scan.
        testsupport::writeSized(home(QStringLiteral("Music/a/song.flac")), 700'000);
        testsupport::writeSized(home(QStringLiteral("Music/b/song.flac")), 700'000);
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(30, 120, 200));
        testsupport::makeDir(home(QStringLiteral("Pictures")));
        ASSERT_TRUE(picture.save(home(QStringLiteral("Pictures/sky.png"))));
        ASSERT_TRUE(picture.save(home(QStringLiteral("Pictures/sky copy.png"))));
    }

    // The feature with every root below the temporary root: the home's
    // roots are there already; a system root such as /var/log moves under it.
    FeatureInfo confined(FeatureInfo feature) const
    {
        // The feature is passed by value, so the registry's entry keeps its real paths. With a
        // root of /tmp/t, /var/log becomes /tmp/t/var/log, while /tmp/t/home/.cache is left as it
        // is. The added slash matters: /tmp/t2 begins with /tmp/t but does not lie inside it.
        const QString root = Paths::current().root();
        for (CategoryURL &category : feature.categoryURL) {
            for (urlInfo &entry : category.url) {
                const QString path = entry.url.toLocalFile();
                if (path.startsWith(root + QLatin1Char('/')))
                    continue;
                entry.url = QUrl::fromLocalFile(root + path);
            }
        }
        return feature;
    }

    MainWindowController *openConfined(const ModuleInfoRef &module, const FeatureInfo &feature)
    {
        // The scene set depends on the module's version, unlike in the base's open(), which uses
        // the "pro" one.
        const QString storyboard = module->version == QLatin1String("pro") ? QStringLiteral("proCleanModel")
                                                                           : QStringLiteral("regularCleanModel");
        // Stored in the fixture's member, so TearDown still closes the window when an assertion
        // ends the test early.
        window = qobject_cast<MainWindowController *>(
            SceneFactory::instantiateWindowController(storyboard, QStringLiteral("MainWindowController")));
        if (!window)
            return nullptr;
        window->setFeatureInfo(confined(feature));
        window->setModelInfo(module);
        window->showWindow();
        settle();
        return window;
    }

    void closeWindow()
    {
        window->close();
        delete window;
        // Clearing the pointer keeps TearDown from deleting the window a second time. A window
        // must be open when this is called, as there is no null check.
        window = nullptr;
        settle();
    }

    QString duplicatePath;
};

TEST_P(ShippedRegistry, EveryCleaningFeatureScansToItsEnd)
{
    const QList<ModuleInfoRef> modules = Modules::modelInfo();
    // Index 1 is read next, so there must be at least two modules.
    ASSERT_GT(modules.size(), 1);
    const ModuleInfoRef cleaning = modules.at(1);
    ASSERT_FALSE(cleaning->featureInfo.isEmpty());
    const QString root = Paths::current().root();
    for (const FeatureInfo &feature : cleaning->featureInfo) {
        SCOPED_TRACE(feature.title.toStdString());
        // Checked before a window is opened. A root outside the temporary folder ends the test
        // here, before its scan could read real files.
        for (const CategoryURL &category : confined(feature).categoryURL)
            for (const urlInfo &entry : category.url)
                ASSERT_TRUE(entry.url.toLocalFile().startsWith(root + QLatin1Char('/')))
                    << entry.url.toString().toStdString();

        ASSERT_NE(openConfined(cleaning, feature), nullptr);
        const int tab = CleanSuperViewController::tabFor(feature.title, CleanSuperViewController::statusEnum::scan);
        ASSERT_EQ(tabs()->selectedTabViewItemIndex(), tab);
        ViewController *screen = this->tab(tab);
        // The two screen classes offer the same members but are handled separately, so each branch
        // wraps its own in these functions and the wait below is written once. The captured
        // pointers are valid until closeWindow().
        std::function<bool()> shownDone;
        std::function<QString()> mainTitle;
        if (auto *single = qobject_cast<ConcisionScanViewController *>(screen)) {
            single->scanBtn->click();
            shownDone = [single] { return single->scanDoneStatus == 1; };
            mainTitle = [single] { return single->scanBtn->attributedTitle().string; };
        } else if (auto *multi = qobject_cast<ScanViewController *>(screen)) {
            multi->scanBtn->click();
            shownDone = [multi] { return multi->scanDoneStatus == 1; };
            mainTitle = [multi] { return multi->scanBtn->attributedTitle().string; };
        } else {
            FAIL() << "no scan screen at tab " << tab;
        }
        const qint64 finder = feature.finder;
        // Both conditions must hold, because the service's end state and the screen's display are
        // separate signals. A timeout is only an EXPECT, so the window is still closed and the
        // next feature gets its turn.
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return shownDone() && Service::ScanStatus::value(finder) == rawValue(Service::ScanState::end); }));
        settle();
        EXPECT_EQ(mainTitle(), "View");
        closeWindow();
    }
}

// The package managers' state and caches are theirs: no scan looks there.
TEST_P(ShippedRegistry, NoRootLiesInThePackageManagersState)
{
    // Reads the registry's paths as they stand, without confined(), since moved paths could never
    // lie in the real state folders. Nothing is scanned here.
    for (const ModuleInfoRef &module : Modules::modelInfo())
        for (const FeatureInfo &feature : module->featureInfo)
            for (const CategoryURL &category : feature.categoryURL)
                for (const urlInfo &entry : category.url) {
                    const QString path = entry.url.toLocalFile();
                    for (const QString &state : PackageDatabase::stateFolders())
                        EXPECT_FALSE(path == state || path.startsWith(state + QLatin1Char('/')))
                            << entry.url.toString().toStdString();
                }
}

INSTANTIATE_TEST_SUITE_P(Editions, ShippedRegistry,
                         ::testing::Values(Edition{"ZentidyPro"}, Edition{"Zentidy"}, Edition{"Sweepdale"},
                                           Edition{"SweepdaleVorn"}),
                         [](const ::testing::TestParamInfo<Edition> &info) {
                             return std::string(info.param.fileName);
                         });

} // namespace
